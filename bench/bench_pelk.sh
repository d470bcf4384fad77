#!/usr/bin/env bash
# A whole floppy image (901120 bytes, every byte value in turn) sent by the
# simulated Amiga (amigasend) as fast as the line takes it, received by pelk
# running in tmux (80 x 25) with its status box, its checks and its screen.
# Prints the bytes lost (goal 0), pelk's processor time (user + system) per
# received byte, and the same stream read by `cat` into a file as the
# baseline, with the ratio pelk/cat (goal: at most 4). Then one transfer
# paced at 115200 bit/s, the fastest speed pelk offers (about 80 seconds):
# bytes lost (goal 0) and the processor time a byte.
# Usage: bench_pelk.sh [runs]   (default 3; the median run is reported)
#        PACED=0 bench_pelk.sh  skips the paced transfer
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
bin=${KOA_BIN:-$root/build/bin}
for tool in pelk amigasend; do
    [ -x "$bin/$tool" ] || { echo "bench_pelk: $bin/$tool is not built (run bash bench/run.sh)" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "bench_pelk: needs tmux" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-pelk.XXXXXX")
socket="bench-pelk-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT

python3 - "$bin" "$scratch" "$socket" "$runs" "${PACED:-1}" <<'PY'
import os, shlex, statistics, subprocess, sys, time

bin_dir, scratch, socket, runs, paced = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] != "0"
SIZE = 901120
FASTEST = 115200
BYTE_TIME_US = 1e6 / (FASTEST / 10)   # 86.8 microseconds a byte at 115200 bit/s
PATTERN = bytes(i & 0xFF for i in range(SIZE))

def lost(path):
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return SIZE
    good = 0
    for a, b in zip(data, PATTERN):
        if a != b:
            break
        good += 1
    return SIZE - good

def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True).stdout

def wait_for(predicate, seconds, what):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if predicate():
            return
        time.sleep(0.02)
    sys.exit(f"bench_pelk: timed out waiting for {what}")

def cpu_seconds(pid):
    # user + system time of the process, from the scheduler's statistics.
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks

def run_time_ns(pid):
    # Nanoseconds on a processor (user + system), finer than the tick counts.
    try:
        return int(open(f"/proc/{pid}/schedstat").read().split()[0])
    except (OSError, ValueError, IndexError):
        return int(cpu_seconds(pid) * 1e9)

def sender(folder, *options):
    out = open(os.path.join(folder, "sender.out"), "w+")
    proc = subprocess.Popen([os.path.join(bin_dir, "amigasend"), "--link", os.path.join(folder, "com2"), *options],
                            stdout=out, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(os.path.join(folder, "com2")), 10, "amigasend's line")
    return proc, out

def sender_said(out, word):
    out.seek(0)
    return any(line.startswith(word) for line in out.read().splitlines())

def pelk_run(n, *sender_options):
    folder = os.path.join(scratch, f"pelk{n}")
    os.mkdir(folder)
    with open(os.path.join(folder, "PELK.CFG"), "wb") as f:
        f.write(b"2\r\n%d\r\n901120\r\n120" % FASTEST)
    proc, out = sender(folder, *sender_options)
    script = (f"cd {shlex.quote(folder)} && PELK_COM2={shlex.quote(os.path.join(folder, 'com2'))} "
              f"sh -c 'echo $$ > .pid; exec {shlex.quote(os.path.join(bin_dir, 'pelk'))}'; sleep 600")
    tmux("-f", "/dev/null", "-u", "new-session", "-d", "-s", f"p{n}", "-x", "80", "-y", "25",
         "-e", "LANG=C.UTF-8", "sh", "-c", script)
    screen = lambda: tmux("capture-pane", "-p", "-t", f"p{n}")
    wait_for(lambda: "<E>xit the program." in screen(), 20, "pelk's main menu")
    pid = int(open(os.path.join(folder, ".pid")).read())
    tmux("send-keys", "-t", f"p{n}", "i")
    wait_for(lambda: "Enter filename" in screen(), 20, "the name prompt")
    # From the name on: the file and the port are opened, then every byte
    # taken (an unpaced sender starts as soon as the port is open).
    cpu_before = run_time_ns(pid)
    start = time.monotonic()
    tmux("send-keys", "-t", f"p{n}", "BENCH.ADF", "Enter")
    wait_for(lambda: sender_said(out, "ready"), 20, "the port to be installed")
    wait_for(lambda: sender_said(out, "released"), 600, "the end of the transfer")
    wall = time.monotonic() - start
    cpu = (run_time_ns(pid) - cpu_before) / 1e9
    wait_for(lambda: "Status: Transfer Complete...." in screen(), 10, "the transfer's end on the screen")
    complete = "Status: Transfer Complete...." in screen()
    tmux("kill-session", "-t", f"p{n}")
    proc.terminate()
    proc.wait()
    return {"cpu": cpu, "wall": wall, "lost": lost(os.path.join(folder, "BENCH.ADF")), "complete": complete}

