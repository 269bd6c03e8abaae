#!/usr/bin/env python3
"""Prints the page setup of every section of Word 97-2003 files, one line per section, in twips.

    dump_doc_sections.py FILE.doc [FILE.doc ...]

For each file a line "file NAME", then per section a line of "key=value" fields: its first character
position, page size, margins, header and footer distances, column count and spacing, evenly spaced columns,
title page, orientation and the page border sides present (t, l, b, r). The streams are taken with olefile
and the section descriptors and property lists unpacked with struct, so the output is an independent reading
of the same bytes. Values a section leaves out are the file format's defaults. Files that are not Word 97-2003
documents print "file NAME" and "unreadable".
"""
import struct
import sys

import olefile

DEFAULTS = {'xaPage': 12240, 'yaPage': 15840, 'dxaLeft': 1800, 'dxaRight': 1800, 'dyaTop': 1440,
            'dyaBottom': 1440, 'dyaHdrTop': 720, 'dyaHdrBottom': 720, 'ccolM1': 0, 'dxaColumns': 720,
            'fEvenlySpaced': 1, 'fTitlePage': 0, 'dmOrientPage': 1}

# sprm -> field; 16-bit operands.
WORDS = {0xB01F: 'xaPage', 0xB020: 'yaPage', 0xB021: 'dxaLeft', 0xB022: 'dxaRight', 0x9023: 'dyaTop',
         0x9024: 'dyaBottom', 0xB017: 'dyaHdrTop', 0xB018: 'dyaHdrBottom', 0x500B: 'ccolM1',
         0x900C: 'dxaColumns'}
BYTES = {0x3005: 'fEvenlySpaced', 0x300A: 'fTitlePage', 0x301D: 'dmOrientPage'}
BORDERS = {0x702B: 't', 0x702C: 'l', 0x702D: 'b', 0x702E: 'r', 0xD234: 't', 0xD235: 'l', 0xD236: 'b',
           0xD237: 'r'}
OPERAND_SIZE = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}


def sepx(word, fc):
    values = dict(DEFAULTS)
    borders = set()
    if fc == 0xFFFFFFFF or fc + 2 > len(word):
        return values, borders
    cb, = struct.unpack_from('<H', word, fc)
    at, end = fc + 2, min(fc + 2 + cb, len(word))
    while at + 2 <= end:
        sprm, = struct.unpack_from('<H', word, at)
        at += 2
        spra = sprm >> 13
        if spra == 6:
            if at >= end:
                break
            size = word[at]
            at += 1
        else:
            size = OPERAND_SIZE[spra]
        if at + size > end:
            break
        if sprm in WORDS:
            value, = struct.unpack_from('<H', word, at)
            if sprm in (0x9023, 0x9024):
                value = abs(struct.unpack_from('<h', word, at)[0])
            values[WORDS[sprm]] = value
        elif sprm in BYTES:
            values[BYTES[sprm]] = word[at]
        elif sprm in BORDERS:
            borders.add(BORDERS[sprm])
        at += size
    return values, borders


def dump(path):
    print('file', path.rsplit('/', 1)[-1])
    try:
        ole = olefile.OleFileIO(path)
        word = ole.openstream('WordDocument').read()
        flags, = struct.unpack_from('<H', word, 0x0A)
        table = ole.openstream('1Table' if flags & 0x0200 else '0Table').read()
        fc, lcb = struct.unpack_from('<II', word, 0xCA)
    except (OSError, struct.error):
        print('unreadable')
        return
    if lcb < 4 or fc + lcb > len(table):
        return
    count = (lcb - 4) // 16
    cps = struct.unpack_from('<%dI' % (count + 1), table, fc)
    for k in range(count):
        fc_sepx, = struct.unpack_from('<I', table, fc + (count + 1) * 4 + k * 12 + 2)
        values, borders = sepx(word, fc_sepx)
        fields = ['cp=%d' % cps[k]] + ['%s=%d' % (key, values[key]) for key in DEFAULTS]
        fields.append('borders=' + ''.join(side for side in 'tlbr' if side in borders))
        print(' '.join(fields))


if __name__ == '__main__':
    for name in sys.argv[1:]:
        dump(name)
