#!/usr/bin/python3
"""Writes the fixtures of tests/data/word/mends: DOCX files with python-docx, Word 97-2003 files from scratch
(committed; the RTF cases of the same faults are strings in their tests):

  huge_margins.docx   a left margin of 2147483647 twips and a page 2147483647 twips high, three paragraphs
  sectpr_only.docx    a body holding only its section, whose footer reads "Page {PAGE} of {NUMPAGES}"
  ruby.docx           a paragraph with a phonetic guide run (base "KANJI", guide "kana") between two plain runs
  indent_tabs.docx    paragraphs with a left indent of 300 twips, a tab in each, default tab stops every 720 twips
  right_to_left.docx  right-to-left (w:bidi) paragraphs in Arabic, Persian (justified, several lines) and Hebrew,
                      one with Latin words and digits inside, then a left-to-right paragraph with an Arabic word
  damaged_parts.docx  three body paragraphs (one a numbered list item) whose optional parts cannot be read: the
                      theme's compressed bytes are damaged, settings, font table, numbering and an added
                      comments part are cut off mid-element
  cell_paragraphs.doc a 2x2 table between two paragraphs; its first cell holds "Parameters" and "Conditions",
                      two paragraphs under one property run, its third "First" and "Second" with a run each
  tab_stops.doc       "Chapter 3<tab>12" to a right stop at 9000 twips with dot leaders, "Left<tab>Middle<tab>
                      Right" to a centre stop at 4500 and a right one at 9000, "Total<tab>1234.56" to a decimal
                      stop at 6000 with hyphen leaders
  zero_width_cells.doc a boxed title: a one-cell table whose cell boundaries stand at one place (width 0), its
                      text long enough for several lines; then a two-cell row that stores no boundaries at all
  grouped_text_boxes.doc a group of two text boxes side by side (Japanese left, English right) anchored in
                      the second of three paragraphs; the boxes set no property but their text
  canvas_text_boxes.doc a drawing canvas holding two text boxes (Japanese left, English right) over its
                      background, a picture frame without a picture; the text-box story table begins with
                      two freed entries that still carry the boxes' shape ids, the boxes' stories are
                      entries 3 and 4 (text ids 0x30000 and 0x40000), and a last entry closes the story
  shape_field_canvas.doc the canvas of canvas_text_boxes.doc between two paragraphs, anchored in the result of
                      a SHAPE field as Word stores a canvas: the field's beginning, its instruction, the
                      separator, the anchor, a picture character without a picture and the field's end
  right_to_left_jc80.doc three Hebrew right-to-left paragraphs (sprmPFBiDi) aligned by sprmPJc80 alone, the
                      side of the page: right, left, centred; their words runs of their own (sprmCFBiDi, 12
                      points) with plain blanks between; then a left-to-right paragraph set right
  tab_stops.rtf       the lines of tab_stops.doc in RTF, under a header whose right stop at 9000 twips ends
                      "Page 1"
  tracked_deletions.doc paragraphs with changes tracked (sprmCFRMarkDel): "When" with "ile" deleted inside the
                      word, a paragraph deleted whole with its mark, "First half " whose mark alone is deleted
                      before "second half.", then "End"
  toggle_styles.doc   on/off operands of value 0x81 against paragraph styles with a base ("Hidden Text" hides by
                      0x81 against "Normal", "Plain Subheading" is not bold by 0x81 against its bold base) and a
                      character style ("Emphasis", bold): text shown against its hidden style, text hidden by
                      it, text not bold, emphasis undone by the run, text deleted though shown against its style
  marks_before_tables.doc a paragraph whose mark alone is hidden before a one-cell table, one whose mark alone
                      is deleted before another; then "After"
  percent_table.doc   between "Before" and "After", a row of cells "One", "Two", "Three" whose boundaries give
                      widths of 4000, 4000 and 3000 twips (wider than the 9360-twip text column), in a table of
                      full width (sprmTTableWidth: 5000 fiftieths of a percent)
  header_shapes.doc   three pages whose odd header anchors a group of a red 8x4 PNG (1 x 1 inch) and a text box
                      "Logo box" (1.8 x 1 inch) 1.5 inches from the page's left edge, and whose odd footer
                      anchors a text box "Footer box" (2 x 0.5 inch) 2 inches from the margin; the boxes' texts
                      are in the header text-box story
  page_numbers.docx   front matter of three pages numbered in lower-case Roman numerals from i (w:pgNumType), then a
                      section restarting at 5 in decimal; the footer, repeated by the second section, reads
                      "Page {PAGE} / {PAGE \* ALPHABETIC}"
  page_numbers.rtf    the same in RTF (\pgnlcrm, \pgnrestart\pgnstarts5\pgndec); the second section's "\sectd"
                      states no footer
  localized_fields.doc three pages (page breaks) whose footer reads "Page {PAGE} of {NBPAGES}": the page count's
                      instruction in French, its kind only in the header story's field table (type 26), its
                      stored result "1"
  right_to_left.doc   two Hebrew paragraphs made right-to-left by sprmPFBiDi (the second also with sprmPJc80
                      right and sprmPJc start, as Word stores them), their characters sprmCFBiDi at a complex-
                      script size of 14 points (ordinary size 8), then a left-to-right paragraph at 12 points
                      (complex-script size 20)
  optional_hyphens.docx / .rtf / .doc
                      one paragraph of long compound words with optional hyphens (w:softHyphen, \-, 0x1F) and a
                      non-breaking hyphen (w:noBreakHyphen, \_, 0x1E) in "e-mail", Times New Roman 12 pt
  shading.docx / .rtf / .doc
                      paragraph and run shading, text of the automatic colour, 12 pt: "Dark paragraph" and
                      "Joined paragraph" on navy paragraph shading (1F3864; the first 12 pt of spacing after,
                      the DOC giving both shading forms, its second the 2-byte form alone), "Light run" on
                      yellow run shading then "dark run" on black, "Grey paragraph" on 25 percent black over
                      white; the DOCX gives the second paragraph's shading through its paragraph style

Usage: make_word_mend_fixtures.py [OUTPUT_DIR]
"""
import io
import os
import struct
import sys
import zipfile
import zlib

from docx import Document
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cfb_fixtures import Node, Writer  # noqa: E402
from make_doc_stylesheet_fixtures import NO_BASE, ffn, std, stshi, sttbf_ffn, upx  # noqa: E402


