#!/usr/bin/env python3
"""Writes the DOCX table fixture with python-docx: make_docx_table_fixtures.py OUTPUT.

The document holds, in this order: a paragraph "Before"; a 3 x 3 grid table with fixed widths whose first row
merges two cells across and whose last column merges three cells down, a cell shaded red under a 25 per cent
green pattern, a cell shaded blue without pattern, a cell with its own margins and a cell with top and
bottom borders only; a table without grid of percentage widths written as "100%" and "50%"; a table with a
row that skips one grid column ("w:gridBefore"); a table whose cell holds a nested table with a picture; and
a 60-row table whose first row is a header row, so that it runs over a page break and its header repeats.
The page header is a one-row table.
The tests (kwDOCXTableReader_test) run this script at test time; nothing it makes is committed.
"""
import io
import struct
import sys
import zlib

from docx import Document
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches, Twips


def element(tag, **attrs):
    e = OxmlElement(tag)
    for name, value in attrs.items():
        e.set(qn(name.replace("_", ":", 1)), value)
    return e


def png(width, height):
    """A small opaque grey PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tc_pr(cell):
    return cell._tc.get_or_add_tcPr()


def main(out):
    doc = Document()
    doc.add_paragraph("Before")

    # A grid table with merges, shading, margins and borders.
    grid = doc.add_table(rows=3, cols=3)
    grid.style = "Table Grid"
    for row in grid.rows:
        for index, cell in enumerate(row.cells):
            cell.width = Twips(2880)
    grid.cell(0, 0).merge(grid.cell(0, 1)).text = "Across"
    grid.cell(0, 2).merge(grid.cell(2, 2)).text = "Down"
    grid.cell(1, 0).text = "Shaded"
    tc_pr(grid.cell(1, 0)).append(element("w:shd", w_val="pct25", w_color="00FF00", w_fill="FF0000"))
    grid.cell(1, 1).text = "Blue"
    tc_pr(grid.cell(1, 1)).append(element("w:shd", w_val="clear", w_color="auto", w_fill="0000FF"))
    grid.cell(2, 0).text = "Margins"
    margins = element("w:tcMar")
    margins.append(element("w:left", w_w="720", w_type="dxa"))
    margins.append(element("w:top", w_w="144", w_type="dxa"))
    tc_pr(grid.cell(2, 0)).append(margins)
    grid.cell(2, 1).text = "Borders"
    borders = element("w:tcBorders")
    borders.append(element("w:top", w_val="single", w_sz="12", w_color="FF0000"))
    borders.append(element("w:bottom", w_val="double", w_sz="4", w_color="auto"))
    tc_pr(grid.cell(2, 1)).insert(0, borders)

    # Percentage widths written with the per-cent sign, and no grid.
    relative = doc.add_table(rows=1, cols=2)
    relative.cell(0, 0).text = "Half one"
    relative.cell(0, 1).text = "Half two"
    tbl = relative._tbl
    for cell in relative.rows[0].cells:
        tc_w = tc_pr(cell).get_or_add_tcW()
        tc_w.set(qn("w:type"), "pct")
        tc_w.set(qn("w:w"), "50%")
    tbl_w = tbl.tblPr.find(qn("w:tblW"))
    tbl_w.set(qn("w:type"), "pct")
    tbl_w.set(qn("w:w"), "100%")
    tbl.remove(tbl.tblGrid)

    # A row that skips the first grid column.
    skipping = doc.add_table(rows=2, cols=2)
    skipping.style = "Table Grid"
    skipping.cell(0, 0).text = "Full one"
    skipping.cell(0, 1).text = "Full two"
    skipping.cell(1, 1).text = "Skipped before"
    tr = skipping.rows[1]._tr
    tr.remove(skipping.cell(1, 0)._tc)
    tr_pr = tr.get_or_add_trPr()
    tr_pr.append(element("w:gridBefore", w_val="1"))

    # A nested table holding a picture.
    outer = doc.add_table(rows=1, cols=2)
    outer.style = "Table Grid"
    outer.cell(0, 0).text = "Outer"
    inner = outer.cell(0, 1).add_table(rows=1, cols=1)
    inner.style = "Table Grid"
    inner.cell(0, 0).text = "Inner"
    inner.cell(0, 0).add_paragraph().add_run().add_picture(io.BytesIO(png(8, 8)), width=Inches(0.5))

    # A long table whose header row repeats on the next page.
    long = doc.add_table(rows=60, cols=2)
    long.style = "Table Grid"
    long.cell(0, 0).text = "Header left"
    long.cell(0, 1).text = "Header right"
    long.rows[0]._tr.get_or_add_trPr().append(element("w:tblHeader"))
    for index in range(1, 60):
        long.cell(index, 0).text = f"Row {index}"
        long.cell(index, 1).text = f"Value {index}"
    doc.add_paragraph("After")

    header = doc.sections[0].header
    header_table = header.add_table(rows=1, cols=2, width=Inches(6))
    header_table.cell(0, 0).text = "Head cell"
    header_table.cell(0, 1).text = "Page head"
    doc.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
