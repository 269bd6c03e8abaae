#!/usr/bin/env python3
"""Fixtures of the font processor tests (tests/data/pdf/render).

Takes the embedded font programs out of a few corpus documents with `mutool extract` (named
<document>_<object>.<ext>) and builds two small TrueType fonts with fontTools whose character maps show
the search over several maps:
  two_cmaps.ttf  (1,0) maps 0x41 -> A and 0x43 -> C; (3,0) maps 0xF041 -> A and 0xF042 -> B
  varsel.ttf     (0,3) maps 0x41 -> A; (0,5) is a variation-selector map; (3,1) maps 0x41 -> A, 0x42 -> B
and a collection of two faces of different families, "Kw Collection First" and "Kw Collection Second":
  collection.ttc
Run from the repository root: /usr/bin/python3 scripts/make_font_processor_fixtures.py [corpus/pdf]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

OUT = os.path.join("tests", "data", "pdf", "render")
DOCUMENTS = ["cid_cff", "mmtype1", "endchar", "TrueType_without_cmap", "complex_ttf_font"]


def extract(corpus):
    for document in DOCUMENTS:
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(["mutool", "extract", os.path.abspath(os.path.join(corpus, document + ".pdf"))],
                           cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for name in sorted(os.listdir(work)):
                match = re.fullmatch(r"font-0*(\d+)\.(\w+)", name)
                if match:
                    target = "%s_%s.%s" % (document, match.group(1), match.group(2))
                    shutil.copy(os.path.join(work, name), os.path.join(OUT, target))
                    print("extracted", target)


def glyph(points, quadratic=False):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    if quadratic:
        pen.qCurveTo(*points[1:])
    else:
        for p in points[1:]:
            pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def subtable(format, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(format)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = mapping
    return table


def build(name, subtables, family=None):
    order = [".notdef", "A", "B", "C"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf({
        ".notdef": glyph([(50, 0), (50, 700), (450, 700), (450, 0)]),
        "A": glyph([(0, 0), (300, 700), (600, 0)]),
        "B": glyph([(100, 0), (100, 700), (500, 700), (500, 350), (500, 0)], quadratic=True),
        "C": glyph([(100, 0), (100, 700), (550, 700)]),
    })
    fb.setupHorizontalMetrics({g: (600, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family or name, "styleName": "Regular",
                       "psName": (family or name).replace(" ", "") + "-Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.font["cmap"].tables = subtables
    if family is None:
        fb.save(os.path.join(OUT, name + ".ttf"))
        print("built", name + ".ttf")
    return fb.font


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join("..", "shared", "corpus", "pdf")
    os.makedirs(OUT, exist_ok=True)
    extract(corpus)
    build("two_cmaps", [subtable(6, 1, 0, {0x41: "A", 0x43: "C"}),
                        subtable(4, 3, 0, {0xF041: "A", 0xF042: "B"})])
    variation = CmapSubtable.newSubtable(14)
    variation.platformID, variation.platEncID, variation.language = 0, 5, 0xFF
    variation.cmap = {}
    variation.uvsDict = {0xFE00: [(0x41, None)]}
    build("varsel", [subtable(4, 0, 3, {0x41: "A"}), variation, subtable(4, 3, 1, {0x41: "A", 0x42: "B"})])
    collection = TTCollection()
    for family, mapping in (("Kw Collection First", {0x41: "A"}), ("Kw Collection Second", {0x41: "A", 0x42: "B"})):
        collection.fonts.append(build(None, [subtable(4, 3, 1, mapping)], family))
    collection.save(os.path.join(OUT, "collection.ttc"))
    print("built collection.ttc")


if __name__ == "__main__":
    main()
