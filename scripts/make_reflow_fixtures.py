#!/usr/bin/python3
"""Writes the PDFs of the RTF saving fixtures and their truth into tests/data/reflow/rtf/:
NAME.pdf and NAME.json ({"paragraphs": [...], "cells": [...]}, see scripts/rtf_quality.py; "lines" where the
plain text must have those lines whole, see scripts/reflow_quality.py).

  justified   one column of justified paragraphs, first lines indented;
  title       a centred title over a paragraph;
  columns     a heading over two columns of paragraphs;
  table       a ruled table of 4 rows and 3 columns;
  scripts     superscripts and subscripts inside running text;
  tabbed      a list whose entries have a tab-separated second and third column;
  indented    paragraphs told apart only by first-line indents, each opening with words in italics, and
              a paragraph of short lines.
  sidebyside  two blocks of short lines side by side, each row of both shown by one string whose
              positioning number moves its second half across the gap between the blocks.
  spanned     an unruled table whose second row has a cell reaching from one column into the next.
  bullets     two columns of bulleted entries under a heading, each entry of the right column shown by one string
              with its bullet, that begins with a blank right after the left column's entry and moves the bullet
              across the gutter by a positioning number.

Needs python3-reportlab (scripts/packages/fixtures.list), so the system python: /usr/bin/python3
scripts/make_reflow_fixtures.py [OUTDIR]. The PDFs are written without dates or random ids: reruns give the same
bytes.
"""
import json
import os
import sys

from reportlab.lib.enums import TA_CENTER, TA_JUSTIFY
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfgen import canvas
from reportlab.platypus import Frame, Paragraph

TEXTS = [
    "The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the analyser "
    "gathers the runs of a page into lines, from left to right, before blocks, columns and paragraphs are found.",
    "Gaps between character boxes become blanks again where the producer left them out, and the lines of a "
    "paragraph run on into each other once the paragraph is written as flowing text again.",
    "A paragraph ends where its last line stops short, where the distance to the next line grows, where the "
    "font changes or where the next line starts a row of a table.",
    "Columns side by side are read one after the other, each from its top to its bottom, and a heading that "
    "spans them is read before both.",
]

BODY = ParagraphStyle("body", fontName="Times-Roman", fontSize=11, leading=14, alignment=TA_JUSTIFY,
                      firstLineIndent=18, spaceAfter=8)
TITLE = ParagraphStyle("title", fontName="Helvetica-Bold", fontSize=18, leading=22, alignment=TA_CENTER,
                       spaceAfter=14)
HEADING = ParagraphStyle("heading", fontName="Helvetica-Bold", fontSize=14, leading=18, alignment=TA_CENTER,
                         spaceAfter=12)
WIDTH, HEIGHT = letter


def flow(c, frame, paragraphs):
    frame.addFromList([Paragraph(text, style) for text, style in paragraphs], c)


def justified(c):
    flow(c, Frame(72, 72, WIDTH - 144, HEIGHT - 144), [(t, BODY) for t in TEXTS[:3]])
    return {"paragraphs": TEXTS[:3], "cells": []}


def title(c):
    head = "Flowing text from placed runs"
    flow(c, Frame(72, 72, WIDTH - 144, HEIGHT - 144), [(head, TITLE), (TEXTS[0], BODY)])
    return {"paragraphs": [head, TEXTS[0]], "cells": []}


def columns(c):
    head = "Reflow of positioned text"
    flow(c, Frame(72, HEIGHT - 120, WIDTH - 144, 48), [(head, HEADING)])
    gutter = 24
    width = (WIDTH - 144 - gutter) / 2
    flow(c, Frame(72, 72, width, HEIGHT - 200), [(t, BODY) for t in TEXTS[:2]])
    flow(c, Frame(72 + width + gutter, 72, width, HEIGHT - 200), [(t, BODY) for t in TEXTS[2:]])
    return {"paragraphs": [head] + TEXTS, "cells": []}


def table(c):
    rows = [["Name", "Size", "Kind"], ["alpha.pdf", "12 kB", "paper"], ["beta.doc", "3 MB", "scan of a book"],
            ["report.rtf", "800 kB", "tables"]]
    x0, top, widths, height = 72, HEIGHT - 120, [150, 100, 170], 24
    c.setFont("Helvetica", 11)
    for r, row in enumerate(rows):
        x = x0
        y = top - r * height
        for text, w in zip(row, widths):
            c.drawString(x + 6, y - 16, text)
            x += w
    c.setLineWidth(0.8)
    right = x0 + sum(widths)
    for r in range(len(rows) + 1):
        c.line(x0, top - r * height, right, top - r * height)
    x = x0
    for w in [0] + widths:
        x += w
        c.line(x, top, x, top - len(rows) * height)
    c.setFont("Times-Roman", 11)
    after = "The table lists three files with their sizes and kinds."
    c.drawString(72, top - len(rows) * height - 30, after)
    cells = [text for row in rows for text in row]
    return {"paragraphs": [after], "cells": cells}


def scripts(c):
    lines = []
    y = HEIGHT - 100

    def run(parts):
        nonlocal y
        x = 72
        text = ""
        for part, rise in parts:
            size = 11 if rise == 0 else 7.5
            c.setFont("Times-Roman", size)
            c.drawString(x, y + rise, part)
            x += c.stringWidth(part, "Times-Roman", size)
            text += part
        lines.append(text)
        y -= 40

    run([("Energy is E = mc", 0), ("2", 4), (" as the paper notes in its first section", 0), ("1", 4), (".", 0)])
    run([("Water is H", 0), ("2", -2.5), ("O at room temperature and ice below the point of freezing.", 0)])
    run([("The n", 0), ("th", 4), (" term of the series grows as x", 0), ("n", 4), (" divided by n.", 0)])
    # Three lines far apart: a paragraph each.
    return {"paragraphs": lines, "cells": []}


