#!/usr/bin/env python3
"""Generates a text corpus for the text-search benchmark.

usage: make_corpus.py DIR [MEGABYTES]

Many files of source-like text lines in nested directories; the word
"needle" (in mixed case) occurs on a small fraction of lines. The same
arguments always give the same corpus.
"""
import os
import random
import sys

WORDS = ("the of and to in is for that with on as this by are from at be or "
         "an it was int char return static void const struct include define "
         "while printf value buffer length index result error file line "
         "Search Pattern Drive Option").split()


def main():
    root = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 320
    rng = random.Random(2024)
    target = megabytes * 1024 * 1024
    written = 0
    n = 0
    # A pool of lines keeps generation fast.
    pool = []
    for _ in range(20000):
        k = rng.randrange(3, 16)
        pool.append(" ".join(rng.choice(WORDS) for _ in range(k)))
    while written < target:
        d = os.path.join(root, "d%02d" % (n % 40), "s%03d" % (n % 300))
        os.makedirs(d, exist_ok=True)
        lines = []
        size = rng.randrange(20000, 400000)
        got = 0
        while got < size:
            line = rng.choice(pool)
            r = rng.random()
            if r < 0.0005:
                line += " needle"
            elif r < 0.0008:
                line = "NEEDLE " + line
            elif r < 0.001:
                line += " Needle123"
            lines.append(line)
            got += len(line) + 1
        data = ("\n".join(lines) + "\n").encode()
        with open(os.path.join(d, "f%06d.%s" % (n, rng.choice(["c", "txt", "h"]))), "wb") as f:
            f.write(data)
        written += len(data)
        n += 1
    print("%s: %d files, %d MB" % (root, n, written // (1024 * 1024)))


if __name__ == "__main__":
    main()
