#!/usr/bin/env python3
"""Writes a Word 97 file of about 300 letter pages of text for the DOC reading benchmark.

    make_doc_bench_fixture.py OUT.doc [PAGES]

The file holds one 8-bit piece of text: paragraphs of about 600 characters whose first word is bold, a
centred heading every tenth paragraph, a style sheet with the one style "Normal", one font, the paragraph
and character property pages, one section with one-inch margins and a page border, and a document-settings
block. It is built
with the compound-file writer of make_cfb_fixtures.py and read back with olefile.
"""
import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cfb_fixtures import Node, Writer  # noqa: E402
from make_doc_stylesheet_fixtures import NO_BASE, ffn, std, stshi, sttbf_ffn, upx  # noqa: E402

PAGE = 512
TEXT_START = 0x400
CHARS_PER_PAGE = 3000

WORDS = ('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et '
         'dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea '
         'commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum fugiat nulla pariatur '
         'excepteur sint occaecat cupidatat non proident sunt culpa qui officia deserunt mollit anim id est '
         'laborum').split()


def paragraphs(pages):
    """(text, is_heading, bold_length) per paragraph, each text ending with its paragraph mark."""
    out, total, n = [], 0, 0
    while total < pages * CHARS_PER_PAGE:
        if n % 10 == 0:
            text = 'Chapter %d \u2013 %s %s\r' % (n // 10 + 1, WORDS[n % len(WORDS)].title(),
                                                WORDS[(n * 7) % len(WORDS)])
            out.append((text, True, 0))
        else:
            words, length, k = [], 0, n * 13
            while length < 600:
                word = WORDS[k % len(WORDS)]
                words.append(word)
                length += len(word) + 1
                k += 5
            text = ' '.join(words).capitalize() + '.\r'
            out.append((text, False, len(words[0])))
        total += len(out[-1][0])
        n += 1
    return out


def fkp_pages(runs, record_of, per_page, entry_size, records):
    """Property pages: `runs` are (fc_start, fc_end, key); record_of[key] is the record's word offset in
    the page; `records` places the record bytes. Returns the pages and each page's first fc."""
    pages, firsts = [], []
    for i in range(0, len(runs), per_page):
        chunk = runs[i:i + per_page]
        page = bytearray(PAGE)
        fcs = [r[0] for r in chunk] + [chunk[-1][1]]
        struct.pack_into('<%dI' % len(fcs), page, 0, *fcs)
        at = len(fcs) * 4
        for j, (_, _, key) in enumerate(chunk):
            page[at + j * entry_size] = record_of[key]
        for offset, data in records:
            page[offset:offset + len(data)] = data
        page[PAGE - 1] = len(chunk)
        pages.append(bytes(page))
        firsts.append(fcs[0])
    return pages, firsts


def bin_table(firsts, last_fc, first_page):
    count = len(firsts)
    return (struct.pack('<%dI' % (count + 1), *(firsts + [last_fc])) +
            struct.pack('<%dI' % count, *range(first_page, first_page + count)))


