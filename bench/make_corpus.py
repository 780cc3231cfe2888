#!/usr/bin/env python3
"""Generates a text corpus for the text-search benchmark.

usage: make_corpus.py DIR small [FILES] [DIRS]
       make_corpus.py DIR large [FILES] [MEGABYTES_PER_FILE]

small: many files of about 4 KB (100,000 in 2,000 directories by default).
large: few big files (40 of 8 MB by default).

Source-like text lines; the word "needle" (in mixed case, and as
"Needle" followed by digits) occurs on a small fraction of lines. The same
arguments always give the same corpus.
"""
import os
import random
import sys

WORDS = ("the of and to in is for that with on as this by are from at be or "
         "an it was int char return static void const struct include define "
         "while printf value buffer length index result error file line "
         "Search Pattern Drive Option").split()


def line_pool(rng):
    # A pool of lines keeps generation fast.
    pool = []
    for _ in range(20000):
        k = rng.randrange(3, 16)
        pool.append(" ".join(rng.choice(WORDS) for _ in range(k)))
    return pool


def text_of(rng, pool, size, rate):
    lines = []
    got = 0
    while got < size:
        line = rng.choice(pool)
        r = rng.random()
        if r < rate * 0.5:
            line += " needle"
        elif r < rate * 0.8:
            line = "NEEDLE " + line
        elif r < rate:
            line += " Needle123"
        lines.append(line)
        got += len(line) + 1
    return ("\n".join(lines) + "\n").encode()


def small(root, files, dirs, rng, pool):
    for n in range(files):
        d = os.path.join(root, "d%02d" % (n % 40), "s%04d" % (n % dirs))
        os.makedirs(d, exist_ok=True)
        # About 4 KB; one file in 50 holds a hit.
        data = text_of(rng, pool, rng.randrange(3000, 5200),
                       0.02 if n % 50 == 0 else 0.0)
        with open(os.path.join(d, "f%06d.txt" % n), "wb") as f:
            f.write(data)
    print("%s: %d files in %d directories" % (root, files, dirs))


def large(root, files, megabytes, rng, pool):
    os.makedirs(root, exist_ok=True)
    for n in range(files):
        data = text_of(rng, pool, megabytes * 1024 * 1024, 0.0002)
        with open(os.path.join(root, "big%03d.txt" % n), "wb") as f:
            f.write(data)
    print("%s: %d files of %d MB" % (root, files, megabytes))


def main():
    root, shape = sys.argv[1], sys.argv[2]
    rng = random.Random(2024)
    pool = line_pool(rng)
    if shape == "small":
        files = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
        dirs = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
        small(root, files, dirs, rng, pool)
    else:
        files = int(sys.argv[3]) if len(sys.argv) > 3 else 40
        megabytes = int(sys.argv[4]) if len(sys.argv) > 4 else 8
        large(root, files, megabytes, rng, pool)


if __name__ == "__main__":
    main()
