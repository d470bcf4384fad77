#!/usr/bin/env bash
# pelk receiving against `cat` reading the same stream into a file, side by
# side in one run, both measured over the whole stream (cat with its start-up,
# which a long stream makes negligible; pelk from its name entry on):
#  - unpaced: a 45,000,000-byte image sent by the simulated Amiga (amigasend)
#    as fast as the pseudo-terminal takes it;
#  - paced at 3 Mbit/s: a 3,000,000-byte image (10 seconds);
# each the processor time (user + system) a byte, the ratio pelk/cat (goal: at
# most 1.0) and the bytes lost (goal 0). pelk runs in tmux (80 x 25) with its
# status box, its checks and its screen. Then Esc during a paced transfer:
# the time from the key to the line given back (goal: within 50 ms plus the
# key's way through tmux).
# Usage: bench_pelk.sh [runs]   (default 3; the median run is reported)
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

python3 - "$bin" "$scratch" "$socket" "$runs" <<'PY'
import os, shlex, subprocess, sys, time

bin_dir, scratch, socket, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
UNPACED = 45_000_000
PACED = 3_000_000
PACED_BPS = 3_000_000

def lost(path, size):
    # Bytes missing or wrong against the pattern 0, 1, ..., 255, 0, ...
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return size
    pattern = bytes(range(256)) * (size // 256 + 1)
    if data == pattern[:size]:
        return 0
    good = 0
    for a, b in zip(data, pattern):
        if a != b:
            break
        good += 1
    return size - good

def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True).stdout

def wait_for(predicate, seconds, what, step=0.02):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if predicate():
            return
        time.sleep(step)
    sys.exit(f"bench_pelk: timed out waiting for {what}")

def run_time_ns(pid):
    # Nanoseconds on a processor (user + system).
    return int(open(f"/proc/{pid}/schedstat").read().split()[0])

def sender(folder, *options):
    out = open(os.path.join(folder, "sender.out"), "w+")
    proc = subprocess.Popen([os.path.join(bin_dir, "amigasend"), "--link", os.path.join(folder, "com2"), *options],
                            stdout=out, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(os.path.join(folder, "com2")), 10, "amigasend's line")
    return proc, out

def sender_said(out, word):
    out.seek(0)
    return any(line.startswith(word) for line in out.read().splitlines())

serial = 0

def pelk_run(size, sender_options, esc_after=None):
    global serial
    serial += 1
    folder = os.path.join(scratch, f"pelk{serial}")
    os.mkdir(folder)
    with open(os.path.join(folder, "PELK.CFG"), "wb") as f:
        f.write(b"2\r\n115200\r\n%d\r\n120" % size)
    proc, out = sender(folder, "--count", str(size), *sender_options)
    script = (f"cd {shlex.quote(folder)} && PELK_COM2={shlex.quote(os.path.join(folder, 'com2'))} "
              f"sh -c 'echo $$ > .pid; exec {shlex.quote(os.path.join(bin_dir, 'pelk'))}'; sleep 600")
    tmux("-f", "/dev/null", "-u", "new-session", "-d", "-s", f"p{serial}", "-x", "80", "-y", "25",
         "-e", "LANG=C.UTF-8", "sh", "-c", script)
    screen = lambda: tmux("capture-pane", "-p", "-t", f"p{serial}")
    wait_for(lambda: "<E>xit the program." in screen(), 20, "pelk's main menu")
    pid = int(open(os.path.join(folder, ".pid")).read())
    tmux("send-keys", "-t", f"p{serial}", "i")
    wait_for(lambda: "Enter filename" in screen(), 20, "the name prompt")
    # From the name on: the file and the port are opened, then every byte
    # taken (the sender starts as soon as the port is open).
    cpu_before = run_time_ns(pid)
    start = time.monotonic()
    tmux("send-keys", "-t", f"p{serial}", "BENCH.ADF", "Enter")
    wait_for(lambda: sender_said(out, "ready"), 20, "the port to be installed")
    esc_ms = None
    if esc_after is not None:
        time.sleep(esc_after)
        pressed = time.monotonic()
        tmux("send-keys", "-t", f"p{serial}", "Escape")
        wait_for(lambda: sender_said(out, "released"), 10, "the line to be given back after Esc", step=0.001)
        esc_ms = (time.monotonic() - pressed) * 1000
    wait_for(lambda: sender_said(out, "released"), 900, "the end of the transfer")
    wall = time.monotonic() - start
    cpu = (run_time_ns(pid) - cpu_before) / 1e9
    end = "Aborted" if esc_after is not None else "Complete"
    wait_for(lambda: f"Status: Transfer {end}...." in screen(), 10, "the transfer's end on the screen")
    tmux("kill-session", "-t", f"p{serial}")
    proc.terminate()
    proc.wait()
    return {"cpu": cpu, "wall": wall, "lost": lost(os.path.join(folder, "BENCH.ADF"), size), "esc_ms": esc_ms}