def build(pages):
    paras = paragraphs(pages)
    text = ''.join(p[0] for p in paras).encode('cp1252')
    ccp = len(text)
    papx_runs, chpx_runs, fc = [], [], TEXT_START
    for body, heading, bold in paras:
        end = fc + len(body.encode('cp1252'))
        papx_runs.append((fc, end, 'heading' if heading else 'normal'))
        if bold:
            chpx_runs += [(fc, fc + bold, 'bold'), (fc + bold, end, 'plain')]
        else:
            chpx_runs.append((fc, end, 'plain'))
        fc = end
    # Paragraph records: "normal" is istd 0 alone (cb 0, cb' 1); "heading" adds sprmPJc80 centred (cb 3).
    papx_records = [(480, b'\x00\x01\x00\x00'), (490, b'\x03\x00\x00\x03\x24\x01')]
    papx_pages, papx_firsts = fkp_pages(papx_runs, {'normal': 240, 'heading': 245}, 28, 13, papx_records)
    # Character records: "plain" has none (offset 0); "bold" is sprmCFBold 1.
    chpx_pages, chpx_firsts = fkp_pages(chpx_runs, {'plain': 0, 'bold': 250}, 99, 1, [(500, b'\x03\x35\x08\x01')])

    first_fkp = (TEXT_START + ccp + PAGE - 1) // PAGE
    word = bytearray(first_fkp * PAGE)
    word[TEXT_START:TEXT_START + ccp] = text
    word += b''.join(papx_pages) + b''.join(chpx_pages)
    fc_sepx = len(word)
    sprms = struct.pack('<HhHhHHHH', 0x9023, 1440, 0x9024, 1440, 0xB021, 1440, 0xB022, 1440)
    for sprm in (0xD234, 0xD235, 0xD236, 0xD237):  # a half-point black box around the pages
        sprms += struct.pack('<HB', sprm, 8) + bytes([0, 0, 0, 0, 4, 1, 24, 0])
    word += struct.pack('<H', len(sprms)) + sprms

    sheet = stshi(18, 1, 10) + std(10, 1, NO_BASE, 0, 'Normal', upx(b'', istd=0) + upx(b''))
    fonts = sttbf_ffn([ffn('Times New Roman')])
    dop = bytes(84)
    pieces = struct.pack('<II', 0, ccp) + struct.pack('<HIH', 0, (TEXT_START * 2) | 0x40000000, 0)
    clx = b'\x02' + struct.pack('<I', len(pieces)) + pieces
    papx_bins = bin_table(papx_firsts, fc, first_fkp)
    chpx_bins = bin_table(chpx_firsts, fc, first_fkp + len(papx_pages))
    sed = struct.pack('<II', 0, ccp) + struct.pack('<HIHI', 0, fc_sepx, 0, 0xFFFFFFFF)
    table = bytearray()
    places = {}
    for name, data in [('Stshf', sheet), ('SttbfFfn', fonts), ('Dop', dop), ('Clx', clx),
                       ('PlcfBtePapx', papx_bins), ('PlcfBteChpx', chpx_bins), ('PlcfSed', sed)]:
        places[name] = (len(table), len(data))
        table += data + bytes(len(data) % 2)

    fib = bytearray(TEXT_START)
    struct.pack_into('<HHHHHHH', fib, 0, 0xA5EC, 0xC1, 0, 0x0409, 0, 0x1200, 0xBF)
    struct.pack_into('<II', fib, 0x18, TEXT_START, TEXT_START + ccp)
    struct.pack_into('<H', fib, 0x20, 14)
    struct.pack_into('<H', fib, 0x3E, 22)
    struct.pack_into('<I', fib, 0x40, len(word))
    struct.pack_into('<I', fib, 0x4C, ccp)
    struct.pack_into('<H', fib, 0x98, 0x5D)
    offsets = {'Stshf': 0xA2, 'PlcfSed': 0xCA, 'PlcfBteChpx': 0xFA, 'PlcfBtePapx': 0x102, 'SttbfFfn': 0x112,
               'Dop': 0x192, 'Clx': 0x1A2}
    for name, (at, length) in places.items():
        struct.pack_into('<II', fib, offsets[name], at, length)
    struct.pack_into('<II', fib, 0x9A, *places['Stshf'])
    word[0:TEXT_START] = fib
    return Writer([Node('WordDocument', bytes(word)), Node('1Table', bytes(table))]).build(), text


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    data, text = build(int(argv[2]) if len(argv) == 3 else 300)
    with open(argv[1], 'wb') as f:
        f.write(data)
    ole = olefile.OleFileIO(argv[1])
    word = ole.openstream('WordDocument').read()
    assert word[TEXT_START:TEXT_START + len(text)] == text
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