def element(tag, children=(), **attrs):
    e = OxmlElement(tag)
    for name, value in attrs.items():
        e.set(qn(name.replace("_", ":", 1)), value)
    for child in children:
        e.append(child)
    return e


def text_run(text):
    t = element("w:t")
    t.text = text
    t.set(qn("xml:space"), "preserve")
    return element("w:r", [t])


def field(instruction, shown):
    instr = element("w:instrText")
    instr.text = instruction
    instr.set(qn("xml:space"), "preserve")
    return [element("w:r", [element("w:fldChar", w_fldCharType="begin")]), element("w:r", [instr]),
            element("w:r", [element("w:fldChar", w_fldCharType="separate")]), text_run(shown),
            element("w:r", [element("w:fldChar", w_fldCharType="end")])]


def body(doc):
    return doc.element.body


def section_properties(doc):
    return body(doc).find(qn("w:sectPr"))


def huge_margins(path):
    doc = Document()
    for i in range(3):
        doc.add_paragraph(f"Paragraph {i + 1} of a page whose margins do not fit it.")
    sect = section_properties(doc)
    sect.find(qn("w:pgMar")).set(qn("w:left"), "2147483647")
    sect.find(qn("w:pgSz")).set(qn("w:h"), "2147483647")
    doc.save(path)


def sectpr_only(path):
    doc = Document()
    footer = doc.sections[0].footer
    p = footer.paragraphs[0]
    p._p.append(text_run("Page "))
    for r in field(" PAGE ", "9"):
        p._p.append(r)
    p._p.append(text_run(" of "))
    for r in field(" NUMPAGES ", "9"):
        p._p.append(r)
    for child in list(body(doc)):
        if child.tag != qn("w:sectPr"):
            body(doc).remove(child)
    doc.save(path)


def page_numbers(path):
    """Two sections: three pages numbered i, ii, iii, then two numbered 5 and 6; one footer for both."""
    doc = Document()
    for i in range(3):
        if i:
            doc.add_page_break()
        doc.add_paragraph(f"Front matter {i + 1}")
    doc.add_section()
    doc.add_paragraph("Body 1")
    doc.add_page_break()
    doc.add_paragraph("Body 2")
    first, second = doc.sections
    p = first.footer.paragraphs[0]
    p._p.append(text_run("Page "))
    for r in field(" PAGE ", "1"):
        p._p.append(r)
    p._p.append(text_run(" / "))
    for r in field(" PAGE \\* ALPHABETIC ", "A"):
        p._p.append(r)
    # Before w:cols, where the schema puts it.
    for sect, numbering in ((first, element("w:pgNumType", w_fmt="lowerRoman", w_start="1")),
                            (second, element("w:pgNumType", w_start="5"))):
        sect._sectPr.find(qn("w:cols")).addprevious(numbering)
    doc.save(path)


def page_numbers_rtf(path):
    """page_numbers.docx in RTF, each section starting with "\\sectd"."""
    page = '{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}'
    letter = '{\\field{\\*\\fldinst PAGE \\\\* ALPHABETIC}{\\fldrslt A}}'
    with open(path, 'w', newline='\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840'
                '\\margl1440\\margr1440\\margt1440\\margb1440\n'
                '\\sectd\\pgnrestart\\pgnstarts1\\pgnlcrm\n'
                '{\\footer\\pard Page ' + page + ' / ' + letter + '\\par}\n'
                '\\pard Front matter 1\\par\\page Front matter 2\\par\\page Front matter 3\\par\n'
                '\\sect\\sectd\\pgnrestart\\pgnstarts5\\pgndec\n'
                '\\pard Body 1\\par\\page Body 2\\par\n}\n')


def ruby(path):
    doc = Document()
    p = doc.add_paragraph()
    p._p.append(text_run("Before "))
    guide = element("w:rt", [text_run("kana")])
    base = element("w:rubyBase", [text_run("KANJI")])
    ruby_pr = element("w:rubyPr", [element("w:rubyAlign", w_val="distributeSpace"),
                                   element("w:hps", w_val="12"), element("w:hpsRaise", w_val="22"),
                                   element("w:hpsBaseText", w_val="24"), element("w:lid", w_val="ja-JP")])
    p._p.append(element("w:r", [element("w:ruby", [ruby_pr, guide, base])]))
    p._p.append(text_run(" after"))
    doc.save(path)


def indent_tabs(path):
    doc = Document()
    settings = doc.settings.element
    for old in settings.findall(qn("w:defaultTabStop")):
        settings.remove(old)
    settings.insert(0, element("w:defaultTabStop", w_val="720"))
    for text in ("A\tB", "AAAAAAAAAA\tB"):
        p = doc.add_paragraph()
        p.paragraph_format.left_indent = Pt(15)  # 300 twips
        r = p.add_run(text)
        r.font.name = "Liberation Sans"
    doc.save(path)


def right_to_left(path):
    doc = Document()

    def paragraph(text, bidi=True, justify=False):
        p = doc.add_paragraph()
        ppr = p._p.get_or_add_pPr()
        if bidi:
            ppr.append(element("w:bidi"))
        if justify:
            ppr.append(element("w:jc", w_val="both"))
        r = p.add_run(text)
        r.font.name = "Times New Roman"
        r.font.size = Pt(14)
        r._r.get_or_add_rPr().append(element("w:rtl")) if bidi else None

    paragraph("\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645")
    paragraph(" ".join(["\u0627\u06cc\u0646 \u06cc\u06a9 \u0645\u062a\u0646 \u0641\u0627\u0631\u0633\u06cc \u0627\u0633\u062a"] * 8),
              justify=True)
    paragraph("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd")
    paragraph("\u0627\u0644\u0635\u0641\u062d\u0629 Word 2007 \u0645\u0646 123")
    paragraph("Left to right with \u0633\u0644\u0627\u0645 inside.", bidi=False)
    doc.save(path)