def cat_run(n):
    folder = os.path.join(scratch, f"cat{n}")
    os.mkdir(folder)
    proc, out = sender(folder, "--wait", "raw", "--hold", "0.3")
    line = os.path.join(folder, "com2")
    subprocess.run(["stty", "-F", line, "raw", "-echo"], check=True)
    start = time.monotonic()
    with open(line, "rb", buffering=0) as source, open(os.path.join(folder, "cat.img"), "wb") as sink:
        cat = subprocess.Popen(["cat"], stdin=source, stdout=sink, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(cat.pid, 0)
    wall = time.monotonic() - start
    proc.wait()
    return {"cpu": usage.ru_utime + usage.ru_stime, "wall": wall, "lost": lost(os.path.join(folder, "cat.img"))}

pelk_runs = [pelk_run(n) for n in range(runs)]
cat_runs = [cat_run(n) for n in range(runs)]
pelk = sorted(pelk_runs, key=lambda r: r["cpu"])[len(pelk_runs) // 2]
cat = sorted(cat_runs, key=lambda r: r["cpu"])[len(cat_runs) // 2]
per_byte = pelk["cpu"] / SIZE * 1e6
cat_per_byte = cat["cpu"] / SIZE * 1e6
worst_lost = max(r["lost"] for r in pelk_runs)
print(f"pelk, {SIZE} bytes as fast as the line takes them (median of {runs} runs):")
print(f"  bytes lost: {worst_lost} in the worst run (goal 0, {'met' if worst_lost == 0 else 'MISSED'});"
      f" completed: {all(r['complete'] for r in pelk_runs)}")
print(f"  processor time {pelk['cpu']:.3f} s, {per_byte:.3f} us a byte;"
      f" wall {pelk['wall']:.2f} s ({SIZE / pelk['wall'] / 1e6:.2f} MB/s)")
print(f"cat (baseline), the same stream into a file: processor time {cat['cpu']:.3f} s,"
      f" {cat_per_byte:.3f} us a byte, bytes lost {max(r['lost'] for r in cat_runs)}")
ratio = per_byte / cat_per_byte
print(f"ratio pelk/cat (processor time a byte): {ratio:.1f} (goal: at most 4, {'met' if ratio <= 4 else 'MISSED'})")
if paced:
    slow = pelk_run(runs, "--bps", str(FASTEST))
    slow_per_byte = slow["cpu"] / SIZE * 1e6
    print(f"pelk at {FASTEST} bit/s ({SIZE} bytes paced, {slow['wall']:.1f} s): bytes lost {slow['lost']}"
          f" (goal 0, {'met' if slow['lost'] == 0 else 'MISSED'}); completed: {slow['complete']};"
          f" {slow_per_byte:.3f} us a byte, {slow_per_byte / BYTE_TIME_US * 100:.2f} % of the byte time")
PY
