#!/usr/bin/python3
"""Writes the DOCX fixtures of tests/data/word/mends with python-docx (committed; the RTF cases of the same
faults are strings in their tests):

  huge_margins.docx   a left margin of 2147483647 twips and a page 2147483647 twips high, three paragraphs
  sectpr_only.docx    a body holding only its section, whose footer reads "Page {PAGE} of {NUMPAGES}"
  ruby.docx           a paragraph with a phonetic guide run (base "KANJI", guide "kana") between two plain runs
  indent_tabs.docx    paragraphs with a left indent of 300 twips, a tab in each, default tab stops every 720 twips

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


def main(out):
    os.makedirs(out, exist_ok=True)
    huge_margins(os.path.join(out, "huge_margins.docx"))
    sectpr_only(os.path.join(out, "sectpr_only.docx"))
    ruby(os.path.join(out, "ruby.docx"))
    indent_tabs(os.path.join(out, "indent_tabs.docx"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "word", "mends"))
