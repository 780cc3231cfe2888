#!/usr/bin/env python3
"""Generates a directory tree for the walk benchmark.

usage: make_tree.py DIR [ENTRIES]
       make_tree.py DIR FILES DIRS [BYTES]

The first form: nested directories (up to five levels), files with mixed
extensions and mixed-case names, hidden files and directories, and a few
large sparse files. The second form: FILES files of about BYTES bytes each
(default 4096; 0 gives empty files) spread evenly over DIRS directories
that nest up to six levels, a sixth of the names ending in .c or .C. The
same arguments always give the same tree.
"""
import os
import random
import sys

EXTS = ["c", "C", "h", "txt", "md", "py", "o", "zip", "log", "json", "cc",
        "DOC", "dat", ""]


def even_tree(root, files, ndirs, size):
    rng = random.Random(2000)
    os.makedirs(root, exist_ok=True)
    dirs = []
    for d in range(ndirs):
        # The first directories sit at the top; the rest below a random one
        # of fewer than six levels.
        parent = root
        if d >= 20:
            while True:
                parent = rng.choice(dirs)
                if parent[len(root):].count(os.sep) < 6:
                    break
        path = os.path.join(parent, "dir%d" % d)
        os.mkdir(path)
        dirs.append(path)
    exts = ["c", "C", "h", "txt", "o", "md"]
    data = b"x" * (2 * size) if size else b""
    for i in range(files):
        name = "file%d.%s" % (i, exts[i % len(exts)])
        with open(os.path.join(dirs[i % ndirs], name), "wb") as f:
            if size:
                f.write(data[:size // 2 + rng.randrange(size)])
    print("%s: %d files in %d directories" % (root, files, ndirs))


def main():
    if len(sys.argv) > 3:
        even_tree(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]),
                  int(sys.argv[4]) if len(sys.argv) > 4 else 4096)
        return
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
