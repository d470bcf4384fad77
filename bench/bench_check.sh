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

python3 - "$bin/pelk" "$(type -P cksum)" "$image" "$runs" <<'PY'
import os, statistics, sys, time

pelk, cksum, image, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
contenders = {"pelk --check": [pelk, "--check", image], "cksum": [cksum, image]}

devnull = os.open(os.devnull, os.O_WRONLY)
actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]

def run_once(name):
    argv = contenders[name]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench_check: {' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}")
    return elapsed

names = list(contenders)
for _ in range(10):  # warm-up: the page cache and the loader's caches
    for name in names:
        run_once(name)
times = {name: [] for name in names}
for i in range(runs):
    # Every round runs each once, starting with each in turn.
    order = names if i % 2 == 0 else names[::-1]
    for name in order:
        times[name].append(run_once(name))

med = {name: statistics.median(t) / 1e3 for name, t in times.items()}
print(f"check of a {os.path.getsize(image)}-byte HD image full of small files, median of {runs} interleaved runs each:")
for name in names:
    print(f"  {name:<13} {med[name]:9.0f} us")
ratio = med["pelk --check"] / med["cksum"]
print(f"ratio pelk --check / cksum: {ratio:.2f} (goal: at most 3, {'met' if ratio <= 3 else 'MISSED'})")
PY
