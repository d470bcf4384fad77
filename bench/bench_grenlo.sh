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

python3 - "$grenlo" "$(command -v truncate)" "$scratch" "$runs" <<'PY'
import os, statistics, sys, time

grenlo, truncate, scratch, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
SIZE = 2147467264
contenders = {
    "grenlo": ([grenlo, "hf", str(SIZE)], os.path.join(scratch, "grenlo")),
    "truncate": ([truncate, "-s", str(SIZE), "hardfile"], os.path.join(scratch, "truncate")),
}
for _, folder in contenders.values():
    os.mkdir(folder)

def run_once(name):
    argv, folder = contenders[name]
    os.chdir(folder)
    try:
        os.unlink("hardfile")
    except FileNotFoundError:
        pass
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0 or os.stat("hardfile").st_size != SIZE:
        sys.exit(f"bench_grenlo: {name} did not make a {SIZE}-byte file")
    return elapsed

for _ in range(10):  # warm-up: caches, page tables, the file system's metadata
    run_once("grenlo"); run_once("truncate")
times = {name: [] for name in contenders}
for i in range(runs):
    order = ("grenlo", "truncate") if i % 2 == 0 else ("truncate", "grenlo")
    for name in order:
        times[name].append(run_once(name))

med = {name: statistics.median(t) / 1e6 for name, t in times.items()}
ratio = med["grenlo"] / med["truncate"]
print(f"grenlo hf {SIZE}:        median {med['grenlo']:.3f} ms over {runs} runs")
print(f"truncate -s {SIZE} (baseline): median {med['truncate']:.3f} ms over {runs} runs")
print(f"ratio grenlo/truncate: {ratio:.3f} (goal: at most 1.1, {'met' if ratio <= 1.1 else 'MISSED'})")
PY
