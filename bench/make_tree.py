#!/usr/bin/env python3
"""Generates a directory tree for the walk benchmark.

usage: make_tree.py DIR [ENTRIES]

Nested directories (up to five levels), files with mixed extensions and
mixed-case names, hidden files and directories, and a few large sparse
files. The same arguments always give the same tree.
"""
import os
import random
import sys

EXTS = ["c", "C", "h", "txt", "md", "py", "o", "zip", "log", "json", "cc",
        "DOC", "dat", ""]


def main():
    root = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 220000
    rng = random.Random(1994)
    os.makedirs(root, exist_ok=True)
    dirs = [root]
    made = 0
    while made < total:
        parent = rng.choice(dirs)
        depth = parent[len(root):].count(os.sep)
        if depth < 5 and rng.random() < 0.05:
            name = ("." if rng.random() < 0.03 else "") + "dir%d" % made
            path = os.path.join(parent, name)
            os.mkdir(path)
            dirs.append(path)
        else:
            ext = rng.choice(EXTS)
            base = rng.choice(["file", "Data", "readme", "main", "util",
                               ".hidden", "Report"]) + str(made)
            name = base + ("." + ext if ext else "")
            with open(os.path.join(parent, name), "wb") as f:
                f.write(b"x" * rng.randrange(0, 2000))
        made += 1
    for i in range(4):
        with open(os.path.join(root, "big%d.bin" % i), "wb") as f:
            f.truncate((i + 1) * 1536 * 1024 * 1024)
    print("%s: %d entries" % (root, made + 4))


if __name__ == "__main__":
    main()
