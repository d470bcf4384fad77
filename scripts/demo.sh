#!/usr/bin/env bash
# The main job: installs what the build needs, builds the programs (an
# optimised build without the tests, in build-release/), and shows them at
# work in a scratch folder that is removed at the end.
set -euo pipefail
KOA_ONLY_BUILD=1
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"

cat <<'TEXT'
KOA tools demo. It will show, in a scratch folder:
  1. grenlo making a blank floppy image and a blank hard-disk image;
  2. zol listing a sample virtual Amiga volume in its three modes;
  3. pelk receiving a floppy image from a simulated Amiga over a
     pseudo-terminal (only when this runs in a terminal; you press the keys),
     and pelk --check telling whether the image is whole.

TEXT
echo "Building zol, grenlo and pelk… (a first build takes under a minute)"
koa_build release
bin=$KOA_ROOT/build-release/bin
echo

scratch=$(mktemp -d)
sender=
cleanup() {
    if [ -n "$sender" ]; then
        kill "$sender" 2>/dev/null || true
        wait "$sender" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

echo "== grenlo df: a blank 880K floppy image"
"$bin/grenlo" df
echo "== grenlo hf 10M: a blank hard-disk image of 10 MiB"
"$bin/grenlo" hf 10M
ls -ls "$scratch"
echo "(the first column is the space each image takes on disk: they are sparse)"

echo
echo "== zol: a sample virtual Amiga volume"
vol=$scratch/KOAVOL
mkdir -p "$vol/SOUNDS" "$vol/GAMES"
head -c 1234 /dev/zero > "$vol/LETTER01.TXT"
head -c 40000 /dev/zero > "$vol/PICTURE.IFF"
echo "no Amiga name of its own" > "$vol/README"
# The index: each entry's DOS name and Amiga name (ISO 8859-1); GONE.TXT is
# in the index but its file was deleted.
python3 - "$vol/#KOA.VFS" <<'PY'
import struct, sys
entries = [
    (b"LETTER01.TXT", "Brief an J\u00fcrgen.txt"),
    (b"SOUNDS", "Kl\u00e4nge und Ger\u00e4usche"),
    (b"PICTURE.IFF", "Urlaubsbild vom K\u00e4rntner See am Abend.iff"),
    (b"README", ""),
    (b"GAMES", "Spiele"),
    (b"GONE.TXT", "Alte Notiz"),
]
data = struct.pack("<H", len(entries))
for dos, amiga in entries:
    a = amiga.encode("latin-1")
    data += struct.pack("<H", len(dos)) + dos + struct.pack("<H", len(a)) + a + b"\0\0\0\0"
open(sys.argv[1], "wb").write(data)
PY
echo "== zol KOAVOL: DIR's listing with the Amiga names appended"
TEMP=$scratch "$bin/zol" "$vol"
echo "== zol KOAVOL#: the existing entries with Amiga names of their own, sorted"
"$bin/zol" "$vol#"
echo "== zol KOAVOL.: every entry of the index, deleted ones too"
"$bin/zol" "$vol."

echo
echo "== pelk: a floppy image from the simulated Amiga over a pseudo-terminal"
# amigasend plays the Amiga: it makes a pseudo-terminal, links it as
# $pelkdir/com2 (given to pelk as PELK_COM2), waits until pelk has opened
# the port, then sends a blank formatted floppy image of 901120 bytes at 460800 bit/s
# (about 20 seconds, so the transfer can be watched). Everything amigasend
# prints goes into $pelkdir/amigasend.log, never onto pelk's screen; the
# demo shows that log after pelk has ended.
pelkdir=$scratch/pelk
mkdir -p "$pelkdir"
python3 - "$pelkdir/sample.adf" <<'PY'
import struct, sys
# A freshly formatted 880K FFS floppy named "Grüße vom See": a boot block
# and a root block with valid checksums, and a bitmap with every block free
# but the root and the bitmap.
BLOCK, BLOCKS, ROOT = 512, 1760, 880
image = bytearray(BLOCK * BLOCKS)
def longs(block):
    return list(struct.unpack(">128L", image[block * BLOCK:(block + 1) * BLOCK]))
def put(offset, value):
    struct.pack_into(">L", image, offset, value & 0xFFFFFFFF)
def seal(block, field):  # the 32-bit sum of the block's longs becomes 0
    put(block * BLOCK + field, 0)
    put(block * BLOCK + field, -sum(longs(block)))
image[0:4] = b"DOS\1"
put(8, ROOT)
total = 0
for value in struct.unpack(">256L", image[0:1024]):
    total += value
    if total > 0xFFFFFFFF:
        total = (total & 0xFFFFFFFF) + 1
put(4, ~total)
root = ROOT * BLOCK
put(root + 0, 2)            # a header block
put(root + 12, 72)          # hash table size
put(root + 312, -1)         # the bitmap is valid
put(root + 316, ROOT + 1)   # the bitmap block
name = "Grüße vom See".encode("latin-1")
image[root + 432] = len(name)
image[root + 433:root + 433 + len(name)] = name
put(root + 508, 1)          # the root of the volume
seal(ROOT, 20)
bitmap = (ROOT + 1) * BLOCK
for index in range(1, 56):
    put(bitmap + 4 * index, 0xFFFFFFFF)
used = [ROOT - 2, ROOT - 1]
for bit in used:
    offset = bitmap + 4 * (1 + bit // 32)
    put(offset, struct.unpack(">L", image[offset:offset + 4])[0] & ~(1 << (bit % 32)))
seal(ROOT + 1, 0)
open(sys.argv[1], "wb").write(image)
PY
printf '2\r\n38400\r\n901120\r\n120' > "$pelkdir/PELK.CFG"
if [ -t 0 ] && [ -t 1 ]; then
    "$bin/amigasend" --link "$pelkdir/com2" --file "$pelkdir/sample.adf" --bps 460800 \
        > "$pelkdir/amigasend.log" 2>&1 < /dev/null &
    sender=$!
    for _ in $(seq 100); do [ -e "$pelkdir/com2" ] && break; sleep 0.05; done
    cat <<TEXT
pelk now takes this terminal (80 x 25) with COM2 on the simulated Amiga.
The keys to press:
  I            import an image
  DISK.ADF     then Enter: the name of the file to write
               (watch the bar: the image arrives in about 20 seconds)
  any key      after "Status: Transfer Complete...." and the check of the
               image above the box (CRC-32, FFS, the volume name, OK):
               back to the menu
  E            leave pelk (its exit screen stays on the terminal)
Esc stops a transfer; Ctrl-C ends pelk at once.
The simulated Amiga writes its messages into this file, never onto pelk's
screen (the demo shows them when pelk has ended):
  $pelkdir/amigasend.log
TEXT
    read -r -p "Press Enter to start pelk... " _
    (cd "$pelkdir" && PELK_COM2="$pelkdir/com2" "$bin/pelk") || echo "(pelk ended with exit code $?)"
    kill "$sender" 2>/dev/null || true
    wait "$sender" 2>/dev/null || true
    sender=
    echo
    echo "amigasend's log: $(tr '\n' ' ' < "$pelkdir/amigasend.log")"
    for received in "$pelkdir"/*; do
        case "$received" in */sample.adf|*/amigasend.log|*/PELK.CFG|*/com2) continue ;; esac
        [ -f "$received" ] || continue
        if cmp -s "$received" "$pelkdir/sample.adf"; then
            echo "$(basename "$received"): $(stat -c %s "$received") bytes, the same as the image sent"
        else
            echo "$(basename "$received"): $(stat -c %s "$received") bytes, not the whole image"
        fi
        echo "== pelk --check $(basename "$received"): the same checks pelk showed after the transfer"
        (cd "$pelkdir" && "$bin/pelk" --check "$(basename "$received")") || true
    done
else
    echo "(the transfer is skipped: pelk's screen needs a terminal; run this script in one)"
    echo "== pelk --check sample.adf: the checks pelk makes on every image it receives"
    (cd "$pelkdir" && "$bin/pelk" --check sample.adf) || true
fi
echo
echo "The programs are in $bin; see README.md for installing them."
