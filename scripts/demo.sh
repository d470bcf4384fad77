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