def damaged_parts(path):
    doc = Document()
    doc.add_paragraph("The body opens although its optional parts are damaged.")
    doc.add_paragraph("A list item keeps its text.", style="List Number")
    doc.add_paragraph("The last paragraph.")
    plain = io.BytesIO()
    doc.save(plain)
    comments_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments"
    cut = ("word/settings.xml", "word/fontTable.xml", "word/numbering.xml")
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename in cut:
                data = data[:len(data) // 2]
            elif info.filename == "word/_rels/document.xml.rels":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdC" Type="' +
                                    comments_type.encode() + b'" Target="comments.xml"/></Relationships>')
            elif info.filename == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/word/comments.xml" ContentType="'
                                    b'application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"'
                                    b'/></Types>')
            dst.writestr(info.filename, data)
        dst.writestr("word/comments.xml", b'<?xml version="1.0"?><w:comments xmlns:w="http://schemas.'
                                          b'openxmlformats.org/wordprocessingml/2006/main"><w:comment w:id="0"><w:p>')
    # Damages the theme's deflated bytes in place: its entry no longer inflates to what its CRC says.
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(io.BytesIO(bytes(data))) as z:
        info = z.getinfo("word/theme/theme1.xml")
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    for i in range(start + 40, start + 80):
        data[i] ^= 0x5A
    with open(path, "wb") as f:
        f.write(data)


# Word 97-2003 files written from scratch: one 16-bit piece of text, a paragraph property page per 30
# paragraphs with each paragraph's modifiers, plain characters, the style "Normal" and Times New Roman.
DOC_PAGE = 512
DOC_TEXT_START = 0x400
SPRM_IN_TABLE = struct.pack('<HB', 0x2416, 1)
SPRM_ROW_END = struct.pack('<HB', 0x2417, 1)


def sprm_def_table(widths):
    """sprmTDefTable with the cell boundaries of cells of the given widths (twips) and no cell descriptions."""
    bounds = [0]
    for w in widths:
        bounds.append(bounds[-1] + w)
    body = bytes([len(widths)]) + struct.pack('<%dh' % len(bounds), *bounds)
    return struct.pack('<HH', 0xD608, len(body) + 1) + body


