#!/usr/bin/env bash
# Making the largest hard-disk image (2147467264 bytes) with grenlo against
# `truncate -s 2147467264`, in scratch folders on the same disk: the wall
# time of the whole process, over repeated interleaved runs, each starting
# without the file. Prints the median of each and the ratio grenlo/truncate.
# Usage: bench_grenlo.sh [runs]   (default 200)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-200}
grenlo=${GRENLO:-$root/build/bin/grenlo}
[ -x "$grenlo" ] || { echo "bench_grenlo: $grenlo is not built (run bash bench/run.sh)" >&2; exit 1; }

mkdir -p "$root/build"
scratch=$(mktemp -d "$root/build/bench-grenlo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

PYTHONPATH="$root/bench" python3 - "$grenlo" "$(command -v truncate)" "$scratch" "$runs" <<'PY'
import os, sys
from timing import interleaved_medians, verdict

grenlo, truncate, scratch, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
SIZE = 2147467264
contenders = {
    "grenlo": [grenlo, "hf", str(SIZE)],
    "truncate": [truncate, "-s", str(SIZE), "hardfile"],
}
for name in contenders:
    os.mkdir(os.path.join(scratch, name))

# Each starts in its own folder, without the file.
def before(name):
    os.chdir(os.path.join(scratch, name))
    try:
        os.unlink("hardfile")
    except FileNotFoundError:
        pass

def after(name):
    if os.stat("hardfile").st_size != SIZE:
        sys.exit(f"bench_grenlo: {name} did not make a {SIZE}-byte file")

med = {name: ns / 1e6 for name, ns in
       interleaved_medians("bench_grenlo", contenders, runs, before=before, after=after, file_actions=[]).items()}
ratio = med["grenlo"] / med["truncate"]
print(f"grenlo hf {SIZE}:        median {med['grenlo']:.3f} ms over {runs} runs")
print(f"truncate -s {SIZE} (baseline): median {med['truncate']:.3f} ms over {runs} runs")
print(f"ratio grenlo/truncate: {ratio:.3f} ({verdict(ratio, 1.1)})")
PY
