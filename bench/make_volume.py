#!/usr/bin/env python3
"""Makes a virtual Amiga volume for the zol benchmark: a folder with files,
subfolders and #KOA.VFS listing them plus entries whose files are gone.

Usage: make_volume.py FOLDER [ENTRIES]   (default 16382, the most an index may hold)

Of the entries: about 60 in 100 are files (sizes 0 to a few MB, sparse),
15 folders, 15 missing (in the index only), 10 without an Amiga name of
their own; one Amiga name in eight has German umlauts; one file in twenty
is stored in lower case on disk (looked up without regard to case).
"""
import os
import random
import struct
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    entries = int(sys.argv[2]) if len(sys.argv) == 3 else 16382
    if not 0 <= entries <= 16382:
        sys.exit("make_volume: ENTRIES must be 0 to 16382")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(16382)
    words = ["Brief", "Bild", "Musik", "Spiel", "Daten", "Text", "Demo", "Werkzeug", "Klang", "Projekt"]
    umlauts = ["K\xe4se", "Gr\xfc\xdfe", "\xd6l", "\xdcbung", "M\xfcller", "Stra\xdfe", "\xc4rger"]
    records = []
    for i in range(entries):
        base = "E%07d" % i
        kind = rng.random()
        if kind < 0.60:
            dos = base + ".DAT"
            on_disk = dos.lower() if i % 20 == 0 else dos
            with open(os.path.join(folder, on_disk), "wb") as f:
                f.truncate(rng.choice([0, 17, 1234, 65536, 3 * 1024 * 1024 + 7]))
        elif kind < 0.75:
            dos = base
            os.mkdir(os.path.join(folder, dos))
        else:
            dos = base + ".OLD"  # in the index, not on disk
        if rng.random() < 0.10:
            amiga = b""
        else:
            word = rng.choice(umlauts) if rng.random() < 0.125 else rng.choice(words)
            amiga = ("%s %d %s" % (word, i, "x" * rng.randrange(0, 25))).encode("latin-1")
        dos_bytes = dos.encode("ascii")
        records.append(struct.pack("<H", len(dos_bytes)) + dos_bytes + struct.pack("<H", len(amiga)) + amiga + b"\0\0\0\0")
    with open(os.path.join(folder, "#KOA.VFS"), "wb") as f:
        f.write(struct.pack("<H", entries) + b"".join(records))


if __name__ == "__main__":
    main()