def papx_record(sprms, istd=0):
    """A PapxInFkp: the style and the modifiers, sized in words."""
    payload = struct.pack('<H', istd) + sprms
    if len(payload) % 2:
        return bytes([(len(payload) + 1) // 2]) + payload
    return bytes([0, len(payload) // 2]) + payload


def papx_pages(runs):
    """Property pages of (fc_start, fc_end, sprms, istd) runs; returns the pages and each page's first fc."""
    pages, firsts = [], []
    for i in range(0, len(runs), 30):
        chunk = runs[i:i + 30]
        page = bytearray(DOC_PAGE)
        fcs = [r[0] for r in chunk] + [chunk[-1][1]]
        struct.pack_into('<%dI' % len(fcs), page, 0, *fcs)
        at = DOC_PAGE - 1
        for j, (_, _, sprms, istd) in enumerate(chunk):
            record = papx_record(sprms, istd)
            at = (at - len(record)) & ~1
            page[at:at + len(record)] = record
            page[len(fcs) * 4 + j * 13] = at // 2
        assert at >= len(fcs) * 4 + len(chunk) * 13, 'paragraph modifiers overflow their page'
        page[DOC_PAGE - 1] = len(chunk)
        pages.append(bytes(page))
        firsts.append(fcs[0])
    return pages, firsts


def plcf_hdd(header, footer):
    """The header story's boundaries: six empty separator stories, then the section's even header (empty),
    odd header, even footer (empty), odd footer, first-page header and footer (empty), and the story's end."""
    h1 = sum(len(p[0]) for p in header)
    h2 = h1 + sum(len(p[0]) for p in footer)
    return struct.pack('<13I', *([0] * 6 + [0, 0, h1, h1, h2, h2, h2]))


def doc_file(path, paragraphs, font='Times New Roman', text_boxes=(), drawing=None, styles=(), headers=None,
             header_text_boxes=(), header_drawing=None, pictures=b'', header_fields=b''):
    """paragraphs: (text ending with its mark, sprms[, character runs[, style]]); one property run each,
    unless `text` holds several marks (the run then covers them all, as some writers store cells).
    text_boxes: paragraphs of the text-box story, which follows the main text; drawing: (shape anchors,
    text-box story table, Office Art data) for the table stream; styles: slots after "Normal" (istd 1 on).
    headers: (odd header, odd footer) paragraphs of the one section, each ending with the mark that closes
    it; header_text_boxes: paragraphs of the header text-box story; header_drawing: (the header story's
    shape anchors, the header text-box story table). pictures: picture records for the WordDocument stream,
    after the text and its properties; `drawing` is then a function of their offset. header_fields: the
    header story's field table."""
    ccp = sum(len(p[0]) for p in paragraphs)
    header, footer = headers or ((), ())
    ccp_hdd = sum(len(p[0]) for p in list(header) + list(footer))
    ccp_txbx = sum(len(p[0]) for p in text_boxes)
    ccp_hdr_txbx = sum(len(p[0]) for p in header_text_boxes)
    # Stories after the main text end with one more paragraph mark.
    later = list(header) + list(footer) + list(text_boxes) + list(header_text_boxes)
    paragraphs = list(paragraphs) + later + ([('\r', b'')] if later else [])
    text = ''.join(p[0] for p in paragraphs)
    data = text.encode('utf-16-le')
    runs, fc = [], DOC_TEXT_START
    for body, sprms, *rest in paragraphs:
        end = fc + 2 * len(body)
        runs.append((fc, end, sprms, rest[1] if len(rest) > 1 else 0))
        fc = end
    pages, firsts = papx_pages(runs)
    first_fkp = (DOC_TEXT_START + len(data) + DOC_PAGE - 1) // DOC_PAGE
    word = bytearray(first_fkp * DOC_PAGE)
    word[DOC_TEXT_START:DOC_TEXT_START + len(data)] = data
    # One character run per paragraph with the paragraph's character modifiers when it gives them, or the
    # runs it lists as (characters, modifiers), the last one taking the rest of the paragraph.
    characters = []
    for (start, end, _, _), paragraph in zip(runs, paragraphs):
        given = paragraph[2] if len(paragraph) > 2 else b''
        if isinstance(given, list):
            for count, sprms in given[:-1]:
                characters.append((start, sprms))
                start += 2 * count
            given = given[-1][1]
        characters.append((start, given))
    chpx = bytearray(DOC_PAGE)
    fcs = [c[0] for c in characters] + [fc]
    struct.pack_into('<%dI' % len(fcs), chpx, 0, *fcs)
    at = DOC_PAGE - 1
    for i, (_, sprms) in enumerate(characters):
        if sprms:
            record = bytes([len(sprms)]) + sprms
            at = (at - len(record)) & ~1
            chpx[at:at + len(record)] = record
            chpx[len(fcs) * 4 + i] = at // 2
    chpx[DOC_PAGE - 1] = len(characters)
    word += b''.join(pages) + bytes(chpx)
    fc_sepx = len(word)
    sprms = struct.pack('<HhHhHHHH', 0x9023, 1440, 0x9024, 1440, 0xB021, 1440, 0xB022, 1440)
    word += struct.pack('<H', len(sprms)) + sprms
    if pictures:
        drawing = drawing(len(word))
        word += pictures

    def bins(first_list, first_page):
        return (struct.pack('<%dI' % (len(first_list) + 1), *(first_list + [fc])) +
                struct.pack('<%dI' % len(first_list), *range(first_page, first_page + len(first_list))))

    sheet = stshi(18, 1 + len(styles), 10) + std(10, 1, NO_BASE, 0, 'Normal', upx(b'', istd=0) + upx(b''))
    sheet += b''.join(styles)
    pieces = struct.pack('<II', 0, len(text)) + struct.pack('<HIH', 0, DOC_TEXT_START, 0)
    places, table = {}, bytearray()
    for name, blob in [('Stshf', sheet), ('SttbfFfn', sttbf_ffn([ffn(font)])), ('Dop', bytes(84)),
                       ('Clx', b'\x02' + struct.pack('<I', len(pieces)) + pieces),
                       ('PlcfBtePapx', bins(firsts, first_fkp)), ('PlcfBteChpx', bins([DOC_TEXT_START], first_fkp + len(pages))),
                       ('PlcfSed', struct.pack('<II', 0, ccp) + struct.pack('<HIHI', 0, fc_sepx, 0, 0xFFFFFFFF))] + (
                          list(zip(('PlcSpaMom', 'PlcftxbxTxt', 'DggInfo'), drawing)) if drawing else []) + (
                          list(zip(('PlcSpaHdr', 'PlcfHdrtxbxTxt'), header_drawing)) if header_drawing else []) + (
                          [('PlcfHdd', plcf_hdd(header, footer))] if headers else []) + (
                          [('PlcfFldHdr', header_fields)] if header_fields else []):
        places[name] = (len(table), len(blob))
        table += blob + bytes(len(blob) % 2)
    fib = bytearray(DOC_TEXT_START)
    struct.pack_into('<HHHHHHH', fib, 0, 0xA5EC, 0xC1, 0, 0x0409, 0, 0x1200, 0xBF)
    struct.pack_into('<II', fib, 0x18, DOC_TEXT_START, fc)
    struct.pack_into('<H', fib, 0x20, 14)
    struct.pack_into('<H', fib, 0x3E, 22)
    struct.pack_into('<I', fib, 0x40, len(word))
    struct.pack_into('<I', fib, 0x4C, ccp)
    struct.pack_into('<I', fib, 0x54, ccp_hdd)
    struct.pack_into('<I', fib, 0x64, ccp_txbx)
    struct.pack_into('<I', fib, 0x68, ccp_hdr_txbx)
    struct.pack_into('<H', fib, 0x98, 0x5D)
    offsets = {'Stshf': 0xA2, 'PlcfSed': 0xCA, 'PlcfBteChpx': 0xFA, 'PlcfBtePapx': 0x102, 'SttbfFfn': 0x112,
               'Dop': 0x192, 'Clx': 0x1A2, 'PlcSpaMom': 0x1DA, 'DggInfo': 0x22A, 'PlcftxbxTxt': 0x25A,
               'PlcfHdd': 0xF2, 'PlcSpaHdr': 0x1E2, 'PlcfHdrtxbxTxt': 0x26A, 'PlcfFldHdr': 0x122}
    for name, (at, length) in places.items():
        struct.pack_into('<II', fib, offsets[name], at, length)
    struct.pack_into('<II', fib, 0x9A, *places['Stshf'])
    word[0:DOC_TEXT_START] = fib
    with open(path, 'wb') as f:
        f.write(Writer([Node('WordDocument', bytes(word)), Node('1Table', bytes(table))]).build())


def cell_paragraphs(path):
    """A 2x2 table whose first cell holds two paragraphs under one property run, as some writers store them;
    the second row's first cell holds two paragraphs with a run each."""
    cell = SPRM_IN_TABLE
    row_end = SPRM_IN_TABLE + SPRM_ROW_END + sprm_def_table([3000, 3000])
    doc_file(path, [
        ('Before the table\r', b''),
        ('Parameters\rConditions\x07', cell), ('Value\x07', cell), ('\x07', row_end),
        ('First\r', cell), ('Second\x07', cell), ('Other\x07', cell), ('\x07', row_end),
        ('After the table\r', b''),
    ])


def zero_width_cells(path):
    """A table cell of width 0 and a row without cell boundaries: each must still hold its text in lines."""
    cell = SPRM_IN_TABLE
    title = ('A boxed title page whose only table cell was stored without a width, so that its text has to '
             'take the width of the column it stands in')
    doc_file(path, [
        ('Before the box\r', b''),
        (title + '\x07', cell), ('\x07', SPRM_IN_TABLE + SPRM_ROW_END + sprm_def_table([0])),
        ('Between\r', b''),
        ('Left cell text\x07', cell), ('Right cell text\x07', cell), ('\x07', SPRM_IN_TABLE + SPRM_ROW_END),
        ('After the box\r', b''),
    ])


def percent_table(path):
    """A table of full width whose cell boundaries sum wider than the text column."""
    cell = SPRM_IN_TABLE
    table_width = struct.pack('<HBH', 0xF614, 2, 5000)
    doc_file(path, [
        ('Before\r', b''),
        ('One\x07', cell), ('Two\x07', cell), ('Three\x07', cell),
        ('\x07', SPRM_IN_TABLE + SPRM_ROW_END + sprm_def_table([4000, 4000, 3000]) + table_width),
        ('After\r', b''),
    ])


def art_record(kind, body, instance=0, container=False):
    return struct.pack('<HHI', instance << 4 | (0xF if container else 0), kind, len(body)) + body


def art_shape(spid, flags, records=b''):
    return art_record(0xF004, art_record(0xF00A, struct.pack('<II', spid, flags)) + records, container=True)


def art_rect(kind, left, top, right, bottom):
    return art_record(kind, struct.pack('<4i', left, top, right, bottom))


def one_drawing(group, dgg, dg):
    """Office Art data holding one drawing whose patriarch holds `group`: dgg gives the drawing group's
    (last shape id + 1, id clusters, shapes saved, drawings saved), dg the drawing's (shapes, last shape id)."""
    patriarch = art_shape(1024, 0x005, art_rect(0xF009, 0, 0, 0, 0)) + art_record(0xF003, group, container=True)
    drawing = art_record(0xF008, struct.pack('<II', *dg), instance=1) + art_record(0xF003, patriarch, container=True)
    return art_record(0xF000, art_record(0xF006, struct.pack('<4I', *dgg)), container=True) + b'\x00' + \
        art_record(0xF002, drawing, container=True)


def floating_anchor(cp, spid, width, height):
    """The shape anchor table of one shape at `cp`: width x height twips from the margins, in front of the text."""
    return struct.pack('<II', cp, cp + 1) + struct.pack('<I4iHi', spid, 0, 0, width, height, 3 << 5, 0)


def grouped_text_boxes(path):
    """A group of two text boxes side by side, Japanese left and English right, anchored in the second
    paragraph; the boxes set no property but their text (lTxid), as Word stores default boxes."""
    text_id = art_record(0xF00B, struct.pack('<HI', 128, 0x00010000), instance=1)
    group = art_shape(2048, 0x201, art_rect(0xF009, 0, 0, 1000, 500))
    group += art_shape(2049, 0xA00, text_id + art_rect(0xF00F, 0, 0, 480, 500))
    group += art_shape(2050, 0xA00, text_id + art_rect(0xF00F, 520, 0, 1000, 500))
    art = one_drawing(group, (2051, 3, 4, 1), (4, 2050))
    anchors = floating_anchor(len('Before the boxes\r' 'Boxes: '), 2048, 9000, 2880)
    japanese = '\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\r'
    english = 'English text\r'
    stories = struct.pack('<III', 0, len(japanese), len(japanese) + len(english))
    for lid in (2049, 2050):
        stories += struct.pack('<iiHiiI', 1, 0, 0, 0, lid, 0)
    doc_file(path, [
        ('Before the boxes\r', b''),
        ('Boxes: \x08\r', b'', struct.pack('<HB', 0x0855, 1)),
        ('After the boxes\r', b''),
    ], text_boxes=[(japanese, b''), (english, b'')], drawing=(anchors, stories, art))


def canvas_drawing(anchor_cp):
    """A drawing canvas as Word stores one, anchored at `anchor_cp`: a group whose first member is its
    background, a picture frame (type 75) without a picture, then two text boxes (type 202). The boxes'
    stories are the third and fourth entries of the story table; the first two were freed, still carry the
    boxes' shape ids and are chained on the free list (the next free entry and a count); a last entry closes
    the story. Answers the text-box story's paragraphs and the drawing of doc_file."""
    def shape(spid, kind, flags, records):
        return art_record(0xF004, art_record(0xF00A, struct.pack('<II', spid, flags), instance=kind) + records,
                          container=True)

    def options(*properties):
        return art_record(0xF00B, b''.join(struct.pack('<HI', n, v) for n, v in properties),
                          instance=len(properties))

    group_flags, child_flags = 0xA01, 0xA00  # group / anchored, with a shape type
    canvas = shape(2048, 0, group_flags, art_rect(0xF009, 0, 0, 4800, 1440))
    canvas += shape(2049, 75, child_flags, options((127, 0x00010000), (447, 0x00100000), (511, 0x00080000)) +
                    art_rect(0xF00F, 0, 0, 4800, 1440))
    boxes = ((2050, 0x00030000, (240, 240, 2280, 1200)), (2051, 0x00040000, (2520, 240, 4560, 1200)))
    for spid, txid, rect in boxes:
        canvas += shape(spid, 202, child_flags, options((128, txid), (385, 0xFFFFFF), (448, 0)) +
                        art_rect(0xF00F, *rect))
    art = one_drawing(canvas, (2052, 2, 5, 1), (5, 2051))
    anchors = floating_anchor(anchor_cp, 2048, 7200, 2160)
    japanese = '\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\r'
    english = 'English text\r'
    texts = ['\r', '\r', japanese, english, '\r']
    cps = [0]
    for text in texts:
        cps.append(cps[-1] + len(text))
    stories = struct.pack('<%dI' % len(cps), *cps)
    entries = [(1, 2, 1, 2050), (-1, 1, 1, 2051), (1, 0, 0, 2050), (1, 0, 0, 2051), (1, 0, 0, 0)]
    for first, second, reusable, lid in entries:
        stories += struct.pack('<iiHiiI', first, second, reusable, -1, lid, 0)
    return [(t, b'') for t in texts], (anchors, stories, art)


def canvas_text_boxes(path):
    """The canvas of canvas_drawing anchored in the second of three paragraphs."""
    texts, drawing = canvas_drawing(len('Before the canvas\r' 'Canvas: '))
    doc_file(path, [
        ('Before the canvas\r', b''),
        ('Canvas: \x08\r', b'', struct.pack('<HB', 0x0855, 1)),
        ('After the canvas\r', b''),
    ], text_boxes=texts, drawing=drawing)


def shape_field_canvas(path):
    """The canvas of canvas_drawing anchored in the result of a SHAPE field, as Word stores a canvas: the
    field's beginning, separator, anchor, a picture character without a picture and end are special
    characters, its instruction plain text."""
    special = struct.pack('<HB', 0x0855, 1)
    instruction = ' SHAPE  \\* MERGEFORMAT '
    texts, drawing = canvas_drawing(len('Before the canvas\r' 'Canvas: \x13' + instruction + '\x14'))
    doc_file(path, [
        ('Before the canvas\r', b''),
        ('Canvas: \x13' + instruction + '\x14\x08\x01\x15\r', b'',
         [(len('Canvas: '), b''), (1, special), (len(instruction), b''), (0, special)]),
        ('After the canvas\r', b''),
    ], text_boxes=texts, drawing=drawing)


def png_picture(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    rows = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def header_shapes(path):
    """Three pages (page breaks) under one section whose odd header anchors a group of a red picture and a
    text box ("Logo box") at its first character, and whose odd footer anchors a text box ("Footer box")
    at its first character. The picture is the one entry of the picture store, its data in the WordDocument
    stream; the boxes' texts are the first two ranges of the header text-box story, a last range closes it.
    The shapes lie in the drawing of the headers (label 1), as Word keeps them."""
    blip = art_record(0xF01E, bytes(17) + png_picture(8, 4, (255, 0, 0)), instance=0x6E0)

    def shape(spid, kind, flags, records):
        return art_record(0xF004, art_record(0xF00A, struct.pack('<II', spid, flags), instance=kind) + records,
                          container=True)

    def options(*properties):
        return art_record(0xF00B, b''.join(struct.pack('<HI', n, v) for n, v in properties),
                          instance=len(properties))

    def drawing(blip_offset):
        entry = art_record(0xF007, bytes([6, 6]) + bytes(18) + struct.pack('<III', len(blip), 1, blip_offset) +
                           bytes(4), instance=6)
        group = shape(2049, 0, 0xA01, art_rect(0xF009, 0, 0, 3000, 1000))
        group += shape(2050, 75, 0xA00, options((260, 1)) + art_rect(0xF00F, 0, 0, 1000, 1000))
        group += shape(2051, 202, 0xA00, options((128, 0x00010000), (385, 0xFFFFFF), (448, 0)) +
                       art_rect(0xF00F, 1200, 0, 3000, 1000))
        footer_box = shape(2052, 202, 0xA00, options((128, 0x00020000), (385, 0xFFFFFF), (448, 0)))
        patriarch = shape(2048, 0, 0x005, art_rect(0xF009, 0, 0, 0, 0))
        dg = art_record(0xF008, struct.pack('<II', 4, 2052), instance=2)
        dg += art_record(0xF003, patriarch + art_record(0xF003, group, container=True) + footer_box, container=True)
        dgg = art_record(0xF006, struct.pack('<4I', 2053, 2, 5, 1) + struct.pack('<II', 2, 5))
        store = art_record(0xF001, entry, instance=1, container=True)
        return b'', b'', art_record(0xF000, dgg + store, container=True) + b'\x01' + \
            art_record(0xF002, dg, container=True)

    header = [('\x08Header text\r', b'', [(1, struct.pack('<HB', 0x0855, 1)), (0, b'')]), ('\r', b'')]
    footer = [('\x08Footer text\r', b'', [(1, struct.pack('<HB', 0x0855, 1)), (0, b'')]), ('\r', b'')]
    # In front of the text (wr 3): the group from the page's left edge, 1.5 inches in, and from the
    # paragraph of its anchor; the footer's box 2 inches from the margin, from its paragraph.
    h1 = sum(len(p[0]) for p in header)
    anchors = struct.pack('<III', 0, h1, h1 + sum(len(p[0]) for p in footer))
    anchors += struct.pack('<I4iHi', 2049, 2160, 0, 2160 + 4320, 1440, 1 << 1 | 2 << 3 | 3 << 5, 0)
    anchors += struct.pack('<I4iHi', 2052, 2880, 0, 5760, 720, 0 << 1 | 2 << 3 | 3 << 5, 0)
    texts = ['Logo box\r', 'Footer box\r', '\r']
    cps = [0]
    for text in texts:
        cps.append(cps[-1] + len(text))
    stories = struct.pack('<%dI' % len(cps), *cps)
    for lid in (2051, 2052, 0):
        stories += struct.pack('<iiHiiI', 1, 0, 0, -1, lid, 0)
    doc_file(path, [
        ('First page\r', b''),
        ('\x0cSecond page\r', b''),
        ('\x0cThird page\r', b''),
    ], drawing=drawing, pictures=blip, headers=(header, footer), header_text_boxes=[(t, b'') for t in texts],
        header_drawing=(anchors, stories))


def sprm_tabs(stops):
    """sprmPChgTabsPapx adding (position in twips, alignment, leader) stops: alignment 0 left, 1 centre,
    2 right, 3 decimal; leader 0 none, 1 dots, 2 hyphens, 3 underscore."""
    body = bytes([0, len(stops)]) + b''.join(struct.pack('<h', at) for at, _, _ in stops)
    body += bytes(jc | leader << 3 for _, jc, leader in stops)
    return struct.pack('<HB', 0xC60D, len(body)) + body


def tab_stops(path):
    """A table of contents line with a right stop and dot leaders, a header-like line with a centre and a
    right stop, and a decimal stop."""
    doc_file(path, [
        ('Chapter 3\t12\r', sprm_tabs([(9000, 2, 1)])),
        ('Left\tMiddle\tRight\r', sprm_tabs([(4500, 1, 0), (9000, 2, 0)])),
        ('Total\t1234.56\r', sprm_tabs([(6000, 3, 2)])),
    ])


def tab_stops_rtf(path):
    """The lines of tab_stops.doc with "\\tx" stops, and a header with a centre and a right stop."""
    with open(path, 'w', newline='\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840'
                '\\margl1440\\margr1440\\margt1440\\margb1440\n'
                '{\\header\\pard\\tqc\\tx4500\\tqr\\tx9000 Report\\tab Draft\\tab Page 1\\par}\n'
                '\\pard\\tqr\\tldot\\tx9000 Chapter 3\\tab 12\\par\n'
                '\\pard\\tqc\\tx4500\\tqr\\tx9000 Left\\tab Middle\\tab Right\\par\n'
                '\\pard\\tqdec\\tlhyph\\tx6000 Total\\tab 1234.56\\par\n}\n')


def right_to_left_doc(path):
    """Hebrew paragraphs made right-to-left by sprmPFBiDi: a short one, one whose alignment Word also stores
    as sprmPJc80 right (the visual side) with sprmPJc start, then a left-to-right paragraph."""
    bidi = struct.pack('<HB', 0x2441, 1)
    visual = struct.pack('<HBHB', 0x2403, 2, 0x2461, 0)
    # Right-to-left characters at 14 points in their complex-script size, the ordinary size 8 points.
    complex_script = struct.pack('<HBHHHH', 0x085A, 1, 0x4A43, 16, 0x4A61, 28)
    latin = struct.pack('<HHHH', 0x4A43, 24, 0x4A61, 40)
    doc_file(path, [
        ('\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\r', bidi, complex_script),
        ('\u05d6\u05d4 \u05d8\u05e7\u05e1\u05d8 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea\r', bidi + visual, complex_script),
        ('Left to right\r', b'', latin),
    ])


def right_to_left_jc80_doc(path):
    """Right-to-left paragraphs whose alignment only sprmPJc80 gives, the side of the page, as older writers
    store it: right (the paragraph's start), left (its end) and centred; then a left-to-right paragraph set
    right. The Hebrew words are runs of their own, the blanks between them runs without sprmCFBiDi."""
    bidi = struct.pack('<HB', 0x2441, 1)

    def jc80(value):
        return struct.pack('<HB', 0x2403, value)

    hebrew = struct.pack('<HBHH', 0x085A, 1, 0x4A61, 24)
    words = ['\u05e9\u05dc\u05d5\u05dd', '\u05e2\u05d5\u05dc\u05dd', '\u05d5\u05e2\u05d5\u05d3']
    spaced = []
    for i, word in enumerate(words):
        spaced += [(len(word), hebrew)] + ([(1, b'')] if i + 1 < len(words) else [])
    text = ' '.join(words) + '\r'
    spaced[-1] = (spaced[-1][0], hebrew)
    doc_file(path, [
        (text, jc80(2) + bidi, spaced),
        (text, jc80(0) + bidi, spaced),
        (text, jc80(1) + bidi, spaced),
        ('Left to right set right\r', jc80(2)),
    ])


def tracked_deletions_doc(path):
    """Text deleted with changes tracked: characters inside a word, a whole paragraph with its mark, and a
    paragraph mark alone, which joins its paragraph to the next."""
    deleted = struct.pack('<HB', 0x0800, 1)
    kept = struct.pack('<HB', 0x0800, 0)
    doc_file(path, [
        ('Whenile the framework\r', b'', [(4, b''), (3, deleted), (0, kept)]),
        ('A sentence deleted whole.\r', b'', deleted),
        ('First half \r', b'', [(11, b''), (0, deleted)]),
        ('second half.\r', b''),
        ('End\r', b''),
    ])


def toggle_styles_doc(path):
    """On/off operands taken against styles: 0x81 is the opposite of the style's value, which a style's own
    0x81 takes against its base style's, and a run's character style comes before the run's own modifiers."""
    def toggle(sprm, value):
        return struct.pack('<HB', sprm, value)

    hidden, bold, deleted = 0x083C, 0x0835, 0x0800
    char_style = struct.pack('<HH', 0x4A30, 4)
    styles = [
        std(10, 1, 0, 1, 'Hidden Text', upx(b'', istd=1) + upx(toggle(hidden, 0x81))),
        std(10, 1, 0, 2, 'Strong Heading', upx(b'', istd=2) + upx(toggle(bold, 0x81))),
        std(10, 1, 2, 3, 'Plain Subheading', upx(b'', istd=3) + upx(toggle(bold, 0x81))),
        std(10, 2, NO_BASE, 4, 'Emphasis', upx(toggle(bold, 1))),
    ]
    doc_file(path, [
        ('Shown against its hidden style\r', b'', toggle(hidden, 0x81), 1),
        ('Hidden by its style\r', b'', b'', 1),
        ('Plain\r', b''),
        ('Not bold under a bold base\r', b'', b'', 3),
        ('Emphasis undone\r', b'', char_style + toggle(bold, 0x81)),
        ('Deleted though shown against its style\r', b'', toggle(deleted, 0x81) + toggle(hidden, 0x81), 1),
        ('End\r', b''),
    ], styles=styles)


def marks_before_tables_doc(path):
    """A paragraph whose mark alone is hidden, then a table; a paragraph whose mark alone is deleted, then
    another table: neither runs on into the cell."""
    cell = SPRM_IN_TABLE
    row_end = SPRM_IN_TABLE + SPRM_ROW_END + sprm_def_table([3000])
    doc_file(path, [
        ('Hidden heading\r', b'', [(14, b''), (0, struct.pack('<HB', 0x083C, 1))]),
        ('First cell\x07', cell), ('\x07', row_end),
        ('Deleted paragraph\r', b'', [(17, b''), (0, struct.pack('<HB', 0x0800, 1))]),
        ('Second cell\x07', cell), ('\x07', row_end),
        ('After\r', b''),
    ])


def localized_fields_doc(path):
    """A footer "Page {PAGE} of {NBPAGES}" over three pages; the field table of the header story gives the
    second field type 26 (page count), the first type 33 (page)."""
    special = struct.pack('<HB', 0x0855, 1)
    plain = b''
    footer_text = 'Page \x13 PAGE \x141\x15 of \x13 NBPAGES \x141\x15\r'
    runs = []
    for c in footer_text:
        kind = special if c in '\x13\x14\x15' else plain
        if runs and runs[-1][1] == kind:
            runs[-1] = (runs[-1][0] + 1, kind)
        else:
            runs.append((1, kind))
    footer = [(footer_text, b'', runs), ('\r', b'')]
    # The footer follows the empty odd header (one paragraph mark, see plcf_hdd) in the header story.
    header = [('\r', b'')]
    start = len(header[0][0])
    marks = [(start + i, footer_text[i]) for i in range(len(footer_text)) if footer_text[i] in '\x13\x14\x15']
    types = {'\x13': None, '\x14': 0, '\x15': 0x80}
    begins = iter([33, 26])
    descriptors = b''.join(struct.pack('<BB', ord(c), next(begins) if c == '\x13' else types[c]) for _, c in marks)
    fields = struct.pack('<%dI' % (len(marks) + 1), *([cp for cp, _ in marks] + [start + len(footer_text) + 1]))
    doc_file(path, [
        ('First page\r', b''),
        ('\x0cSecond page\r', b''),
        ('\x0cThird page\r', b''),
    ], headers=(header, footer), header_fields=fields + descriptors)



HYPHENATED_WORDS = ('Ausnahme~genehmigungs~verfahren und Donau~dampf~schiff~fahrts~gesell~schafts~kapitaens~'
                    'muetze per e=mail. ') * 4


def optional_hyphens(path):
    """HYPHENATED_WORDS: "~" an optional hyphen, "=" a non-breaking one."""
    doc = Document()
    p = doc.add_paragraph()
    p.style.font.name = 'Times New Roman'
    p.style.font.size = Pt(12)
    run = element("w:r")
    t = None
    for c in HYPHENATED_WORDS.rstrip():
        if c in '~=':
            run.append(element("w:softHyphen" if c == '~' else "w:noBreakHyphen"))
            t = None
            continue
        if t is None:
            t = element("w:t")
            t.set(qn("xml:space"), "preserve")
            t.text = ''
            run.append(t)
        t.text += c
    p._p.append(run)
    doc.save(path)


def optional_hyphens_rtf(path):
    with open(path, 'w', newline='\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840'
                '\\margl1440\\margr1440\\margt1440\\margb1440\n'
                '\\pard\\f0\\fs24 ' + HYPHENATED_WORDS.rstrip().replace('~', '\\-').replace('=', '\\_') +
                '\\par\n}\n')


def optional_hyphens_doc(path):
    text = HYPHENATED_WORDS.rstrip().replace('~', '\x1f').replace('=', '\x1e') + '\r'
    doc_file(path, [(text, b'', struct.pack('<HH', 0x4A43, 24))])


SHADING_NAVY = (0x1F, 0x38, 0x64)


def shading(path):
    doc = Document()
    doc.styles['Normal'].font.name = 'Times New Roman'
    doc.styles['Normal'].font.size = Pt(12)
    shaded = doc.styles.add_style('Shaded', 1)
    shaded.element.get_or_add_pPr().append(element("w:shd", w_val="clear", w_color="auto", w_fill="1F3864"))

    def paragraph(runs, shd=None, style=None, after=None):
        p = doc.add_paragraph(style=style)
        ppr = p._p.get_or_add_pPr()
        if after is not None:
            ppr.append(element("w:spacing", w_after=str(after)))
        if shd is not None:
            ppr.append(element("w:shd", **shd))
        for text, fill in runs:
            run = text_run(text)
            if fill is not None:
                run.insert(0, element("w:rPr", [element("w:shd", w_val="clear", w_color="auto", w_fill=fill)]))
            p._p.append(run)

    paragraph([("Dark paragraph", None)], {"w_val": "clear", "w_color": "auto", "w_fill": "1F3864"}, after=240)
    paragraph([("Joined paragraph", None)], style='Shaded')
    paragraph([("Light run", "FFFF00"), (" and ", None), ("dark run", "000000")])
    paragraph([("Grey paragraph", None)], {"w_val": "pct25", "w_color": "000000", "w_fill": "FFFFFF"})
    doc.save(path)


def shading_rtf(path):
    with open(path, 'w', newline='\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}'
                '{\\colortbl;\\red31\\green56\\blue100;\\red255\\green255\\blue0;\\red0\\green0\\blue0;'
                '\\red255\\green255\\blue255;}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n'
                '\\pard\\sa240\\cbpat1\\f0\\fs24 Dark paragraph\\par\n'
                '\\pard\\cbpat1 Joined paragraph\\par\n'
                '\\pard {\\chcbpat2 Light run} and {\\chcbpat3 dark run}\\par\n'
                '\\pard\\cfpat3\\cbpat4\\shading2500 Grey paragraph\\par\n}\n')


def shading_doc(path):
    size = struct.pack('<HH', 0x4A43, 24)

    def shd(fore, back, ipat):
        return bytes(fore) + bytes(back) + struct.pack('<H', ipat)

    auto = (0, 0, 0, 0xFF)
    navy80 = struct.pack('<HH', 0x442D, 9 << 5)  # back: index 9, dark blue
    navy = struct.pack('<HB', 0xC64D, 10) + shd(auto, SHADING_NAVY + (0,), 0)
    after = struct.pack('<Hh', 0xA414, 240)
    yellow = struct.pack('<HH', 0x4866, 7 << 5)
    black = struct.pack('<HB', 0xCA71, 10) + shd(auto, (0, 0, 0, 0), 0)
    grey80 = struct.pack('<HH', 0x442D, 1 | (8 << 5) | (5 << 10))  # 25 percent black over white
    doc_file(path, [
        ('Dark paragraph\r', navy80 + navy + after, size),
        ('Joined paragraph\r', navy80, size),
        ('Light run and dark run\r', b'', [(9, size + yellow), (5, size), (9, size + black)]),
        ('Grey paragraph\r', grey80, size),
    ])


def main(out):
    os.makedirs(out, exist_ok=True)
    huge_margins(os.path.join(out, "huge_margins.docx"))
    sectpr_only(os.path.join(out, "sectpr_only.docx"))
    ruby(os.path.join(out, "ruby.docx"))
    indent_tabs(os.path.join(out, "indent_tabs.docx"))
    right_to_left(os.path.join(out, "right_to_left.docx"))
    damaged_parts(os.path.join(out, "damaged_parts.docx"))
    cell_paragraphs(os.path.join(out, "cell_paragraphs.doc"))
    tab_stops(os.path.join(out, "tab_stops.doc"))
    tab_stops_rtf(os.path.join(out, "tab_stops.rtf"))
    zero_width_cells(os.path.join(out, "zero_width_cells.doc"))
    percent_table(os.path.join(out, "percent_table.doc"))
    grouped_text_boxes(os.path.join(out, "grouped_text_boxes.doc"))
    canvas_text_boxes(os.path.join(out, "canvas_text_boxes.doc"))
    shape_field_canvas(os.path.join(out, "shape_field_canvas.doc"))
    right_to_left_jc80_doc(os.path.join(out, "right_to_left_jc80.doc"))
    right_to_left_doc(os.path.join(out, "right_to_left.doc"))
    tracked_deletions_doc(os.path.join(out, "tracked_deletions.doc"))
    toggle_styles_doc(os.path.join(out, "toggle_styles.doc"))
    marks_before_tables_doc(os.path.join(out, "marks_before_tables.doc"))
    header_shapes(os.path.join(out, "header_shapes.doc"))
    page_numbers(os.path.join(out, "page_numbers.docx"))
    page_numbers_rtf(os.path.join(out, "page_numbers.rtf"))
    localized_fields_doc(os.path.join(out, "localized_fields.doc"))
    optional_hyphens(os.path.join(out, "optional_hyphens.docx"))
    optional_hyphens_rtf(os.path.join(out, "optional_hyphens.rtf"))
    optional_hyphens_doc(os.path.join(out, "optional_hyphens.doc"))
    shading(os.path.join(out, "shading.docx"))
    shading_rtf(os.path.join(out, "shading.rtf"))
    shading_doc(os.path.join(out, "shading.doc"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "word", "mends"))
