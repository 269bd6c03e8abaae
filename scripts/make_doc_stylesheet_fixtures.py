#!/usr/bin/env python3
"""Writes the style-sheet and font-table fixtures of the DOC reader's tests into OUTDIR.

    make_doc_stylesheet_fixtures.py OUTDIR

Each fixture is a compound file (written by make_cfb_fixtures.Writer) whose WordDocument stream holds a FIB
pointing at a style sheet and a font table in the 1Table stream. The cases:

word97.doc     10-byte STD base, 18-byte STSHI: base and derived paragraph styles, an empty slot, a
               character style, a table style and a numbering style, slots with bytes past their property
               lists; fonts with an alternate name, a name without its 0 character, an entry without name.
word2000.doc   18-byte STD base, 22-byte STSHI naming the default font (ftcAsci 1, ftcBi 3); cstd larger
               than the slots present, the last slot cut off by the end of the style sheet; a property
               list longer than its slot.
empty.doc      cstd 0; the default font comes from the STSHI's ftcAsci, not its ftcOther.
outside.doc    style sheet and font table placed past the end of the table stream.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cfb_fixtures import Node, Writer, word_document  # noqa: E402

NO_BASE = 4095

# Modifiers: (sprm, operand bytes).
PJC_CENTER = (0x2403, b'\x01')
PDYA_BEFORE_240 = (0xA413, struct.pack('<h', 240))
PDXA_LEFT_720 = (0x840F, struct.pack('<h', 720))
CHPS_24 = (0x4A43, struct.pack('<H', 24))
CF_ITALIC = (0x0836, b'\x01')
CF_BOLD = (0x0835, b'\x01')


def grpprl(*sprms):
    return b''.join(struct.pack('<H', code) + operand for code, operand in sprms)


def ftc(index):
    return (0x4A4F, struct.pack('<H', index))


def upx(data, istd=None):
    body = (struct.pack('<H', istd) if istd is not None else b'') + data
    out = struct.pack('<H', len(body)) + body
    return out + (b'\x00' if len(body) % 2 else b'')


def std(base_size, stk, base, nxt, name, upxs=b'', tail=b'', name_length=None, terminate=True):
    """One slot: cbStd, the fixed part of `base_size` bytes, the name, the UPXs and `tail`."""
    fixed = struct.pack('<HHH', 0x0FFE, stk | (base << 4), (2 if stk == 1 else 1) | (nxt << 4))
    fixed += bytes(base_size - len(fixed))
    text = name.encode('utf-16-le') + (b'\x00\x00' if terminate else b'')
    body = fixed + struct.pack('<H', len(name) if name_length is None else name_length) + text + upxs + tail
    return struct.pack('<H', len(body)) + body


def empty_slot():
    return struct.pack('<H', 0)


def stshi(cb, cstd, base_size, ftc_asci=0, ftc_other=0, ftc_bi=0):
    # cstd, cbSTDBaseInFile, flags, stiMaxWhenSaved .. nVerBuiltInNamesWhenSaved, ftcAsci, ftcFE, ftcOther, ftcBi
    head = struct.pack('<HHH', cstd, base_size, 1) + bytes(6) + struct.pack('<HHHH', ftc_asci, 0, ftc_other, ftc_bi)
    head += bytes(max(0, cb - len(head)))
    return struct.pack('<H', cb) + head[:cb]


def ffn(name, alternate=None, terminate=True):
    names = name.encode('utf-16-le') + (b'\x00\x00' if terminate else b'')
    ixch = 0
    if alternate is not None:
        ixch = len(name) + 1
        names += alternate.encode('utf-16-le') + b'\x00\x00'
    body = struct.pack('<BHBB', 0x26, 400, 0, ixch) + bytes(34) + names
    return struct.pack('<B', len(body)) + body  # cbFfnM1: the entry's size less one


def sttbf_ffn(entries):
    return struct.pack('<HH', len(entries), 0) + b''.join(entries)


def document(table, fc_stsh, lcb_stsh, fc_ffn, lcb_ffn):
    wd = bytearray(word_document(1, 1024))
    struct.pack_into('<II', wd, 0xA2, fc_stsh, lcb_stsh)
    struct.pack_into('<II', wd, 0x112, fc_ffn, lcb_ffn)
    return Writer([Node('WordDocument', bytes(wd)), Node('1Table', table)])


def layout(sheet, fonts, sheet_length=None):
    """Fonts first, then the style sheet, at offsets that are not zero."""
    table = bytes(16) + fonts + bytes(6) + sheet + bytes(10)
    fc_ffn, fc_stsh = 16, 16 + len(fonts) + 6
    return table, fc_stsh, len(sheet) if sheet_length is None else sheet_length, fc_ffn, len(fonts)


FONTS = sttbf_ffn([
    ffn('Times New Roman'),
    ffn('Symbol'),
    ffn('Arial', alternate='Helvetica'),
    ffn('Courier', terminate=False),  # the entry ends without the name's 0 character
    ffn('Wingdings'),
    ffn(''),
    ffn('Tahoma'),
])


def word97():
    slots = [
        std(10, 1, NO_BASE, 0, 'Normal',
            upx(grpprl(PJC_CENTER), istd=0) + upx(grpprl(CHPS_24, ftc(2))), tail=b'\xAB\xCD\xEF\x01'),
        std(10, 1, 0, 0, 'Heading', upx(grpprl(PDYA_BEFORE_240), istd=1) + upx(grpprl(CF_BOLD))),
        empty_slot(),
        std(10, 2, NO_BASE, 3, 'Emphasis', upx(grpprl(CF_ITALIC))),
        std(10, 3, NO_BASE, 4, 'Table Grid', tail=bytes(30)),
        std(10, 4, NO_BASE, 5, 'Outline', upx(grpprl(PDXA_LEFT_720), istd=5)),
        std(10, 2, 3, 6, 'Quote', upx(grpprl(ftc(4))), name_length=2),
    ]
    sheet = stshi(18, len(slots), 10) + b''.join(slots)
    return document(*layout(sheet, FONTS))


def word2000():
    slots = [
        std(18, 1, NO_BASE, 0, 'Normal', upx(b'', istd=0) + upx(grpprl(CHPS_24))),
        std(18, 2, NO_BASE, 1, 'Default Paragraph Font', upx(b'')),
        # The character list claims more bytes than the slot has: the next slot is not read as modifiers.
        std(18, 2, 1, 2, 'Strong', struct.pack('<H', 40) + grpprl(CF_BOLD) + b'\x00'),
        std(18, 1, 0, 3, 'Body', upx(grpprl(PDYA_BEFORE_240), istd=3) + upx(grpprl(CF_ITALIC))),
    ]
    cut = std(18, 1, 0, 4, 'Cut Off', upx(grpprl(PJC_CENTER), istd=4) + upx(b''))
    sheet = stshi(22, 0x7FFF, 18, ftc_asci=1, ftc_bi=3) + b''.join(slots) + cut[:10]
    return document(*layout(sheet, FONTS))


def empty():
    sheet = stshi(22, 0, 18, ftc_asci=6, ftc_other=2)
    return document(*layout(sheet, FONTS))


def outside():
    table, _, _, _, _ = layout(stshi(18, 0, 10), FONTS)
    return document(table, len(table) + 100, 50, len(table) - 4, 200)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    os.makedirs(argv[1], exist_ok=True)
    for name, make in [('word97.doc', word97), ('word2000.doc', word2000), ('empty.doc', empty),
                       ('outside.doc', outside)]:
        with open(os.path.join(argv[1], name), 'wb') as f:
            f.write(make().build())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
