#!/usr/bin/env python3
"""What fontTools reads from a font program, for the font processor tests.

  fonttools_oracle.py metrics FONT            sfnt metrics, then "width CODE ADVANCE" for codes 32-255
  fonttools_oracle.py outline FONT SIZE KEY   the glyph's outline scaled to SIZE / unitsPerEm, y negated:
                                              lines "M x y", "L x y", "Q cx cy x y", "C ... x y", "Z"
  fonttools_oracle.py kern FONT LEFT RIGHT    the 'kern' table's value of a pair of glyph names, and upem

KEY is gid:N, name:GLYPH, cid:N or code:N:TAG (TAG 0, unic, armn or symb: the first subtable of that
kind that maps N). Quadratic runs are split into single quadratic segments with implied on-curve points.
"""
import sys

from fontTools.pens.basePen import BasePen

SUBTABLE_TAGS = {(0, None): "unic", (3, 1): "unic", (3, 10): "unic", (1, 0): "armn", (3, 0): "symb"}


def subtable_tag(subtable):
    if subtable.platformID == 0:
        return "unic"
    return SUBTABLE_TAGS.get((subtable.platformID, subtable.platEncID))


class RecordingSegmentsPen(BasePen):
    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.records = []

    def _moveTo(self, p):
        self.records.append(("M", p))

    def _lineTo(self, p):
        self.records.append(("L", p))

    def _curveToOne(self, p1, p2, p3):
        self.records.append(("C", p1, p2, p3))

    def _qCurveToOne(self, p1, p2):
        self.records.append(("Q", p1, p2))

    def _closePath(self):
        self.records.append(("Z",))

    def _endPath(self):
        self.records.append(("Z",))


def open_font(path):
    """Returns (glyph_set, glyph_order, units_per_em, ttfont or None)."""
    with open(path, "rb") as f:
        head = f.read(4)
    if head[:2] == b"%!" or head[:1] == b"\x80":
        from fontTools.t1Lib import T1Font
        font = T1Font(path)
        glyph_set = font.getGlyphSet()
        return glyph_set, list(glyph_set.keys()), round(1 / font["FontMatrix"][0]), None
    if head in (b"\x00\x01\x00\x00", b"OTTO", b"true", b"ttcf"):
        from fontTools.ttLib import TTFont
        font = TTFont(path)
        return font.getGlyphSet(), font.getGlyphOrder(), font["head"].unitsPerEm, font
    import io
    from fontTools.cffLib import CFFFontSet
    cff = CFFFontSet()
    with open(path, "rb") as f:
        cff.decompile(io.BytesIO(f.read()), None)
    top = cff[cff.fontNames[0]]
    matrix = getattr(top, "FontMatrix", [0.001])
    return top.CharStrings, list(top.charset), round(1 / matrix[0]), None


def glyph_name(key, glyph_order, ttfont):
    kind, _, rest = key.partition(":")
    if kind == "gid":
        return glyph_order[int(rest, 0)]
    if kind == "name":
        return rest
    if kind == "cid":
        return "cid%05d" % int(rest, 0) if int(rest, 0) else ".notdef"
    code, _, tag = rest.partition(":")
    code = int(code, 0)
    for subtable in ttfont["cmap"].tables:
        if tag not in ("", "0") and subtable_tag(subtable) != tag:
            continue
        if code in subtable.cmap:
            return subtable.cmap[code]
    return None


def outline(path, size, key):
    glyph_set, glyph_order, upem, ttfont = open_font(path)
    name = glyph_name(key, glyph_order, ttfont)
    if name is None:
        print("none")
        return
    pen = RecordingSegmentsPen(glyph_set)
    glyph_set[name].draw(pen)
    scale = float(size) / upem
    for record in pen.records:
        coordinates = []
        for x, y in record[1:]:
            coordinates += [x * scale, -y * scale]
        print(" ".join([record[0]] + ["%.6f" % c for c in coordinates]))


def metrics(path):
    from fontTools.ttLib import TTFont
    font = TTFont(path)
    hhea, head, post = font["hhea"], font["head"], font["post"]
    values = {
        "unitsPerEm": head.unitsPerEm, "ascender": hhea.ascent, "descender": hhea.descent,
        "lineGap": hhea.lineGap, "xMin": head.xMin, "yMin": head.yMin, "xMax": head.xMax, "yMax": head.yMax,
        "advanceWidthMax": hhea.advanceWidthMax, "italicAngle": post.italicAngle,
        "underlinePosition": post.underlinePosition, "underlineThickness": post.underlineThickness,
        "isFixedPitch": post.isFixedPitch, "numGlyphs": font["maxp"].numGlyphs,
    }
    if "OS/2" in font and font["OS/2"].version >= 2:
        values["capHeight"] = font["OS/2"].sCapHeight
    from fontTools.pens.boundsPen import BoundsPen
    pen = BoundsPen(font.getGlyphSet())
    font.getGlyphSet()[font.getBestCmap()[0x48]].draw(pen)
    values["heightOfH"] = pen.bounds[3] - pen.bounds[1]
    for key, value in values.items():
        print(key, value)
    hmtx = font["hmtx"]
    for code in range(32, 256):
        for subtable in font["cmap"].tables:
            if code in subtable.cmap:
                print("width", code, hmtx[subtable.cmap[code]][0])
                break


def kern(path, left, right):
    from fontTools.ttLib import TTFont
    font = TTFont(path)
    value = 0
    for table in font["kern"].kernTables:
        value += table.kernTable.get((left, right), 0)
    print(value, font["head"].unitsPerEm)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "metrics":
        metrics(sys.argv[2])
    elif command == "outline":
        outline(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "kern":
        kern(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + command)
