#!/usr/bin/env bash
# zol on a volume of 16382 entries (bench/make_volume.py) against `ls -l` on
# the same folder, in the same run: `zol VOL#`, `zol VOL.` and `zol VOL`
# (the DIR-merged listing through koacmd), each with its output to
# /dev/null. Runs are interleaved; prints the medians, the ratios to ls -l
# and the peak memory of each (the largest resident set of the process and
# of any child it waited for, as GNU time reports it; GNU time's own few
# hundred KiB are the floor of that figure). With ZOL_BEFORE naming another
# build's zol (koacmd beside it), that build runs in the same interleaving
# too, so that before and after are measured side by side, and the two
# builds' output is compared byte for byte in every mode, with colour (on a
# pseudo-terminal) and without (a pipe; NO_COLOR on the terminal); DIR's
# free-space line, which moves with the disk, is left out of the comparison.
# Usage: bench_zol.sh [runs]   (default 30)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-30}
zol=${ZOL:-$root/build/bin/zol}
[ -x "$zol" ] || { echo "bench_zol: $zol is not built (run bash bench/run.sh)" >&2; exit 1; }
[ -x "$(dirname "$zol")/koacmd" ] || { echo "bench_zol: koacmd is not built beside zol" >&2; exit 1; }
before=${ZOL_BEFORE:-}
if [ -n "$before" ]; then
    [ -x "$before" ] && [ -x "$(dirname "$before")/koacmd" ] || { echo "bench_zol: $before (and koacmd beside it) is not built" >&2; exit 1; }
fi
[ -x /usr/bin/time ] || { echo "bench_zol: GNU time is missing (Debian package time)" >&2; exit 1; }

mkdir -p "$root/build"
scratch=$(mktemp -d "$root/build/bench-zol.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/temp"
python3 "$root/bench/make_volume.py" "$scratch/VOL"

python3 - "$zol" "$(command -v ls)" "$scratch" "$runs" "$before" <<'PY'
import os, pty, re, statistics, subprocess, sys, time

zol, ls, scratch, runs, before = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
vol = os.path.join(scratch, "VOL")
env = dict(os.environ, TEMP=os.path.join(scratch, "temp"))
env.pop("COMSPEC", None)
env.pop("NO_COLOR", None)
contenders = {
    "ls -l VOL": [ls, "-l", vol],
    "zol VOL#": [zol, vol + "#"],
    "zol VOL.": [zol, vol + "."],
    "zol VOL": [zol, vol],
}
if before:
    for mode in ("#", ".", ""):
        contenders["before VOL" + mode] = [before, vol + mode]
null = os.open(os.devnull, os.O_WRONLY)
cpu = {name: [] for name in contenders}

def run_once(name, argv=None):
    argv = argv or contenders[name]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench_zol: {name} failed")
    # Processor time of the process and of the children it waited for
    # (zol's interpreter): less shaken than the elapsed time by other work
    # on a shared machine.
    cpu[name].append(usage.ru_utime + usage.ru_stime)
    return elapsed

for _ in range(3):  # warm-up: the folder's metadata in the cache
    for name in contenders:
        run_once(name)
times = {name: [] for name in contenders}
cpu = {name: [] for name in contenders}
names = list(contenders)
for i in range(runs):
    for name in names[i % len(names):] + names[:i % len(names)]:
        times[name].append(run_once(name))

timed_cpu = {name: list(c) for name, c in cpu.items()}
# Peak memory: GNU time forks a small process of its own, so the figure is
# the program's and not this Python's.
peak = {}
report = os.path.join(scratch, "rss")
for name, argv in contenders.items():
    peak[name] = 0
    for _ in range(3):
        run_once(name, ["/usr/bin/time", "-f", "%M", "-o", report] + argv)
        with open(report) as f:
            peak[name] = max(peak[name], int(f.read().split()[-1]))
if os.listdir(os.path.join(scratch, "temp")):
    sys.exit("bench_zol: zol left a temporary file behind")

def output_of(argv, how):
    run_env = dict(env)
    if how == "no colour":
        run_env["NO_COLOR"] = "1"
    if how == "pipe":
        done = subprocess.run(argv, env=run_env, capture_output=True)
        out, code = done.stdout + b"|" + done.stderr, done.returncode
    else:
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(argv[0], argv, run_env)
        chunks = []
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            chunks.append(chunk)
        os.close(fd)
        out, code = b"".join(chunks), os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    return code, re.sub(rb" +[0-9,]+ bytes free", b" bytes free", out)

same = None
if before:
    same = 0
    compared = 0
    for mode in ("#", ".", "", "\\", "\\.", "\\#"):
        for how in ("pipe", "colour", "no colour"):
            compared += 1
            # Once more on a difference: a pseudo-terminal's last bytes are
            # now and then lost when the program ends.
            if any(output_of([zol, vol + mode], how) == output_of([before, vol + mode], how) for _ in range(2)):
                same += 1

med = {name: statistics.median(t) / 1e6 for name, t in times.items()}
med_cpu = {name: statistics.median(c) * 1e3 for name, c in timed_cpu.items()}
base = med["ls -l VOL"]
print(f"volume of 16382 entries, {runs} interleaved runs each, output to /dev/null")
for name in contenders:
    print(f"{name:12s} median {med[name]:8.2f} ms (processor {med_cpu[name]:7.2f} ms)   "
          f"peak memory {peak[name] / 1024:6.1f} MiB")
# The internal listings do less than ls -l (no owners, no times); the
# DIR-merged one runs the interpreter's DIR, which does what ls -l does.
goals = {"VOL#": 0.65, "VOL.": 0.65, "VOL": 0.9}
for who in ("before", "zol"):
    for mode, goal in goals.items():
        name = f"{who} {mode}"
        if name not in med:
            continue
        ratio = med[name] / base
        cpu_ratio = med_cpu[name] / med_cpu["ls -l VOL"]
        verdict = f"goal: at most {goal}, {'met' if ratio <= goal else 'MISSED'}" if who == "zol" else "before"
        print(f"ratio {name:12s}/ls -l: {ratio:.3f} ({verdict}); processor time {cpu_ratio:.3f}")
if same is not None:
    print(f"output the same as before's in {same} of {compared} runs (every mode, with and without colour)")
PY
