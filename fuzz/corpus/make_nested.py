#!/usr/bin/env python3
"""Writes the seeds of fuzz_nested: archives that hold archives and
compressed files, made with Python's zipfile, tarfile and gzip, `ar` and
`bsdtar` (LZH with the writer of the LZH test fixtures). Each seed starts
with the byte that names its outer format in the fuzz target (0 .zip,
1 .tar, 2 .tar.gz, 3 .ar, 4 .deb, 5 .7z, 6 .lzh, 7 .gz). The seeds come
out the same each time but for the times bsdtar keeps in a 7z.

    python3 fuzz/corpus/make_nested.py [OUT_DIR]   (default fuzz/corpus/nested)
"""
import bz2
import gzip
import io
import lzma
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "archives"))
import make_lzh  # noqa: E402

MTIME = 1276588800  # 2010-06-15 08:00:00 UTC
TEXT = b"".join(b"line %d of the nested text\n" % i for i in range(40))


def gz(data):
    return gzip.compress(data, mtime=MTIME)


def zip_of(members, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, (2010, 6, 15, 8, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return out.getvalue()


def tar_of(members, compress=None):
    """A tar, compressed by |compress| when given; it ends after its two
    zero blocks, without the padding to a whole record, to keep the seeds
    small."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as t:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.mtime = MTIME
            if data is None:
                info.type = tarfile.DIRTYPE
                t.addfile(info)
            else:
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
        end = t.offset + 2 * tarfile.BLOCKSIZE
    data = out.getvalue()[:end]
    return compress(data) if compress else data


def with_tool(members, command):
    """Runs |command| (with OUT for the archive) in a folder of |members|."""
    with tempfile.TemporaryDirectory() as work:
        for name, data in members:
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (MTIME, MTIME))
        out = os.path.join(work, "OUT")
        subprocess.run([out if a == "OUT" else a for a in command], cwd=work,
                       check=True, env=dict(os.environ, ZERO_AR_DATE="1"))
        with open(out, "rb") as f:
            return f.read()


def ar_of(members):
    return with_tool(members, ["ar", "rcD", "OUT"] + [n for n, _ in members])


def seven_zip_of(members):
    return with_tool(members, ["bsdtar", "--format", "7zip", "-cf", "OUT"] +
                     [n for n, _ in members])


def lzh_of(members):
    return b"".join(make_lzh.level2(data, MTIME, [make_lzh.ext(0x01, name)])
                    for name, data in members) + b"\0"


def seeds():
    inner_tar_gz = tar_of([("docs/", None), ("docs/readme.txt", TEXT)], gz)
    deepest = tar_of([("e.txt", TEXT), ("f.txt.xz", b"\xfd7zXZ\0")])
    inner_zip = zip_of([("c.txt", TEXT), ("d.tar", deepest)])
    data_tar_xz = tar_of([("./usr/share/doc/x/copyright", TEXT),
                          ("./usr/share/doc/x/changelog.Debian.gz", gz(TEXT))],
                         lzma.compress)
    control = tar_of([("./control", b"Package: x\nVersion: 1\n")], gz)
    return {
        "zip_tar_gz": (0, zip_of([("inner.tar.gz", inner_tar_gz),
                                  ("notes.txt.gz", gz(TEXT)),
                                  ("lib/inner.jar", inner_zip)])),
        "tar_gz_zip": (1, tar_of([("a.txt.gz", gz(TEXT)), ("b.zip", inner_zip),
                                  ("plain.txt", TEXT)])),
        "tgz_7z_lzh": (2, tar_of([
            ("x.7z", seven_zip_of([("seven.txt", TEXT)])),
            ("y.lzh", lzh_of([(b"lzh.txt", TEXT)])),
            ("z.tar.bz2", tar_of([("bz.txt", TEXT)], bz2.compress))], gz)),
        "ar_data_tar_xz": (3, ar_of([("data.tar.xz", data_tar_xz),
                                     ("readme", TEXT)])),
        "deb": (4, ar_of([("debian-binary", b"2.0\n"),
                          ("control.tar.gz", control),
                          ("data.tar.xz", data_tar_xz)])),
        "7z_zip": (5, seven_zip_of([("inner.zip", inner_zip),
                                    ("t.txt.gz", gz(TEXT))])),
        "lzh_zip": (6, lzh_of([(b"inner.zip", inner_zip),
                               (b"t.txt.gz", gz(TEXT))])),
        "gz": (7, gz(TEXT)),
        # 4 MiB at the second level from a few hundred bytes: past what
        # the nest may decode for so small an archive.
        "zip_zip_bomb": (0, zip_of([("bomb.zip", zip_of([
            ("zeros.txt", bytes(4 << 20))]))])),
        # A nested ZIP larger than the fuzz target copies aside.
        "tgz_large_zip": (2, tar_of([("large.zip", zip_of([
            ("zeros.txt", bytes(300 << 10))], zipfile.ZIP_STORED))], gz)),
    }


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "nested")
    os.makedirs(out_dir, exist_ok=True)
    for name, (selector, data) in seeds().items():
        seed = bytes([selector]) + data
        assert len(seed) < 8192, name
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
