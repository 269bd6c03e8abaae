#!/usr/bin/python3
"""Writes tests/data/fonts/pair.ttc: a collection of two TrueType fixtures (cmap_format4.ttf, then
cmap_symbol.ttf), for the tests that take one face out of a collection. Run with the system Python, which has
fontTools (python3-fonttools), after scripts/gen_truetype_fixtures.py.
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fonts")


def main():
    collection = TTCollection()
    collection.fonts = [TTFont(os.path.join(FONTS, name)) for name in ("cmap_format4.ttf", "cmap_symbol.ttf")]
    collection.save(os.path.join(FONTS, "pair.ttc"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
