#!/usr/bin/env python3
"""Prints the style sheet and font table of a Word 97-2003 file, for the DOC reader's tests.

    dump_doc_stsh.py FILE.doc

Streams are taken with olefile, fields unpacked with struct. Output lines, tab-separated:

    style ISTD STK ISTDBASE ISTDNEXT NAME     one per non-empty slot that fits in the style sheet
    font INDEX NAME ALTERNATE                 one per font entry (ALTERNATE empty when there is none)

A style sheet or font table that does not lie inside the table stream prints nothing.
"""
import struct
import sys

import olefile


def name_at(data, offset, end):
    chars = []
    while offset + 2 <= end:
        c, = struct.unpack_from('<H', data, offset)
        offset += 2
        if c == 0:
            break
        chars.append(chr(c))
    return ''.join(chars), offset


def window(table, fc, lcb):
    if lcb <= 0 or fc + lcb > len(table):
        return None
    return table[fc:fc + lcb]


def styles(sheet):
    if sheet is None or len(sheet) < 6:
        return
    cb_stshi, cstd, cb_base = struct.unpack_from('<HHH', sheet, 0)
    at = 2 + cb_stshi
    for istd in range(cstd):
        if at + 2 > len(sheet):
            return
        cb_std, = struct.unpack_from('<H', sheet, at)
        start, end = at + 2, at + 2 + cb_std
        if end > len(sheet):
            return
        if cb_std >= 6 and start + cb_base + 2 <= end:
            kind, nxt = struct.unpack_from('<HH', sheet, start + 2)
            name, _ = name_at(sheet, start + cb_base + 2, end)
            yield istd, kind & 0xF, kind >> 4, nxt >> 4, name
        at = end


def fonts(table):
    if table is None:
        return
    at = 4
    while at < len(table):
        size = table[at] + 1
        if at + size > len(table):
            return
        primary, alternate = '', ''
        if size >= 40:
            ixch = table[at + 5]
            primary, after = name_at(table, at + 40, at + size)
            if ixch and primary:
                alternate, _ = name_at(table, after, at + size)
        yield primary, alternate
        at += size


def main(path):
    ole = olefile.OleFileIO(path)
    word = ole.openstream('WordDocument').read()
    flags, = struct.unpack_from('<H', word, 0x0A)
    table_name = '1Table' if flags & 0x0200 else '0Table'
    table = ole.openstream(table_name).read() if ole.exists(table_name) else b''
    fc_stsh, lcb_stsh = struct.unpack_from('<II', word, 0xA2)
    fc_ffn, lcb_ffn = struct.unpack_from('<II', word, 0x112)
    for istd, stk, base, nxt, name in styles(window(table, fc_stsh, lcb_stsh)):
        print('style\t%d\t%d\t%d\t%d\t%s' % (istd, stk, base, nxt, name))
    for index, (primary, alternate) in enumerate(fonts(window(table, fc_ffn, lcb_ffn))):
        print('font\t%d\t%s\t%s' % (index, primary, alternate))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
