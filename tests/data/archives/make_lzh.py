#!/usr/bin/env python3
"""Writes the level-2 LZH archives that no archiver at hand writes.

    python3 make_lzh.py unix_first2.lzh header512.lzh

unix_first2.lzh: two stored (-lh0-) members whose Unix extended headers
(0x50 to 0x54) stand before the file-name header, as some Unix archivers
order them; the second also has its directory header before its name.
header512.lzh: a first header exactly 512 bytes long (its length field
starts with a zero byte) padded by a comment header (0x3F), then top.c.
Every header and data CRC is filled in, so that other listers accept them.
"""
import struct
import sys


def crc16(data, crc=0):
    """CRC-16 of LHA (polynomial 0xA001, reflected, start 0)."""
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def ext(kind, data):
    """An extended header without its trailing next-size field."""
    return bytes([kind]) + data


def level2(data, mtime, headers):
    """A level-2 header (extended headers in the given order, a common
    header with the header CRC added last) followed by |data| stored."""
    headers = headers + [ext(0x00, b"\0\0")]
    chain = b""
    for h in headers:
        chain += struct.pack("<H", len(h) + 2) + h
    chain += struct.pack("<H", 0)
    length = 21 + 3 + len(chain)
    head = (struct.pack("<H", length) + b"-lh0-" +
            struct.pack("<III", len(data), len(data), mtime) + b"\x20\x02" +
            struct.pack("<H", crc16(data)) + b"U" + chain)
    assert len(head) == length
    crc = crc16(head)
    # The common header is last: its CRC field sits 4 bytes before the end.
    head = head[:-4] + struct.pack("<H", crc) + head[-2:]
    return head + data


def unix_headers(mtime):
    return [
        ext(0x50, struct.pack("<H", 0o100644)),       # permission
        ext(0x51, struct.pack("<HH", 1000, 1000)),    # group and user id
        ext(0x52, b"staff"),                          # group name
        ext(0x53, b"user"),                           # user name
        ext(0x54, struct.pack("<I", mtime)),          # modification time
    ]


def unix_first():
    readme = b"Hello, archive.\n"
    t1 = 1000000000                                   # 2001-09-09 01:46:40 UTC
    t2 = 1276588800                                   # 2010-06-15 08:00:00 UTC
    first = level2(readme, t1, unix_headers(t1) + [
        ext(0x02, b"docs\xff"), ext(0x01, b"ReadMe.Txt")])
    second = level2(b"x", t2, unix_headers(t2) + [ext(0x01, b"top.c")])
    return first + second + b"\0"


def header512():
    t = 1276588800
    name = ext(0x01, b"big512.txt")
    # 26 fixed bytes, the common header (5), the name (2 + 11) and the
    # comment header (2 + 1 + n) make 512.
    fill = 512 - 26 - 5 - (2 + len(name)) - 3
    first = level2(b"big\n", t, [name, ext(0x3F, b"c" * fill)])
    assert first[0] == 0 and first[1] == 2
    return first + level2(b"x", t, [ext(0x01, b"top.c")]) + b"\0"


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(unix_first())
    with open(sys.argv[2], "wb") as f:
        f.write(header512())
