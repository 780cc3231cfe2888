#!/usr/bin/env python3
"""Writes ZIP archives and tar.gz archives of small text members for the
archive benchmark: usage make_archives.py DIR ZIPS TARS. Every member is
about 4 KB of words; one member in fifty holds the word "needle"."""
import io
import os
import random
import sys
import tarfile
import zipfile

WORDS = ("alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega "
         "river stone cloud paper window garden orange silver motor").split()


def member_text(rng, with_needle):
    lines = []
    for _ in range(60):
        lines.append(" ".join(rng.choice(WORDS) for _ in range(11)))
    if with_needle:
        lines[rng.randrange(len(lines))] += " needle"
    return ("\n".join(lines) + "\n").encode()


def main():
    out, zips, tars = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(7)
    os.makedirs(out, exist_ok=True)
    count = 0
    for z in range(zips):
        with zipfile.ZipFile(os.path.join(out, f"a{z:04d}.zip"), "w",
                             zipfile.ZIP_DEFLATED) as zf:
            for m in range(20):
                count += 1
                zf.writestr(f"src/m{m:02d}.txt", member_text(rng, count % 50 == 0))
    for t in range(tars):
        with tarfile.open(os.path.join(out, f"t{t:04d}.tar.gz"), "w:gz") as tf:
            for m in range(20):
                count += 1
                data = member_text(rng, count % 50 == 0)
                info = tarfile.TarInfo(f"src/m{m:02d}.txt")
                info.size = len(data)
                info.mtime = 1600000000
                tf.addfile(info, io.BytesIO(data))


main()
