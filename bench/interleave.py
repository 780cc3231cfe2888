#!/usr/bin/env python3
"""Times commands in interleaved rounds: every round runs each command once,
in turn, so that a machine whose speed drifts (other work, frequency, the
page cache) slows every command alike instead of the one that happened to
run then. Writes the results as hyperfine's --export-json does (command,
mean, median, min, max, times), which the ratios of common.sh read, and
the CPU time (user and system, from the kernel) of each run as cpu_times
and cpu_median.

usage: interleave.py RUNS WARMUP JSON COMMAND...

A command is a shell-like line: words split as the shell splits them,
leading NAME=VALUE words set the environment, and a final "> FILE" sends
standard output to FILE (else it goes to /dev/null). Standard error always
goes to /dev/null. No shell is started, so its start-up time is in no
measurement.
"""
import json
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time


def parse(line):
    words = shlex.split(line)
    env = dict(os.environ)
    while words and "=" in words[0] and not words[0].startswith("="):
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    out = os.devnull
    if len(words) >= 2 and words[-2] == ">":
        out = words[-1]
        words = words[:-2]
    return words, env, out


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(words, env, out):
    """Returns the wall time and the CPU time of one run."""
    with open(out, "wb") as sink:
        cpu = children_cpu()
        start = time.perf_counter()
        subprocess.run(words, env=env, stdout=sink, stderr=subprocess.DEVNULL,
                       check=False)
        return time.perf_counter() - start, children_cpu() - cpu


def main():
    runs, warmup, export = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    lines = sys.argv[4:]
    commands = [parse(line) for line in lines]
    times = [[] for _ in lines]
    cpu_times = [[] for _ in lines]
    for _ in range(warmup):
        for command in commands:
            run(*command)
    for _ in range(runs):
        for i, command in enumerate(commands):
            wall, cpu = run(*command)
            times[i].append(wall)
            cpu_times[i].append(cpu)
    results = []
    for line, t, c in zip(lines, times, cpu_times):
        results.append({"command": line, "mean": statistics.mean(t),
                        "median": statistics.median(t), "min": min(t),
                        "max": max(t), "times": t, "cpu_times": c,
                        "cpu_median": statistics.median(c)})
    with open(export, "w") as f:
        json.dump({"results": results}, f, indent=1)


if __name__ == "__main__":
    main()
