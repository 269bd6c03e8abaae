#!/usr/bin/python3
"""Writes a long PDF for the conversion benchmarks: a book of PAGES pages (400 by default) of justified
paragraphs in two fonts, each page's words its own, made from a fixed seed so reruns give the same text.

Needs python3-reportlab (scripts/packages/fixtures.list), so the system python:
/usr/bin/python3 scripts/make_long_pdf.py OUT.pdf [PAGES]
"""
import random
import sys

from reportlab.lib.enums import TA_JUSTIFY
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import ParagraphStyle
from reportlab.platypus import PageBreak, Paragraph, SimpleDocTemplate

WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at which but have an "
         "they you were her she there one all we their can has been if more when will would who so no reflow page "
         "column paragraph measure document library interpreter extraction character glyph baseline margin").split()


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    rng = random.Random(352)
    body = ParagraphStyle("body", fontName="Times-Roman", fontSize=10.5, leading=13, alignment=TA_JUSTIFY,
                          firstLineIndent=14, spaceAfter=4)
    head = ParagraphStyle("head", fontName="Helvetica-Bold", fontSize=14, leading=18, spaceAfter=8)
    story = []
    for page in range(pages):
        story.append(Paragraph("Chapter %d" % (page + 1), head))
        for _ in range(7):
            words = [rng.choice(WORDS) for _ in range(rng.randint(60, 90))]
            words[0] = words[0].capitalize()
            story.append(Paragraph(" ".join(words) + ".", body))
        story.append(PageBreak())
    doc = SimpleDocTemplate(out, pagesize=letter, invariant=1, title="Long book", author="bench")
    doc.build(story)


if __name__ == "__main__":
    main()