def cat_run(size, sender_options):
    global serial
    serial += 1
    folder = os.path.join(scratch, f"cat{serial}")
    os.mkdir(folder)
    proc, out = sender(folder, "--count", str(size), "--wait", "raw", "--hold", "0.3", *sender_options)
    line = os.path.join(folder, "com2")
    subprocess.run(["stty", "-F", line, "raw", "-echo"], check=True)
    start = time.monotonic()
    with open(line, "rb", buffering=0) as source, open(os.path.join(folder, "cat.img"), "wb") as sink:
        cat = subprocess.Popen(["cat"], stdin=source, stdout=sink, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(cat.pid, 0)
    wall = time.monotonic() - start
    proc.wait()
    return {"cpu": usage.ru_utime + usage.ru_stime, "wall": wall, "lost": lost(os.path.join(folder, "cat.img"), size)}

def median(results):
    return sorted(results, key=lambda r: r["cpu"])[len(results) // 2]

def compare(name, size, sender_options):
    pelk_runs, cat_runs = [], []
    for _ in range(runs):  # alternated, so that a busy moment of the machine falls on both
        pelk_runs.append(pelk_run(size, sender_options))
        cat_runs.append(cat_run(size, sender_options))
    pelk, cat = median(pelk_runs), median(cat_runs)
    pelk_ns, cat_ns = pelk["cpu"] / size * 1e9, cat["cpu"] / size * 1e9
    worst = max(r["lost"] for r in pelk_runs)
    ratio = pelk_ns / cat_ns
    print(f"{name}, {size:,} bytes (median of {runs} runs):")
    print(f"  pelk {pelk['cpu']:.3f} s, {pelk_ns:.2f} ns a byte, wall {pelk['wall']:.2f} s; bytes lost {worst}"
          f" in the worst run (goal 0, {'met' if worst == 0 else 'MISSED'})")
    print(f"  cat  {cat['cpu']:.3f} s, {cat_ns:.2f} ns a byte, wall {cat['wall']:.2f} s;"
          f" bytes lost {max(r['lost'] for r in cat_runs)}")
    print(f"  ratio pelk/cat: {ratio:.2f} (goal: at most 1.0, {'met' if ratio <= 1.0 else 'MISSED'})")
    return ratio

unpaced = compare("unpaced", UNPACED, [])
paced = compare(f"paced at {PACED_BPS:,} bit/s", PACED, ["--bps", str(PACED_BPS)])
esc = [pelk_run(PACED, ["--bps", str(PACED_BPS)], esc_after=1.0)["esc_ms"] for _ in range(runs)]
print(f"Esc during a paced transfer: the line given back {sorted(esc)[len(esc) // 2]:.0f} ms after the key"
      f" (median; worst {max(esc):.0f} ms; includes tmux's way and a 1 ms poll)")
print(f"side by side: pelk/cat unpaced {unpaced:.2f}, at {PACED_BPS // 1000} kbit/s {paced:.2f}")
PY
