#!/usr/bin/env python3
"""Writes the DOCX body-reader fixture with python-docx: make_docx_body_fixtures.py OUTPUT.

The document has three sections. The first holds formatted runs, line, page and tab breaks, hyperlinks of one
and two runs, a table of contents, a paragraph in a body-level content control, a default header and a footer
with PAGE as a simple and NUMPAGES as a complex field, and two equal columns. The second has no header or
footer references and keeps a tracked former section-properties element. The third has only a first-page
header, a title page and a column gap without a column count. The tests (kwDOCXMainDocumentFixture_test) run
this script at test time; nothing it makes is committed.
"""
import sys

from docx import Document
from docx.enum.section import WD_SECTION
from docx.enum.text import WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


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
    if text != text.strip():
        t.set(qn("xml:space"), "preserve")
    return element("w:r", [t])


def complex_field(instruction, result_runs):
    instr = element("w:instrText")
    instr.text = instruction
    instr.set(qn("xml:space"), "preserve")
    return ([element("w:r", [element("w:fldChar", w_fldCharType="begin")]), element("w:r", [instr]),
             element("w:r", [element("w:fldChar", w_fldCharType="separate")])] + result_runs +
            [element("w:r", [element("w:fldChar", w_fldCharType="end")])])


def hyperlink(texts):
    return element("w:hyperlink", [text_run(t) for t in texts], w_anchor="target")


def columns(sect_pr, **attrs):
    for old in sect_pr.findall(qn("w:cols")):
        sect_pr.remove(old)
    sect_pr.append(element("w:cols", **attrs))


def main(output):
    doc = Document()

    p = doc.add_paragraph()
    p.add_run("Bold").bold = True
    p.add_run(" italic").italic = True
    p.add_run(" plain")

    p = doc.add_paragraph()
    run = p.add_run("line")
    run.add_break()
    run.add_text("next")
    run.add_tab()
    run.add_text("tabbed")
    p.add_run().add_break(WD_BREAK.PAGE)

    p = doc.add_paragraph()
    p._p.append(hyperlink(["one"]))
    p._p.append(hyperlink(["two", " runs"]))

    p = doc.add_paragraph()
    for e in complex_field(' TOC \\o "1-3" \\h \\z \\u ', [text_run("Intro"), text_run("1")]):
        p._p.append(e)

    body = doc.element.body
    control = doc.add_paragraph("in control")._p
    body.remove(control)
    sdt = element("w:sdt", [element("w:sdtPr"), element("w:sdtContent", [control])])
    body.insert(len(body) - 1, sdt)

    doc.add_section(WD_SECTION.NEW_PAGE)
    doc.add_paragraph("second")
    doc.add_section(WD_SECTION.NEW_PAGE)
    doc.add_paragraph("third")

    # Headers and footers once every section exists: a new section copies the references of the one before.
    first, second, third = doc.sections
    first.header.paragraphs[0].text = "Header one"
    footer = first.footer.paragraphs[0]
    footer.add_run("Page ")
    footer._p.append(element("w:fldSimple", [text_run("1")], w_instr=" PAGE "))
    footer.add_run(" of ")
    for e in complex_field(" NUMPAGES ", [text_run("3")]):
        footer._p.append(e)
    columns(first._sectPr, w_num="2", w_space="720")

    change = element("w:sectPrChange", [element("w:sectPr", [element("w:pgSz", w_w="1000", w_h="1000")])],
                     w_id="1", w_author="a")
    second._sectPr.append(change)

    third.different_first_page_header_footer = True
    third.first_page_header.is_linked_to_previous = False
    third.first_page_header.paragraphs[0].text = "third first"
    columns(third._sectPr, w_space="708")

    doc.save(output)


if __name__ == "__main__":
    main(sys.argv[1])
