#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows the programs at
# work in a scratch folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"
koa_build default
bin=$KOA_ROOT/build/bin

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "== grenlo df: a blank 880K floppy image"
"$bin/grenlo" df
echo "== grenlo hf 1000000: a blank hard-disk image, rounded up to 16K"
"$bin/grenlo" hf 1000000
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
# the port, then sends a sample image of 901120 bytes at 460800 bit/s
# (about 20 seconds, so the transfer can be watched).
pelkdir=$scratch/pelk
mkdir -p "$pelkdir"
python3 - "$pelkdir/sample.adf" <<'PY'
import sys
# "DOS", a zero, then every byte value in turn, like a floppy full of data.
image = b"DOS\0" + bytes(i & 0xFF for i in range(4, 901120))
open(sys.argv[1], "wb").write(image)
PY
printf '2\r\n38400\r\n901120\r\n120' > "$pelkdir/PELK.CFG"
if [ -t 0 ] && [ -t 1 ]; then
    "$bin/amigasend" --link "$pelkdir/com2" --file "$pelkdir/sample.adf" --bps 460800 \
        > "$pelkdir/amigasend.log" 2>&1 &
    sender=$!
    for _ in $(seq 100); do [ -e "$pelkdir/com2" ] && break; sleep 0.05; done
    echo "pelk starts in this terminal with COM2 on the simulated Amiga."
    echo "Press I, type a name (for example DISK.ADF) and Enter: the image arrives."
    echo "After \"Status: Transfer Complete....\" press a key, then E to leave pelk."
    read -r -p "Press Enter to start pelk... " _
    (cd "$pelkdir" && PELK_COM2="$pelkdir/com2" "$bin/pelk") || echo "(pelk ended with exit code $?)"
    kill "$sender" 2>/dev/null || true
    wait "$sender" 2>/dev/null || true
    echo "amigasend said: $(tr '\n' ' ' < "$pelkdir/amigasend.log")"
    for received in "$pelkdir"/*; do
        case "$received" in */sample.adf|*/amigasend.log|*/PELK.CFG|*/com2) continue ;; esac
        [ -f "$received" ] || continue
        if cmp -s "$received" "$pelkdir/sample.adf"; then
            echo "$(basename "$received"): $(stat -c %s "$received") bytes, the same as the image sent"
        else
            echo "$(basename "$received"): $(stat -c %s "$received") bytes, not the whole image"
        fi
    done
else
    echo "(skipped: pelk needs a terminal; run this script in one)"
fi
