#!/usr/bin/env python3
"""Writes two one-page PDFs of tests/data/pdf/writer_text that kw_to_pdf writes again as new PDFs, of glyphs
placed one by one with Td:
  overlapping-glyphs.pdf  sixty "a" each 0.3 pt right of the last, over it, and a word whose letters are each
                          printed twice 0.5 pt apart on their baseline (a face made bold that way)
  off-page-glyphs.pdf     a word on the page, a "W" half over the left edge, and 3000 "x" in a line that
                          runs off the right edge after some thirty of them, then on far beyond the page
Both in Helvetica at 20 pt, laid out by the writer of make_writer_text_fixtures.py.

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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    for name, fixture in FIXTURES.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(build(*fixture))


if __name__ == "__main__":
    main()
