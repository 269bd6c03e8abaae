#!/usr/bin/python3
"""Writes the small TrueType fixtures of the font tests into tests/data/fonts/.

Every fixture holds the same glyphs (contours written point by point, so each contour case is exact) and
differs in its character map. Run with the system Python, which has fontTools (python3-fonttools).
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent, GlyphCoordinates

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fonts")

GLYPH_ORDER = [".notdef", "space", "square", "quad", "offpair", "endoff", "startoff", "twocontours",
               "comp", "half", "nested", "A", "B"]


def simple(contours):
    """contours: lists of (x, y, on_curve)."""
    g = Glyph()
    coords, flags, ends = [], [], []
    for contour in contours:
        for x, y, on in contour:
            coords.append((x, y))
            flags.append(1 if on else 0)
        ends.append(len(coords) - 1)
    g.coordinates = GlyphCoordinates(coords)
    g.flags = bytearray(flags)
    g.endPtsOfContours = ends
    g.numberOfContours = len(ends)
    g.program = None
    from fontTools.ttLib.tables import ttProgram
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def empty():
    g = Glyph()
    g.numberOfContours = 0
    return g


def composite(parts):
    """parts: (glyph name, dx, dy, 2x2 transform or None)."""
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for name, dx, dy, transform in parts:
        c = GlyphComponent()
        c.glyphName = name
        c.x, c.y = dx, dy
        c.flags = 0x4  # round to grid, as font editors write it; readers without hinting ignore it
        if transform is not None:
            c.transform = transform
        g.components.append(c)
    return g


def glyphs():
    square = [(0, 0, True), (0, 100, True), (100, 100, True), (100, 0, True)]
    return {
        ".notdef": empty(),
        "space": empty(),
        "square": simple([square]),
        "quad": simple([[(0, 0, True), (50, 100, False), (100, 0, True)]]),
        "offpair": simple([[(0, 0, True), (0, 100, False), (100, 100, False), (100, 0, True)]]),
        "endoff": simple([[(0, 0, True), (100, 0, True), (100, 100, False)]]),
        "startoff": simple([[(50, 100, False), (100, 0, True), (0, 0, True)]]),
        "twocontours": simple([square, [(200, 0, True), (250, 80, False), (300, 0, True)]]),
        "comp": composite([("square", 100, -50, None), ("quad", -1, 2, None)]),
        "half": composite([("square", 200, 300, [[0.5, 0], [0, 0.5]])]),
        "nested": composite([("comp", 10, 20, [[1.5, 0], [0, 1.5]]), ("quad", 0, 0, None)]),
        "A": simple([[(0, 0, True), (250, 700, True), (500, 0, True)]]),
        "B": simple([[(0, 0, True), (0, 700, True), (300, 700, False), (300, 350, True),
                      (300, 0, False)]]),
    }


def subtable(fmt, platform, encoding, mapping):
    t = CmapSubtable.newSubtable(fmt)
    t.platformID, t.platEncID, t.language = platform, encoding, 0
    t.cmap = dict(mapping)
    return t


def build(name, subtables):
    fb = FontBuilder(1000, isTTF=True)
    fb.font.recalcTimestamp = False  # fixed dates keep the fixtures byte-stable
    fb.setupGlyphOrder(GLYPH_ORDER)
    fb.setupCharacterMap({0x41: "A"})
    fb.setupGlyf(glyphs())
    glyf = fb.font["glyf"]
    for g in GLYPH_ORDER:
        glyf[g].recalcBounds(glyf)
    # Side bearings equal to each glyph's xMin, as consistent fonts have them (readers that align the
    # outline to the bearing then leave it in place).
    fb.setupHorizontalMetrics({g: (600, getattr(glyf[g], "xMin", 0)) for g in GLYPH_ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.font["head"].created = fb.font["head"].modified = 0
    fb.setupNameTable({"familyName": "KwFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()  # format 2: glyph names kept
    fb.font["cmap"].tables = subtables
    fb.font.save(os.path.join(OUT, name))


def main():
    os.makedirs(OUT, exist_ok=True)
    latin = {0x41: "A", 0x42: "B", 0x20: "space", 0x61: "square", 0x62: "quad", 0x63: "comp"}
    build("cmap_format0.ttf", [subtable(0, 1, 0, latin)])
    # Format 2: one-byte codes below 0x80, two-byte codes with lead bytes 0x81 and 0x82.
    build("cmap_format2.ttf", [subtable(2, 3, 2, {**latin, 0x8141: "quad", 0x8142: "half", 0x8240: "nested"})])
    # Format 4 with a gap, a run that needs the glyph array and a lone code.
    build("cmap_format4.ttf", [subtable(4, 3, 1, {**latin, 0x100: "offpair", 0x102: "endoff",
                                                  0x2010: "startoff", 0x4E00: "twocontours"})])
    build("cmap_format6.ttf", [subtable(6, 1, 0, {0x30: "A", 0x31: "B", 0x33: "half"})])
    # Macintosh first and Microsoft second, mapping 'A' to different glyphs, as the choice shows.
    build("cmap_order.ttf", [subtable(6, 1, 0, {0x41: "B"}), subtable(4, 3, 1, {0x41: "A", 0x20AC: "quad"})])
    # A symbol font: its (3, 0) subtable, third, places its codes at F000 + code.
    build("cmap_symbol.ttf", [subtable(0, 1, 0, {0x41: "B"}), subtable(4, 0, 3, {0x41: "quad"}),
                              subtable(4, 3, 0, {0xF041: "A", 0xF061: "square"})])
    return 0


if __name__ == "__main__":
    sys.exit(main())
