#!/usr/bin/python3
"""Writes the one-page PDFs of tests/data/pdf/writer_glyphs, whose text kw_to_pdf writes again: glyphs whose
characters are not certain, or that no installed face has, which the written page must draw as the source does.

  truetype-codes     symbolic TrueType font without /Encoding and /ToUnicode, its program reached by codes through
                     a (1,0) cmap, without glyph names: "$300" shown with the codes of "?@AA"
  symbol-differences the unembedded Symbol font with a /Differences encoding that files mu, Omega, theta and
                     radical under the codes of a, b, c and d
  type1-builtin      embedded symbolic Type 1 font without /Encoding whose own encoding files a blank (a contour
                     of no area) and a comb under 0xE0 and 0xE1, by names no glyph list knows: <E1E0E1> shows
                     comb, blank, comb, where the codes alone would read "áàá"
  type1-standard     embedded symbolic Type 1 font without /Encoding whose program has a glyph "agrave" but keeps
                     the standard encoding, which files nothing under 0xE0: "gp", <E0E0>, "pg" shows four combs
                     with a gap of two blank advances between them
  soft-hyphen        composite TrueType font of Carlito's glyphs whose /ToUnicode reads "- Berlin -" with soft
                     hyphens for the hyphens and no-break spaces for the blanks
  cid-hangul         composite TrueType font (Identity-H) whose /ToUnicode gives two Hangul syllables
  annot-indic        a FreeText annotation whose appearance shows two Devanagari letters and a Gurmukhi one
                     in a composite TrueType font with /ToUnicode
  latin-coded        embedded TrueType font with /WinAnsiEncoding and no /ToUnicode, whose glyphs named
                     G, a, i and n (post names, no cmap) are Armenian letters, as legacy 8-bit script fonts file
                     them: "Gain" reads as Latin and draws Armenian
  latin-coded-cmap   the same glyphs reached through a (3,1) cmap from U+0047, U+0061, U+0069 and U+006E
  ocr-layer          a scan's text layer: a blue box under text in a composite TrueType font whose glyphs are all
                     empty, with /ToUnicode, shown invisibly (3 Tr) and once in the fill mode (0 Tr)

Each glyph of the embedded programs is a comb of a few teeth, of its own count and height, so that a glyph
drawn in another face's letter shows. Run with the system Python (python3-fonttools).

usage: make_writer_glyph_fixtures.py [OUT_DIR]
"""
import io
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402
from make_text_decoding_fixtures import eexec, stream, t1_number, tounicode  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "writer_glyphs")
ADVANCE = 600


def teeth(index):
    """The rectangles of glyph index (1 and up): index % 3 + 1 teeth, 300 + 100 * (index % 4) high."""
    count, height = index % 3 + 1, 300 + 100 * (index % 4)
    width = (ADVANCE - 100) // (2 * count - 1)
    return [(50 + 2 * t * width, 0, 50 + (2 * t + 1) * width, height) for t in range(count)]


def truetype(order, cmaps, blanks=()):
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    glyphs = {}
    for index, name in enumerate(order):
        pen = TTGlyphPen(None)
        if index > 0 and name not in blanks:
            for left, bottom, right, top in teeth(index):
                pen.moveTo((left, bottom)); pen.lineTo((left, top)); pen.lineTo((right, top))
                pen.lineTo((right, bottom)); pen.closePath()
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Combs", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=False)
    tables = []
    for platform, encoding, fmt, mapping in cmaps:
        sub = CmapSubtable.newSubtable(fmt)
        sub.platformID, sub.platEncID, sub.language, sub.cmap = platform, encoding, 0, mapping
        tables.append(sub)
    fb.font["cmap"].tables = tables
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 0
    data = io.BytesIO()
    fb.font.save(data)
    return data.getvalue()


