"""Whole-process timing for the benchmarks.

Each contender is one command, run as a process of its own (posix_spawn,
its output to /dev/null unless asked otherwise) and timed from the spawn
to the end of the wait. After warm-up rounds (the page cache, the loader's
caches), every round runs each contender once, starting at a different one
each round, so that a noisy moment falls on all of them alike. The figure
of each is its median over the rounds.
"""
import os
import statistics
import sys
import time

_devnull = os.open(os.devnull, os.O_WRONLY)
QUIET = [(os.POSIX_SPAWN_DUP2, _devnull, 1), (os.POSIX_SPAWN_DUP2, _devnull, 2)]


def run_once(who, argv, env=None, file_actions=QUIET):
    """Nanoseconds that `argv` took; ends the benchmark named `who` when the
    command fails."""
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ if env is None else env, file_actions=file_actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{who}: {' '.join(argv)} ended with {code}")
    return elapsed


def interleaved_medians(who, contenders, runs, warmup=10, before=None, after=None, env=None,
                        file_actions=QUIET):
    """The median nanoseconds of each contender (a dict: name -> argv) over
    `runs` interleaved rounds. `before(name)` runs untimed before each run
    and `after(name)` after it (to set up or check its files)."""
    names = list(contenders)

    def one(name):
        if before:
            before(name)
        elapsed = run_once(who, contenders[name], env, file_actions)
        if after:
            after(name)
        return elapsed

    for _ in range(warmup):
        for name in names:
            one(name)
    times = {name: [] for name in names}
    for i in range(runs):
        k = i % len(names)
        for name in names[k:] + names[:k]:
            times[name].append(one(name))
    return {name: statistics.median(t) for name, t in times.items()}


def verdict(ratio, goal):
    return f"goal: at most {goal}, {'met' if ratio <= goal else 'MISSED'}"
