#!/usr/bin/python3
"""Writes the Word 97-2003 header and footer fixtures of tests/data/readers; the outputs are committed.

header_sections.doc: three sections. The first has a default header "Header one" and a default footer
"Footer one"; the second has no header or footer of its own; the third has a title page with a first-page
header "Third first" only, and enough lines for two pages. The DOCX is written with python3-docx and turned into the Word
97-2003 format by the office suite in headless mode.

header_inherited.doc: header_sections.doc with no header or footer stories of the second section's own (its
six positions moved to where the third section's begin), so that it repeats those of the first.

header_positions_short.doc: header_sections.doc with the header-position table cut to the stories before the
first section and the first section's own (13 positions), so the later sections lie past the positions.

header_positions_damaged.doc: header_sections.doc with a header-position table far longer than the table
stream and the third section's positions far past the header story.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import olefile
from docx import Document
from docx.enum.section import WD_SECTION

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'readers')
# fcPlcfHdd and lcbPlcfHdd in the FIB of a Word 97 or later file.
FC_PLCFHDD = 154 + 11 * 8
LCB_PLCFHDD = FC_PLCFHDD + 4


def build_docx(path):
    doc = Document()
    doc.add_paragraph('Body one')
    doc.add_section(WD_SECTION.NEW_PAGE)
    doc.add_paragraph('Body two')
    doc.add_section(WD_SECTION.NEW_PAGE)
    doc.add_paragraph('Body three')
    for line in range(30):
        doc.add_paragraph(f'Filler {line}')
    doc.add_paragraph('Body three next')
    first, _, third = doc.sections
    first.header.paragraphs[0].text = 'Header one'
    first.footer.paragraphs[0].text = 'Footer one'
    third.different_first_page_header_footer = True
    third.first_page_header.is_linked_to_previous = False
    third.first_page_header.paragraphs[0].text = 'Third first'
    doc.save(path)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        docx = os.path.join(tmp, 'header_sections.docx')
        build_docx(docx)
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/profile', '--headless', '--convert-to',
                        'doc:MS Word 97', '--outdir', tmp, docx], check=True, stdout=subprocess.DEVNULL)
        sections = os.path.join(OUT, 'header_sections.doc')
        shutil.copy(os.path.join(tmp, 'header_sections.doc'), sections)

    inherited = os.path.join(OUT, 'header_inherited.doc')
    shutil.copy(sections, inherited)
    with olefile.OleFileIO(inherited, write_mode=True) as ole:
        word = ole.openstream('WordDocument').read()
        name = '1Table' if struct.unpack_from('<H', word, 10)[0] & 0x200 else '0Table'
        table = bytearray(ole.openstream(name).read())
        fc = struct.unpack_from('<I', word, FC_PLCFHDD)[0]
        third = struct.unpack_from('<I', table, fc + 18 * 4)[0]
        for index in range(12, 18):
            struct.pack_into('<I', table, fc + index * 4, third)
        ole.write_stream(name, bytes(table))

    damaged = os.path.join(OUT, 'header_positions_damaged.doc')
    shutil.copy(sections, damaged)
    with olefile.OleFileIO(damaged, write_mode=True) as ole:
        word = bytearray(ole.openstream('WordDocument').read())
        name = '1Table' if struct.unpack_from('<H', word, 10)[0] & 0x200 else '0Table'
        table = bytearray(ole.openstream(name).read())
        fc = struct.unpack_from('<I', word, FC_PLCFHDD)[0]
        for index in range(18, 26):
            struct.pack_into('<I', table, fc + index * 4, 0xFFFFFF00 + index)
        struct.pack_into('<I', word, LCB_PLCFHDD, 0xFFFFFFFC)
        ole.write_stream(name, bytes(table))
        ole.write_stream('WordDocument', bytes(word))

    short = os.path.join(OUT, 'header_positions_short.doc')
    shutil.copy(sections, short)
    with olefile.OleFileIO(short, write_mode=True) as ole:
        word = bytearray(ole.openstream('WordDocument').read())
        struct.pack_into('<I', word, LCB_PLCFHDD, 13 * 4)
        ole.write_stream('WordDocument', bytes(word))
    return 0


if __name__ == '__main__':
    sys.exit(main())
