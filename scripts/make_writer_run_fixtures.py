#!/usr/bin/env python3
"""Writes two one-page PDFs of tests/data/pdf/writer_text that kw_to_pdf writes again as new PDFs, of glyphs
placed one by one with Td:
  overlapping-glyphs.pdf  sixty "a" each 0.3 pt right of the last, over it, and a word whose letters are each
                          printed twice 0.5 pt apart on their baseline (a face made bold that way)
  off-page-glyphs.pdf     a word on the page, a "W" half over the left edge, and 3000 "x" in a line that
                          runs off the right edge after some thirty of them, then on far beyond the page
Both in Helvetica at 20 pt, laid out by the writer of make_writer_text_fixtures.py. Beside them
  annotation-overflow.pdf a free-text annotation whose appearance shows a second line below its box,
                          hidden there yet on the page

usage: make_writer_run_fixtures.py [OUT_DIR]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_writer_text_fixtures import OUT, build  # noqa: E402

HELVETICA = {"O": 778, "v": 500, "e": 556, "r": 333, "l": 222, "a": 556, "p": 556, "i": 222, "n": 556, "g": 556}


def doubled(word):
    """Each letter shown twice, the second 0.5 pt right of the first, then moved on by the letter's advance."""
    return " ".join("(%s) Tj 0.5 0 Td (%s) Tj %.2f 0 Td" % (ch, ch, HELVETICA[ch] * 20 / 1000 - 0.5) for ch in word)


FIXTURES = {
    "overlapping-glyphs": (["Helvetica"],
                           "BT /F1 20 Tf 40 150 Td " + "(a) Tj 0.3 0 Td " * 60 + "ET "
                           "BT /F1 20 Tf 40 100 Td " + doubled("Overlapping") + " ET"),
    "off-page-glyphs": (["Helvetica"],
                        "BT /F1 20 Tf 40 150 Td (Seen) Tj ET "
                        "BT /F1 20 Tf -8 110 Td (W) Tj ET "
                        "BT /F1 20 Tf 40 60 Td " + "(x) Tj " * 3000 + "ET"),
}


def annotation_overflow():
    appearance = "BT /F1 12 Tf 4 6 Td (Shown line) Tj 0 -20 Td (Hidden line) Tj ET"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /FreeText /Rect [50 100 250 120] /F 4 /DA (/Helv 12 Tf 0 g) "
        "/Contents (Shown line Hidden line) /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 7 0 R >> >> /Length %d >>"
        "\nstream\n%s\nendstream" % (len(appearance), appearance),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    for name, fixture in FIXTURES.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(build(*fixture))
    with open(os.path.join(out, "annotation-overflow.pdf"), "wb") as f:
        f.write(annotation_overflow())


if __name__ == "__main__":
    main()