def t1_charstring(index, blank):
    ops = t1_number(0) + t1_number(ADVANCE) + bytes([13])  # hsbw
    x = 0
    if blank and index > 0:
        # A contour of no area, as the blanks of some programs have.
        ops += t1_number(300) + t1_number(0) + bytes([21]) + t1_number(0) + t1_number(0) + bytes([5]) + bytes([9])
    for left, bottom, right, top in ([] if blank else teeth(index)):
        ops += t1_number(left - x) + t1_number(0) + bytes([21])  # rmoveto
        ops += t1_number(0) + t1_number(top) + bytes([5])  # rlineto
        ops += t1_number(right - left) + t1_number(0) + bytes([5])
        ops += t1_number(0) + t1_number(-top) + bytes([5])
        ops += bytes([9])  # closepath
        x = right
    ops += bytes([14])  # endchar
    return eexec.encrypt(b"\0\0\0\0" + ops, 4330)[0]


def type1(names, encoding, blanks=()):
    """A Type 1 program of combs; encoding maps codes to names, or is None for the standard encoding."""
    clear = ["%!PS-AdobeFont-1.0: Combs 001", "11 dict begin", "/FontName /Combs def", "/PaintType 0 def",
             "/FontType 1 def", "/FontMatrix [0.001 0 0 0.001 0 0] readonly def",
             "/FontBBox {0 0 600 700} readonly def"]
    if encoding is None:
        clear += ["/Encoding StandardEncoding def"]
    else:
        clear += ["/Encoding 256 array", "0 1 255 {1 index exch /.notdef put} for"]
        clear += ["dup %d /%s put" % (code, name) for code, name in sorted(encoding.items())]
        clear += ["readonly def"]
    clear += ["currentdict end", "currentfile eexec", ""]
    private = (b"dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
               b"/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
               b"/BlueValues [] def\n/MinFeature{16 16} def\n/password 5839 def\n/Subrs 0 array\n")
    private += b"2 index /CharStrings %d dict dup begin\n" % len(names)
    for index, name in enumerate(names):
        cs = t1_charstring(index, name in blanks or index == 0)
        private += b"/%s %d RD " % (name.encode(), len(cs)) + cs + b" ND\n"
    private += b"end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\nmark currentfile closefile\n"
    cipher = eexec.encrypt(b"\0\0\0\0" + private, 55665)[0]
    trailer = ("0" * 64 + "\n") * 8 + "cleartomark\n"
    clear_bytes = "\n".join(clear).encode("latin-1")
    return clear_bytes, cipher, trailer.encode("latin-1")


def descriptor(name, flags, fontfile_key, fontfile_ref):
    return ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
            "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /%s %s >>" % (name, flags, fontfile_key, fontfile_ref))


def composite(name, unicode_of_cid, first_object):
    """A Type0 font over a CIDFontType2 whose CIDs are the glyph indices, with a /ToUnicode giving each CID's
    characters; its objects numbered from first_object."""
    n = first_object
    order = [".notdef"] + ["g%d" % cid for cid in range(1, len(unicode_of_cid) + 1)]
    program = truetype(order, [])
    entries = [(cid, "%04X" % value, 2) for cid, value in enumerate(unicode_of_cid, 1)]
    return [
        "<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H /DescendantFonts [%d 0 R] "
        "/ToUnicode %d 0 R >>" % (name, n + 1, n + 2),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW %d /CIDToGIDMap /Identity >>" % (name, n + 3, ADVANCE),
        stream(tounicode(entries)),
        descriptor(name, 4, "FontFile2", "%d 0 R" % (n + 4)),
        stream(program),
    ]


def fixture_truetype_codes():
    order = [".notdef", "g1", "g2", "g3"]
    program = truetype(order, [(1, 0, 6, {0x3F: "g1", 0x40: "g2", 0x41: "g3"})])
    font = ("<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+Combs /FirstChar 63 /LastChar 65 "
            "/Widths [600 600 600] /FontDescriptor 6 0 R >>")
    return "BT /F1 36 Tf 20 40 Td (?@AA) Tj ET", [font, descriptor("AAAAAA+Combs", 4, "FontFile2", "7 0 R"),
                                                    stream(program)], ""


def fixture_symbol_differences():
    font = ("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Type /Encoding /Differences "
            "[97 /mu /Omega /theta /radical] >> >>")
    return "BT /F1 36 Tf 20 40 Td (abcd) Tj ET", [font], ""


