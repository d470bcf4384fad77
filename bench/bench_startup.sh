#!/usr/bin/env bash
# Start-up of every program: `PROGRAM --version` (start, print one line, end)
# against `true`, the smallest program there is, over repeated interleaved
# runs in one go, output to /dev/null. Prints each median and its ratio to
# true's (goal: at most 1.2 for every program).
# Usage: bench_startup.sh [runs]   (default 300)
# KOA_BIN: the folder of the programs (default build/bin). KOA_BIN_COMPARE: a
# second build's bin folder (e.g. one configured with -DKOA_STATIC_RUNTIME=OFF)
# whose programs run in the same interleaving, marked "(compare)".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-300}
bin=${KOA_BIN:-$root/build/bin}
compare=${KOA_BIN_COMPARE:-}
programs=(zol grenlo pelk koacmd amigasend)
for dir in "$bin" ${compare:+"$compare"}; do
    for p in "${programs[@]}"; do
        [ -x "$dir/$p" ] || { echo "bench_startup: $dir/$p is not built (run bash bench/run.sh)" >&2; exit 1; }
    done
done

PYTHONPATH="$root/bench" python3 - "$(type -P true)" "$bin" "$compare" "$runs" "${programs[@]}" <<'PY'
import os, sys
from timing import interleaved_medians, verdict

true_path, bin_dir, compare_dir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
programs = sys.argv[5:]
contenders = {"true": [true_path]}
for p in programs:
    contenders[p] = [os.path.join(bin_dir, p), "--version"]
if compare_dir:
    for p in programs:
        contenders[p + " (compare)"] = [os.path.join(compare_dir, p), "--version"]

names = list(contenders)
med = {name: ns / 1e3 for name, ns in interleaved_medians("bench_startup", contenders, runs, warmup=20).items()}
print(f"start-up, median of {runs} interleaved runs each (microseconds):")
width = max(len(name) for name in names) + len(" --version")
print(f"  {'true (baseline)':<{width}} {med['true']:8.0f}")
worst = 0.0
for name in names[1:]:
    ratio = med[name] / med["true"]
    if "(compare)" not in name:
        worst = max(worst, ratio)
    print(f"  {name + ' --version':<{width}} {med[name]:8.0f}   ratio to true {ratio:.2f}")
print(f"largest ratio: {worst:.2f} ({verdict(worst, 1.2)})")
PY
