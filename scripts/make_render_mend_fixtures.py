#!/usr/bin/python3
"""Writes pages of tests/data/pdf/render for scripts/compare_renders.sh, each drawn wrongly once:

- text-truetype-cmaps.pdf: simple fonts with embedded TrueType programs whose character maps disagree, so
  that only the map the font's flags and encoding choose draws the right shapes: a symbolic font with a
  Macintosh map and a symbol map (codes at U+F041), a non-symbolic font without /Encoding with a Macintosh map
  and a Unicode map, a MacRomanEncoding font whose names lead to other Macintosh codes than their Unicode
  values (the program has no Unicode map), and a symbolic font whose /Differences names reach glyphs only through the post table.
- text-cff-opentype-cid.pdf: a composite font whose program is a CID-keyed CFF wrapped in OpenType
  (FontFile3 /OpenType), CIDs 30-45 at glyph indices 1-16 (tests/data/fonts/cff/cid_fdselect0.cff).
- text-long-font-name.pdf: a font resource whose name is 141 bytes long.
- text-substitute-widths.pdf: fonts without programs whose /Widths are narrower than the installed face
  drawn for them, and names that ask for bold ("-Demi", "Black") and italic faces.
- pages-root-is-page.pdf: a catalog whose /Pages is the page itself.
- image-mask-gray.pdf: an image whose /Mask is a one-bit DeviceGray image without /ImageMask.
- image-not-jpeg.pdf: a DCTDecode image whose data is no JPEG.
- pattern-in-form.pdf: a tiling pattern selected inside a form XObject whose matrix moves it: the cells
  start from the form's space.
- pattern-line-state.pdf: the same pattern filled twice, the second time after "5 w [2 1] 0 d 1 j": the cells
  stroke with the line parameters of a fresh state both times.
- forms/need-appearances.pdf: text and choice fields with values and no appearances in a form that asks
  viewers to make them: fonts, sizes (0: fitted), colours and alignments of /DA and /Q, a value inherited
  from the parent field, a combo box, multi-line and comb fields. In a folder of its own, as it is compared
  with the oracles drawing annotations (KW_RENDER_ANNOTS=1 scripts/compare_renders.sh DIR).

Every right glyph is a bar or block; every wrong one a small square, so a wrong look-up shows in the
comparison. Needs python3-fonttools; run with the system Python from the repository root:
    /usr/bin/python3 scripts/make_render_mend_fixtures.py
"""
import io
import os
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "pdf", "render")
CID_CFF = os.path.join(ROOT, "tests", "data", "fonts", "cff", "cid_fdselect0.cff")

# Right shapes, one per letter, and the small square that marks a wrong look-up.
SHAPES = {
    "bar": [(100, 0), (300, 0), (300, 700), (100, 700)],
    "block": [(50, 0), (650, 0), (650, 350), (50, 350)],
    "wedge": [(50, 0), (650, 0), (350, 700)],
    "wrong": [(300, 600), (400, 600), (400, 700), (300, 700)],
}


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def fixed_times(font):
    """The same bytes on every run: no clock in the head table."""
    font.recalcTimestamp = False
    font["head"].created = font["head"].modified = 0x7C259DC0