def fixture_type1_builtin():
    names = [".notdef", "A", "B", "g3", "g4"]
    clear, cipher, trailer = type1(names, {0x41: "A", 0x42: "B", 0xE0: "g3", 0xE1: "g4"}, blanks=("g3",))
    widths = " ".join("600" if code in (0x41, 0x42, 0xE0, 0xE1) else "0" for code in range(0x41, 0xE2))
    font = ("<< /Type /Font /Subtype /Type1 /BaseFont /BBBBBB+Combs /FirstChar 65 /LastChar 225 /Widths [%s] "
            "/FontDescriptor 6 0 R >>" % widths)
    return "BT /F1 60 Tf 20 30 Td <E1E0E1> Tj ET", [
        font, descriptor("BBBBBB+Combs", 4, "FontFile", "7 0 R"),
        stream(clear + b"\n" + cipher + b"\n" + trailer,
               "/Length1 %d /Length2 %d /Length3 %d " % (len(clear) + 1, len(cipher) + 1, len(trailer)))], ""


def fixture_type1_standard():
    # The program has "agrave", but its standard encoding files nothing under 0xE0: a code the encoding
    # leaves empty is the missing glyph, however a map made from the glyph names would read it.
    # Combs named g and p, without the descenders of those letters, are kept as outlines.
    names = [".notdef", "g", "p", "agrave"]
    clear, cipher, trailer = type1(names, None)
    widths = " ".join("600" if code in (0x67, 0x70, 0xE0) else "0" for code in range(0x67, 0xE1))
    font = ("<< /Type /Font /Subtype /Type1 /BaseFont /FFFFFF+Combs /FirstChar 103 /LastChar 224 /Widths [%s] "
            "/FontDescriptor 6 0 R >>" % widths)
    return "BT /F1 60 Tf 20 30 Td (gp) Tj <E0E0> Tj (pg) Tj ET", [
        font, descriptor("FFFFFF+Combs", 4, "FontFile", "7 0 R"),
        stream(clear + b"\n" + cipher + b"\n" + trailer,
               "/Length1 %d /Length2 %d /Length3 %d " % (len(clear) + 1, len(cipher) + 1, len(trailer)))], ""


CARLITO = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"


def fixture_soft_hyphen():
    """"- Berlin -" in a composite font of Carlito's glyphs (CIDs are its glyph indices), whose /ToUnicode reads
    the hyphens as soft hyphens and the blanks as no-break spaces, as some writers map them."""
    from fontTools import subset
    from fontTools.ttLib import TTFont
    font = TTFont(CARLITO)
    options = subset.Options()
    options.name_IDs = []
    options.notdef_outline = True
    options.hinting = False
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="- Berlin")
    subsetter.subset(font)
    font.recalcTimestamp = False
    font["head"].modified = font["head"].created
    cmap, order = font.getBestCmap(), font.getGlyphOrder()
    scale = 1000 / font["head"].unitsPerEm
    unicode_of = {"-": 0x00AD, " ": 0x00A0}
    cid_of = {char: order.index(cmap[ord(char)]) for char in "- Berlin"}
    entries = sorted((cid, "%04X" % unicode_of.get(char, ord(char)), 2) for char, cid in cid_of.items())
    widths = " ".join("%d [%d]" % (cid, round(font["hmtx"][order[cid]][0] * scale)) for cid, _, _ in entries)
    data = io.BytesIO()
    font.save(data)
    codes = "".join("%04X" % cid_of[char] for char in "- Berlin -")
    return "BT /F1 36 Tf 20 40 Td <%s> Tj ET" % codes, [
        "<< /Type /Font /Subtype /Type0 /BaseFont /GGGGGG+Calibri /Encoding /Identity-H /DescendantFonts [6 0 R] "
        "/ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GGGGGG+Calibri /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /W [%s] /CIDToGIDMap /Identity >>" % widths,
        stream(tounicode(entries)),
        descriptor("GGGGGG+Calibri", 32, "FontFile2", "9 0 R"),
        stream(data.getvalue()),
    ], ""


DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ARMENIAN = {"G": 0x0555, "a": 0x0572, "i": 0x056B, "n": 0x0576}


