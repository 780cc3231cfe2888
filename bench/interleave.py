#!/usr/bin/env python3
"""Times commands in interleaved rounds: every round runs each command once,
in turn, so that a machine whose speed drifts (other work, frequency, the
page cache) slows every command alike instead of the one that happened to
run then. Writes the results as hyperfine's --export-json does (command,
mean, median, min, max, times), which the ratios of common.sh read.

usage: interleave.py RUNS WARMUP JSON COMMAND...

A command is a shell-like line: words split as the shell splits them,
leading NAME=VALUE words set the environment, and a final "> FILE" sends
standard output to FILE (else it goes to /dev/null). Standard error always
goes to /dev/null. No shell is started, so its start-up time is in no
measurement.
"""
import json
import os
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


def run(words, env, out):
    with open(out, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(words, env=env, stdout=sink, stderr=subprocess.DEVNULL,
                       check=False)
        return time.perf_counter() - start


def main():
    runs, warmup, export = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    lines = sys.argv[4:]
    commands = [parse(line) for line in lines]
    times = [[] for _ in lines]
    for _ in range(warmup):
        for command in commands:
            run(*command)
    for _ in range(runs):
        for i, command in enumerate(commands):
            times[i].append(run(*command))
    results = []
    for line, t in zip(lines, times):
        results.append({"command": line, "mean": statistics.mean(t),
                        "median": statistics.median(t), "min": min(t),
                        "max": max(t), "times": t})
    with open(export, "w") as f:
        json.dump({"results": results}, f, indent=1)


if __name__ == "__main__":
    main()
