#!/usr/bin/env python3
"""Lists the picture store of a Word 97-2003 file, one line per entry: "INDEX SIZE HEAD", where SIZE is the
length of the picture data as it can be drawn (metafiles inflated) and HEAD its first four bytes in hex;
an entry without data prints "INDEX 0 -". A reference for the DOC reader's picture store tests; needs
olefile (python3-olefile)."""
import struct
import sys
import zlib

import olefile

METAFILE = range(0xF01A, 0xF01D)
BITMAP = list(range(0xF01D, 0xF020)) + [0xF029, 0xF02A]


def header(data, at):
    ver_inst, rtype, length = struct.unpack_from("<HHI", data, at)
    return ver_inst >> 4, rtype, length


def blip_data(word, at, size):
    if at + 8 > len(word) or size <= 8:
        return b""
    inst, rtype, _ = header(word, at)
    start = at + 8
    if rtype in METAFILE:
        skip = 50 if inst in (0x3D4, 0x216, 0x542) else 66
    elif rtype in BITMAP:
        skip = 17 if inst in (0x46A, 0x6E0, 0x6E2, 0x6E4, 0x7A8) else 33
    else:
        skip = 0
    data = word[start + skip:at + size]
    if len(data) < size - 8 - skip or not data:
        return b""
    if rtype in METAFILE and word[start + skip - 2] == 0:
        return zlib.decompress(data)
    return data


def main(path):
    ole = olefile.OleFileIO(path)
    word = ole.openstream("WordDocument").read()
    flags = struct.unpack_from("<H", word, 0x0A)[0]
    table = ole.openstream("1Table" if flags & 0x0200 else "0Table").read()
    fc, lcb = struct.unpack_from("<II", word, 154 + 8 * 50)
    if lcb == 0:
        return
    _, rtype, length = header(table, fc)
    if rtype != 0xF000:
        return
    at, end = fc + 8, fc + 8 + length
    index = 0
    while at + 8 <= end:
        inst, rtype, length = header(table, at)
        if rtype == 0xF001:
            entry, entries_end = at + 8, at + 8 + length
            while entry + 8 <= entries_end:
                _, etype, elength = header(table, entry)
                if etype == 0xF007:
                    index += 1
                    size, delay = struct.unpack_from("<I", table, entry + 8 + 20)[0], \
                        struct.unpack_from("<I", table, entry + 8 + 28)[0]
                    data = b"" if delay == 0xFFFFFFFF else blip_data(word, delay, size)
                    print(index, len(data), data[:4].hex() if data else "-")
                entry += 8 + elength
        at += 8 + length


if __name__ == "__main__":
    main(sys.argv[1])