def tabbed(c):
    entries = [("Apples", "red", "12"), ("Pears", "green", "7"), ("Plums", "blue", "30"), ("Cherries", "dark red", "125")]
    c.setFont("Helvetica-Bold", 13)
    head = "Fruit in stock"
    c.drawString(72, HEIGHT - 90, head)
    c.setFont("Helvetica", 11)
    y = HEIGHT - 120
    for name, colour, count in entries:
        c.drawString(90, y, name)
        c.drawString(250, y, colour)
        c.drawRightString(450, y, count)
        y -= 16
    return {"paragraphs": [head] + [" ".join(e) for e in entries], "cells": []}


def indented(c):
    body = ParagraphStyle("indented", parent=BODY, spaceAfter=0)
    short = ParagraphStyle("short", parent=BODY, firstLineIndent=0, alignment=0, spaceBefore=14)
    opened = []
    for text in TEXTS:
        first, second, rest = text.split(" ", 2)
        opened.append(("<i>%s %s</i> %s" % (first, second, rest), text))
    lines = ["Short lines", "of one paragraph", "each a few words", "still read as one."]
    flow(c, Frame(72, 72, WIDTH - 144, HEIGHT - 144),
         [(markup, body) for markup, _ in opened] + [("<br/>".join(lines), short)])
    return {"paragraphs": [text for _, text in opened] + [" ".join(lines)], "cells": []}


def sidebyside(c):
    left = ["For further details", "write to:", "Survey office", "Box 2500, Stop 407", "Federal Center"]
    right = ["Copies of this report", "can be bought from:", "Survey shop", "Box 2528", "Federal Center"]
    c.setFont("Helvetica", 11)
    code = ["BT /F1 11 Tf 14 TL 72 640 Td"]
    for a, b in zip(left, right):
        # The second half starts 260 points right of the first's start, whatever the first's width.
        shift = 260 - c.stringWidth(a, "Helvetica", 11)
        code.append("[(%s) %d (%s)] TJ T*" % (a, -round(shift * 1000 / 11), b))
    code.append("ET")
    c._code.append(" ".join(code))
    return {"paragraphs": [" ".join(left), " ".join(right)], "cells": []}


def spanned(c):
    rows = [[("Indonesia", 150), ("Germany", 230), ("Austria", 306), ("France", 362)],
            [("Continent", 72), ("Asia", 150), ("Europe", 330)],
            [("Capital", 72), ("Jakarta", 150), ("Berlin", 230), ("Vienna", 306), ("Paris", 362)],
            [("Currency", 72), ("Rupia", 150), ("EUR", 316)]]
    top = HEIGHT - 120
    c.setFont("Helvetica", 11)
    for r, row in enumerate(rows):
        for text, x in row:
            c.drawString(x, top - r * 24, text)
    c.setFont("Times-Roman", 11)
    after = "The table gives a continent to two countries in one cell."
    c.drawString(72, top - len(rows) * 24 - 30, after)
    return {"paragraphs": [after], "cells": [text for row in rows for text, _ in row]}


def bullets(c):
    head = "Select agents and toxins"
    left = ["Crimean-Congo haemorrhagic fever virus", "Eastern equine encephalitis virus",
            "Far Eastern tick-borne encephalitis", "Kyasanur Forest disease virus", "Lassa fever virus",
            "Lujo virus", "Marburg virus", "Monkeypox virus", "Omsk hemorrhagic fever virus", "Ebola virus"]
    right = ["African horse sickness virus", "African swine fever virus", "Avian influenza virus",
             "Classical swine fever virus", "Foot-and-mouth disease virus", "Goat pox virus",
             "Lumpy skin disease virus", "Peste des petits ruminants virus", "Rinderpest virus",
             "Sheep pox virus"]
    c.setFont("Helvetica", 10)
    c.drawString(72, HEIGHT - 100, head)
    code = []
    for row, (a, b) in enumerate(zip(left, right)):
        y = HEIGHT - 130 - row * 12
        c.drawString(72, y, "\u2022")
        c.drawString(84, y, a)
        # A blank right after the left entry, then the bullet moved to x 324 by the positioning number, and
        # the right entry after it, in one string.
        start = 84 + c.stringWidth(a, "Helvetica", 10)
        shift = 324 - start - c.stringWidth(" ", "Helvetica", 10)
        bullet = 336 - 324 - c.stringWidth("\u2022", "Helvetica", 10)
        code.append("BT /F1 10 Tf %.2f %.2f Td [( ) %d (\\225) %d (%s)] TJ ET"
                    % (start, y, -round(shift * 100), -round(bullet * 100), b))
    c._code.append(" ".join(code))
    return {"paragraphs": [head] + left + right, "cells": [],
            "lines": ["\u2022 " + entry for entry in left + right]}


FIXTURES = {"justified": justified, "title": title, "columns": columns, "table": table, "scripts": scripts,
            "tabbed": tabbed, "indented": indented,
            "sidebyside": sidebyside, "spanned": spanned, "bullets": bullets}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                                                              "reflow", "rtf")
    os.makedirs(out, exist_ok=True)
    for name, make in FIXTURES.items():
        path = os.path.join(out, name + ".pdf")
        c = canvas.Canvas(path, pagesize=letter, invariant=1)
        c.setTitle(name)
        truth = make(c)
        c.showPage()
        c.save()
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(truth, f, indent=1)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
