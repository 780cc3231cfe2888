#!/usr/bin/env python3
"""Makes a tree of make_tree.py a git work tree with ignore files.

usage: make_ignores.py DIR

DIR gets a .git (git init) and a .gitignore that ignores the .o files but
a tenth of them, and two of its top directories; every seventh directory
below gets a .gitignore that ignores its .md files but those whose number
ends in 1, and every thirteenth a .ignore that ignores its .h files. The
same tree always gets the same files.
"""
import os
import subprocess
import sys


def main():
    root = sys.argv[1]
    subprocess.run(["git", "init", "-q", root], check=True)
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("*.o\n!file*0.o\n/dir3/\ndir1?/\n")
    dirs = []
    for parent, names, _ in os.walk(root):
        names[:] = sorted(n for n in names if n != ".git")
        dirs.extend(os.path.join(parent, n) for n in names)
    for i, d in enumerate(dirs):
        if i % 7 == 0:
            with open(os.path.join(d, ".gitignore"), "w") as f:
                f.write("# generated\n*.md\n!file*1.md\n")
        if i % 13 == 0:
            with open(os.path.join(d, ".ignore"), "w") as f:
                f.write("*.h\n")
    print("%s: ignore files in %d directories" % (root, len(dirs)))


if __name__ == "__main__":
    main()
