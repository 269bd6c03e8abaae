#!/usr/bin/python3
"""Writes the DOCX fixtures of tests/data/word/mends with python-docx (committed; the RTF cases of the same
faults are strings in their tests):

  huge_margins.docx   a left margin of 2147483647 twips and a page 2147483647 twips high, three paragraphs
  sectpr_only.docx    a body holding only its section, whose footer reads "Page {PAGE} of {NUMPAGES}"
  ruby.docx           a paragraph with a phonetic guide run (base "KANJI", guide "kana") between two plain runs
  indent_tabs.docx    paragraphs with a left indent of 300 twips, a tab in each, default tab stops every 720 twips
  right_to_left.docx  right-to-left (w:bidi) paragraphs in Arabic, Persian (justified, several lines) and Hebrew,
                      one with Latin words and digits inside, then a left-to-right paragraph with an Arabic word

Usage: make_word_mend_fixtures.py [OUTPUT_DIR]
"""
import os
import sys

from docx import Document
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt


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


def main(out):
    os.makedirs(out, exist_ok=True)
    huge_margins(os.path.join(out, "huge_margins.docx"))
    sectpr_only(os.path.join(out, "sectpr_only.docx"))
    ruby(os.path.join(out, "ruby.docx"))
    indent_tabs(os.path.join(out, "indent_tabs.docx"))
    right_to_left(os.path.join(out, "right_to_left.docx"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "word", "mends"))
