#!/usr/bin/env bash
# pelk's check of a whole disk: `pelk --check IMAGE` on a 1.76 MB HD image
# full of small files (made by the test tool make_test_adf: about a thousand
# files of 0-2 KB in 16 folders, OFS, so every data block is read) against
# `cksum IMAGE`, which reads the same file once, over repeated interleaved
# runs in one go, output to /dev/null. Prints pelk's verdict (it must be
# OK), each median and the ratio pelk/cksum (goal: at most 3).
# Usage: bench_check.sh [runs]   (default 200)
# FLAGS: the disk's DOS flag byte, 0-7 (default 0, OFS).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-200}
bin=${KOA_BIN:-$root/build/bin}
for tool in pelk make_test_adf; do
    [ -x "$bin/$tool" ] || { echo "bench_check: $bin/$tool is not built (run bash bench/run.sh)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
image="$scratch/SMALL.ADF"
"$bin/make_test_adf" --hd --full --installed --flags "${FLAGS:-0}" "$image"
# The verdict once, in full: a healthy disk must be found OK (a check that
# stops early at a false alarm would time less than the whole walk).
"$bin/pelk" --check "$image" || { echo "bench_check: pelk does not find the disk OK" >&2; exit 1; }

PYTHONPATH="$root/bench" python3 - "$bin/pelk" "$(type -P cksum)" "$image" "$runs" <<'PY'
import os, sys
from timing import interleaved_medians, verdict

pelk, cksum, image, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
contenders = {"pelk --check": [pelk, "--check", image], "cksum": [cksum, image]}
names = list(contenders)
med = {name: ns / 1e3 for name, ns in interleaved_medians("bench_check", contenders, runs).items()}
print(f"check of a {os.path.getsize(image)}-byte HD image full of small files, median of {runs} interleaved runs each:")
for name in names:
    print(f"  {name:<13} {med[name]:9.0f} us")
ratio = med["pelk --check"] / med["cksum"]
print(f"ratio pelk --check / cksum: {ratio:.2f} ({verdict(ratio, 3)})")
PY