def glyph(points):
    pen = TTGlyphPen(None)
    if points:
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def truetype(name, maps):
    """A TrueType program with glyphs .notdef, bar, block, wedge, wrong; maps: [(platform, encoding, {code:
    glyph name})]."""
    order = [".notdef", "bar", "block", "wedge", "wrong"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf({n: glyph(SHAPES.get(n, [])) for n in order})
    fb.setupHorizontalMetrics({n: (700, min((p[0] for p in SHAPES.get(n, [(0, 0)])))) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=True)
    tables = []
    for platform, encoding, mapping in maps:
        sub = CmapSubtable.newSubtable(4 if platform != 1 else 6)
        sub.platformID, sub.platEncID, sub.language = platform, encoding, 0
        sub.cmap = dict(mapping)
        tables.append(sub)
    fb.font["cmap"].tables = tables
    buf = io.BytesIO()
    fixed_times(fb.font)
    fb.font.save(buf)
    return buf.getvalue()


def page(media_box, content, fonts, extra_objects=(), root_is_page=False):
    """One page; fonts are (tag, dictionary body), numbered from 5, extra objects after them."""
    font_refs = b" ".join(b"/%s %d 0 R" % (tag.encode(), 5 + i) for i, (tag, _) in enumerate(fonts))
    resources = b"<< /Font << %s >> >>" % font_refs
    if root_is_page:
        objects = [b"<< /Type /Catalog /Pages 3 0 R >>", b"<< >>",
                   b"<< /Type /Page /MediaBox [%s] /Resources %s /Contents 4 0 R >>" % (media_box.encode(), resources)]
    else:
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [%s] /Resources %s /Contents 4 0 R >>"
                   % (media_box.encode(), resources)]
    objects.append(stream(content.encode("latin-1")))
    objects += [body.encode("latin-1") if isinstance(body, str) else body for _, body in fonts]
    objects += list(extra_objects)
    return write_pdf(objects)


def truetype_cmaps():
    right = {0x41: "bar", 0x42: "block", 0x43: "wedge"}
    wrong = {0x41: "wrong", 0x42: "wrong", 0x43: "wrong"}
    programs = [
        # Symbolic: the symbol map wins over the Macintosh map.
        ("SymbolMaps", 4, "", [(1, 0, wrong), (3, 0, {0xF000 + c: g for c, g in right.items()})]),
        # Non-symbolic without /Encoding: the Macintosh map takes the codes themselves.
        ("MacMaps", 32, "", [(1, 0, right), (3, 1, wrong)]),
        # MacRomanEncoding: Adieresis, Aring and Ccedilla are Macintosh codes 0x80-0x82.
        ("MacRoman", 32, "/Encoding /MacRomanEncoding",
         [(1, 0, {0x80: "bar", 0x81: "block", 0x82: "wedge", 0xC4: "wrong", 0xC5: "wrong", 0xC7: "wrong"})]),
        # Symbolic with names: no map has the codes, the post table has the names.
        ("PostNames", 4, "/Encoding << /Differences [65 /bar /block /wedge] >>", [(3, 1, {0x263A: "wrong"})]),
    ]
    fonts, extra, lines = [], [], []
    for i, (name, flags, encoding, maps) in enumerate(programs):
        data = truetype(name, maps)
        descriptor = 5 + len(programs) + 2 * i
        first = 0x80 if name == "MacRoman" else 65
        fonts.append(("F%d" % (i + 1), "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+%s /FirstChar %d "
                      "/LastChar %d /Widths [700 700 700] %s /FontDescriptor %d 0 R >>"
                      % (name, first, first + 2, encoding, descriptor)))
        extra.append(b"<< /Type /FontDescriptor /FontName /ABCDEF+%s /Flags %d /FontBBox [0 -200 700 800] "
                     b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
                     % (name.encode(), flags, descriptor + 1))
        extra.append(stream(zlib.compress(data), b"/Length1 %d /Filter /FlateDecode " % len(data)))
        shown = "<808182>" if name == "MacRoman" else "(ABC)"
        lines.append("BT /F%d 36 Tf 12 %d Td %s Tj ET" % (i + 1, 156 - 48 * i, shown))
    return page("0 0 150 201", " ".join(lines), fonts, extra)


def opentype_cid():
    from fontTools import cffLib
    data = open(CID_CFF, "rb").read()
    cff = cffLib.CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    order = list(cff.topDictIndex[0].charset)
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupHorizontalMetrics({n: (600, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CIDWrapped", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    table = newTable("CFF ")
    table.decompile(data, fb.font)
    fb.font["CFF "] = table
    fb.font.sfntVersion = "OTTO"
    buf = io.BytesIO()
    fixed_times(fb.font)
    fb.font.save(buf)
    program = buf.getvalue()
    content = ("BT /F1 24 Tf 6 60 Td <001E001F0020002100220023002400250026> Tj ET "
               "BT /F1 24 Tf 6 24 Td <00270028002900 2A002B002C002D> Tj ET")
    fonts = [("F1", "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+CIDWrapped /Encoding /Identity-H "
                    "/DescendantFonts [6 0 R] >>")]
    extra = [
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+CIDWrapped /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (Identity) /Supplement 0 >> /DW 600 /FontDescriptor 7 0 R >>",
        b"<< /Type /FontDescriptor /FontName /ABCDEF+CIDWrapped /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
        b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
        stream(program, b"/Subtype /OpenType "),
    ]
    return page("0 0 240 99", content, fonts, extra)


def long_font_name():
    tag = "F" + "abcdefghij" * 14
    content = "BT /%s 24 Tf 12 24 Td (Long) Tj ET" % tag
    return page("0 0 120 72", content, [(tag, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")])


def substitute_widths():
    widths = " ".join(["420"] * 26)
    fonts = [
        ("F1", "<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FirstChar 97 /LastChar 122 /Widths [%s] "
               "/Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>" % widths),
        ("F2", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Demi /Encoding /WinAnsiEncoding >>"),
        ("F3", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-Black /Encoding /WinAnsiEncoding >>"),
    ]
    content = ("BT /F1 24 Tf 6 84 Td (wwwwmmmm) Tj ET "
               "BT /F2 24 Tf 6 48 Td (Heavy) Tj ET "
               "BT /F3 24 Tf 6 12 Td (Black) Tj ET")
    extra = [b"<< /Type /FontDescriptor /FontName /Verdana /Flags 32 /FontBBox [-50 -200 1000 900] "
                                 b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"]
    return page("0 0 210 120", content, fonts, extra)


def root_is_page():
    content = "0 0 1 rg 12 12 60 60 re f BT /F1 24 Tf 12 84 Td (Page) Tj ET"
    return page("0 0 120 120", content, [("F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")],
                root_is_page=True)


def xobject_page(media_box, content, xobjects, extra_objects=()):
    """One page whose XObjects are (tag, body) numbered from 5, extra objects after them."""
    refs = b" ".join(b"/%s %d 0 R" % (tag.encode(), 5 + i) for i, (tag, _) in enumerate(xobjects))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [%s] /Resources << /XObject << %s >> >> /Contents 4 0 R >>"
               % (media_box.encode(), refs), stream(content.encode("latin-1"))]
    objects += [body for _, body in xobjects]
    objects += list(extra_objects)
    return write_pdf(objects)


def mask_gray():
    colours = bytes([200, 30, 30]) * 64
    rows = [bytes([0b11110000]) if y < 4 else bytes([0b00001111]) for y in range(8)]
    image = stream(colours, b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                            b"/BitsPerComponent 8 /Mask 6 0 R ")
    mask = stream(b"".join(rows), b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                  b"/BitsPerComponent 1 ")
    return xobject_page("0 0 120 120", "q 96 0 0 96 12 12 cm /Im1 Do Q", [("Im1", image)], [mask])


def not_jpeg():
    image = stream(b"this is plain text and no picture at all",
                   b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   b"/Filter /DCTDecode ")
    return xobject_page("0 0 120 120", "q 96 0 0 96 12 12 cm /Im1 Do Q", [("Im1", image)])


def pattern_in_form():
    cell = b"1 0 0 rg 0 0 6 6 re f"
    pattern = stream(cell, b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] "
                           b"/XStep 12 /YStep 12 /Resources << >> ")
    form = stream(b"/Pattern cs /P1 scn 0 0 60 60 re f",
                  b"/Type /XObject /Subtype /Form /BBox [0 0 60 60] /Matrix [1 0 0 1 21 21] "
                  b"/Resources << /Pattern << /P1 6 0 R >> >> ")
    return xobject_page("0 0 120 120", "1 0 0 1 5 5 cm /Fm1 Do", [("Fm1", form)], [pattern])


def pattern_line_state():
    cell = b"0 0 1 RG 2 2 8 8 re S"
    pattern = stream(cell, b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] "
                           b"/XStep 12 /YStep 12 /Resources << >> ")
    content = "/Pattern cs /P1 scn 6 6 50 108 re f 5 w [2 1] 0 d 1 j /P1 scn 64 6 50 108 re f"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 120] /Resources << /Pattern << /P1 5 0 R >> >> "
               b"/Contents 4 0 R >>", stream(content.encode()), pattern]
    return write_pdf(objects)


def need_appearances():
    fields = [
        "/FT /Tx /T (times) /V (Times in blue) /DA (/TiRo 14 Tf 0 0 1 rg) /Rect [10 250 230 274]",
        "/FT /Tx /T (auto) /V (Fitted red) /Q 1 /DA (/Helv 0 Tf 1 0 0 rg) /Rect [10 210 230 240]",
        "/FT /Tx /T (right) /V (Courier right) /Q 2 /DA (/Cour 10 Tf 0 g) /Rect [10 180 230 200]",
        "/Parent 12 0 R /Rect [10 150 230 170]",
        "/FT /Ch /Ff 131072 /T (combo) /V (Chosen) /Opt [(Chosen) (Other)] /DA (/Helv 12 Tf 0 0.5 0 rg) "
        "/Rect [10 120 230 140]",
        "/FT /Tx /Ff 4096 /T (multi) /V (First line\rSecond line of the field) /DA (/Helv 10 Tf 0 g) "
        "/Rect [10 60 230 110]",
        "/FT /Tx /Ff 16777216 /MaxLen 5 /T (comb) /V (12345) /DA (/Cour 12 Tf 0 g) /Rect [10 20 130 44]",
    ]
    widgets = [b"<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R %s >>" % f.encode() for f in fields]
    objects = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 12 0 R 9 0 R 10 0 R 11 0 R] "
               b"/NeedAppearances true /DR << /Font << /Helv 13 0 R /TiRo 14 0 R /Cour 15 0 R >> >> >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 284] /Contents 4 0 R "
               b"/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
               stream(b"0.5 g 0 0 240 2 re f")] + widgets + [
               b"<< /FT /Tx /T (parent) /V (Inherited value) /DA (/Helv 12 Tf 0 g) /Kids [8 0 R] >>",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"]
    return write_pdf(objects)


FIXTURES = {
    "text-truetype-cmaps": truetype_cmaps,
    "text-cff-opentype-cid": opentype_cid,
    "text-long-font-name": long_font_name,
    "text-substitute-widths": substitute_widths,
    "pages-root-is-page": root_is_page,
    "image-mask-gray": mask_gray,
    "image-not-jpeg": not_jpeg,
    "pattern-in-form": pattern_in_form,
    "pattern-line-state": pattern_line_state,
    "forms/need-appearances": need_appearances,
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(os.path.join(out_dir, "forms"), exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