def latin_coded(with_cmap):
    """A TrueType program whose glyphs named after Latin letters draw DejaVu Sans' Armenian letters."""
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.pens.transformPen import TransformPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont
    source = TTFont(DEJAVU)
    scale = 1000 / source["head"].unitsPerEm
    cmap, glyph_set = source.getBestCmap(), source.getGlyphSet()
    order = [".notdef"] + sorted(ARMENIAN)
    glyphs, metrics = {".notdef": TTGlyphPen(None).glyph()}, {".notdef": (500, 0)}
    for name in order[1:]:
        pen, outline = TTGlyphPen(None), DecomposingRecordingPen(glyph_set)
        glyph_set[cmap[ARMENIAN[name]]].draw(outline)
        outline.replay(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        glyphs[name] = pen.glyph()
        metrics[name] = (round(glyph_set[cmap[ARMENIAN[name]]].width * scale), 0)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(name): name for name in order[1:]} if with_cmap else {})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Masht", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    if not with_cmap:
        del fb.font["cmap"]
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 0
    data = io.BytesIO()
    fb.font.save(data)
    widths = " ".join(str(metrics[chr(code)][0]) if chr(code) in metrics else "0" for code in range(0x47, 0x6F))
    font = ("<< /Type /Font /Subtype /TrueType /BaseFont /EEEEEE+Masht /FirstChar 71 /LastChar 110 "
            "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>" % widths)
    return "BT /F1 40 Tf 20 35 Td (Gain) Tj ET", [font, descriptor("EEEEEE+Masht", 32, "FontFile2", "7 0 R"),
                                                   stream(data.getvalue())], ""


def fixture_ocr_layer():
    text = "Scanned page"
    order = [".notdef", "g1"]
    program = truetype(order, [], blanks=tuple(order))
    entries = [(ord(c), "%04X" % ord(c), 2) for c in sorted(set(text))]
    codes = "".join("%04X" % ord(c) for c in text)
    content = ("0 0 1 rg 10 10 280 80 re f BT 3 Tr /F1 24 Tf 20 55 Td <%s> Tj 0 Tr 0 -30 Td <%s> Tj ET"
               % (codes, codes))
    return content, [
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H /DescendantFonts [6 0 R] "
        "/ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 500 /CIDToGIDMap 9 0 R >>",
        stream(tounicode(entries)),
        descriptor("GlyphLessFont", 4, "FontFile2", "10 0 R"),
        stream(bytes([0, 1]) * 256),
        stream(program),
    ], ""


def fixture_cid_hangul():
    return ("BT /F1 36 Tf 20 40 Td <00010002> Tj ET", composite("CCCCCC+Batang", [0xD55C, 0xAE00], 5), "")


def fixture_annot_indic():
    # Objects 5..9 are the font; 10 the appearance; 11 the annotation.
    objects = composite("DDDDDD+Mangal", [0x0915, 0x0916, 0x0A15], 5)
    appearance = "BT /F1 36 Tf 10 15 Td <000100020003> Tj ET"
    objects.append(stream(appearance, "/Type /XObject /Subtype /Form /BBox [0 0 200 60] "
                                      "/Resources << /Font << /F1 5 0 R >> >> "))
    objects.append("<< /Type /Annot /Subtype /FreeText /Rect [20 20 220 80] /F 4 /Contents <FEFF091509160A15> "
                   "/DA (/F1 36 Tf 0 g) /AP << /N 10 0 R >> >>")
    return "", objects, "/Annots [11 0 R]"


FIXTURES = {
    "truetype-codes": fixture_truetype_codes,
    "symbol-differences": fixture_symbol_differences,
    "type1-builtin": fixture_type1_builtin,
    "type1-standard": fixture_type1_standard,
    "soft-hyphen": fixture_soft_hyphen,
    "cid-hangul": fixture_cid_hangul,
    "annot-indic": fixture_annot_indic,
    "latin-coded": lambda: latin_coded(False),
    "latin-coded-cmap": lambda: latin_coded(True),
    "ocr-layer": fixture_ocr_layer,
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, make in FIXTURES.items():
        content, objects, page_extra = make()
        bodies = [
            b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
             ">> >> %s>>" % page_extra).encode("latin-1"),
            stream(content),
        ] + [b if isinstance(b, bytes) else b.encode("latin-1") for b in objects]
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(write_pdf(bodies))
    return 0


if __name__ == "__main__":
    sys.exit(main())
