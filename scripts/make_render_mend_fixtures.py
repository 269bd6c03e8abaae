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
- text-type3-d1.pdf: a Type 3 font of FontMatrix 0.001 whose glyphs start with d1 (one sets a colour that
  an uncoloured glyph ignores).
- text-cid-cff-widths.pdf: a composite font over a bare CID-keyed CFF program (FontFile3 /CIDFontType0C)
  whose /W gives advances in both of its forms and /DW the rest.
- image-icc-transfer.pdf: an ICCBased image under an ExtGState whose /TR is an array of four functions.
- image-inline-calrgb-decode.pdf: an inline image naming a CalRGB colour space resource, with /Decode
  inverting its samples.
- pattern-indexed-ccitt-mask.pdf: an uncoloured tiling pattern over an Indexed base whose cell paints a
  CCITT-coded image mask.
- text-serif-program-sans-name.pdf: embedded serif programs (bare CFF, TrueType) under names of sans faces,
  also under fonts whose /Subtype names the other kind of program.
- text-rise-scale-link.pdf: a web address shown with rise, horizontal scaling, leading and the ' and "
  operators, under a link annotation.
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


def type3_d1():
    fonts = [("F1", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                    "/CharProcs << /a 6 0 R /b 7 0 R /c 8 0 R /d 9 0 R >> "
                    "/Encoding << /Type /Encoding /Differences [65 /a /b /c /d] >> "
                    "/FirstChar 65 /LastChar 68 /Widths [1000 600 1000 1000] /Resources << >> >>")]
    rows = bytes([0b11000011, 0b10000001, 0, 0, 0, 0, 0b10000001, 0b11000011])
    extra = [stream(b"1000 0 0 0 800 800 d1 0 0 800 800 re f"),
             stream(b"600 0 0 0 500 1000 d1 0 1 0 rg 0 0 m 500 0 l 250 1000 l f"),
             # A bitmap glyph: an inline image mask, as bitmap fonts draw theirs.
             stream(b"1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " + rows +
                    b" EI Q"),
             # A glyph whose box says nothing.
             stream(b"1000 0 0 0 0 0 d1 100 0 600 800 re f")]
    return page("0 0 300 72", "1 0 0 rg BT /F1 36 Tf 10 16 Td (ABABCD) Tj ET", fonts, extra)


def cid_cff_widths():
    program = open(CID_CFF, "rb").read()
    content = ("BT /F1 24 Tf 6 60 Td <001E001F0020002100220023002400250026> Tj ET "
               "BT /F1 24 Tf 6 24 Td [<0027> 500 <0028> -300 <0029002A002B002C002D>] TJ ET")
    fonts = [("F1", "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+CIDBare /Encoding /Identity-H "
                    "/DescendantFonts [6 0 R] >>")]
    extra = [
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+CIDBare /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (Identity) /Supplement 0 >> /DW 900 /W [30 [500 700 900] 33 36 1100] /FontDescriptor 7 0 R >>",
        b"<< /Type /FontDescriptor /FontName /ABCDEF+CIDBare /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
        b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
        stream(program, b"/Subtype /CIDFontType0C "),
    ]
    return page("0 0 300 99", content, fonts, extra)


def icc_transfer():
    """An RGB image under /TR arrays of exponential and of sampled functions, a gray one under a single
    function (each an identity), all ICCBased."""
    profile = open("/usr/share/color/icc/sRGB.icc", "rb").read()
    gray_profile = open("/usr/share/color/icc/Gray.icc", "rb").read()
    pixels = b"".join(bytes([255 * (x // 4), 60, 255 * (y // 4)]) for y in range(8) for x in range(8))
    grays = bytes(32 * x for y in range(8) for x in range(8))
    image = stream(pixels, b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace [/ICCBased 7 0 R] "
                           b"/BitsPerComponent 8 ")
    gray = stream(grays, b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace [/ICCBased 8 0 R] "
                         b"/BitsPerComponent 8 ")
    exponential = b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
    sampled = b"9 0 R"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] /Resources << /XObject << /Im1 5 0 R "
               b"/Im2 6 0 R >> /ExtGState << /GS1 << /Type /ExtGState /TR [%s %s %s %s] >> "
               b"/GS2 << /Type /ExtGState /TR [%s %s %s %s] >> /GS3 << /Type /ExtGState /TR %s >> >> >> "
               b"/Contents 4 0 R >>" % ((exponential,) * 4 + (sampled,) * 4 + (exponential,)),
               stream(b"q /GS1 gs 50 0 0 50 10 60 cm /Im1 Do Q q /GS2 gs 50 0 0 50 70 60 cm /Im1 Do Q "
                      b"q /GS3 gs 50 0 0 50 130 60 cm /Im2 Do Q"), image, gray,
               stream(profile, b"/N 3 /Alternate /DeviceRGB "), stream(gray_profile, b"/N 1 /Alternate /DeviceGray "),
               stream(bytes([0, 255]), b"/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 ")]
    return write_pdf(objects)


def inline_calrgb_decode():
    pixels = b"".join(bytes([255 * (x // 2), 255 * (y // 2), 0]) for y in range(4) for x in range(4))
    content = (b"q 96 0 0 96 12 12 cm BI /W 4 /H 4 /CS /CS1 /BPC 8 /D [1 0 1 0 1 0] ID " + pixels + b" EI Q")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 120] /Resources << /ColorSpace << /CS1 [/CalRGB "
               b"<< /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 "
               b"0.1192 0.1805 0.0722 0.9505] >>] >> >> /Contents 4 0 R >>", stream(content)]
    return write_pdf(objects)


def indexed_ccitt_mask():
    fax = open(os.path.join(ROOT, "tests", "data", "pdf", "filters", "ccitt", "shapes_g4.fax"), "rb").read()
    mask = stream(fax, b"/Type /XObject /Subtype /Image /Width 173 /Height 37 /ImageMask true /BitsPerComponent 1 "
                       b"/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 173 /Rows 37 >> ")
    cell = stream(b"q 173 0 0 37 0 0 cm /Im1 Do Q",
                  b"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 173 37] /XStep 173 "
                  b"/YStep 37 /Resources << /XObject << /Im1 6 0 R >> >> ")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Pattern << /P1 5 0 R >> "
               b"/ColorSpace << /CS1 [/Pattern [/Indexed /DeviceRGB 1 <FF00000000FF>]] >> >> /Contents 4 0 R >>",
               stream(b"/CS1 cs 1 /P1 scn 10 10 180 80 re f"), cell, mask]
    return write_pdf(objects)


def serif_program_sans_name():
    from fontTools import subset
    text = "Serif"
    programs = []
    for path in ("/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
                 "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"):
        options = subset.Options()
        options.name_IDs = []
        options.notdef_outline = True
        font = TTFont(path)
        sub = subset.Subsetter(options)
        sub.populate(text=text)
        sub.subset(font)
        if "head" in font:
            fixed_times(font)
        buf = io.BytesIO()
        if "CFF " in font:
            programs.append(font["CFF "].compile(font))
        else:
            font.save(buf)
            programs.append(buf.getvalue())
    cff, ttf = programs
    widths = " ".join(["600"] * 58)
    simple = "/FirstChar 65 /LastChar 122 /Widths [%s] " % widths
    # F3 and F4 take the programs of the other kind than their /Subtype says.
    fonts = [("F1", "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica %s/FontDescriptor 9 0 R >>" % simple),
             ("F2", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial %s/Encoding /WinAnsiEncoding "
                    "/FontDescriptor 11 0 R >>" % simple),
             ("F3", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold %s/Encoding /WinAnsiEncoding "
                    "/FontDescriptor 11 0 R >>" % simple),
             ("F4", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial %s/FontDescriptor 9 0 R >>" % simple)]
    extra = [b"<< /Type /FontDescriptor /FontName /ABCDEF+Helvetica /Flags 32 /FontBBox [-200 -300 1200 1000] "
             b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 10 0 R >>",
             stream(cff, b"/Subtype /Type1C "),
             b"<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-200 -300 1200 1000] "
             b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 12 0 R >>",
             stream(ttf, b"/Length1 %d " % len(ttf))]
    content = ("BT /F1 36 Tf 10 148 Td (Serif) Tj ET BT /F2 36 Tf 10 104 Td (Serif) Tj ET "
               "BT /F3 36 Tf 10 60 Td (Serif) Tj ET BT /F4 36 Tf 10 16 Td (Serif) Tj ET")
    return page("0 0 160 198", content, fonts, extra)


def rise_scale_link():
    fonts = [("F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")]
    content = ("q 0 0 300 150 re W n BT /F1 12 Tf 14 TL 10 130 Td (Visit) Tj 4 Ts 80 Tz "
               "(https://www.example.org/page) Tj 0 Ts 100 Tz T* (next line) Tj "
               "(at http://example.com/) ' 2 1 (www.example.net) \" -3 Ts ( low) Tj 0 Ts ET "
               # Size 1 in a text matrix of 12: rise and leading are in the text space that matrix scales.
               "BT 12 0 0 12 10 26 Tm /F1 1 Tf 90 Tz 0.25 Ts [(www.) -200 (example.org/a)] TJ 0 -1.2 TD "
               "0 Ts 1.1 TL (mailto:x@example.org) Tj T* 0.3 Ts (ftp.example.org) Tj ET Q")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Resources << /Font << /F1 5 0 R >> >> "
               b"/Contents 4 0 R /Annots [6 0 R] >>", stream(content.encode()), fonts[0][1].encode(),
               b"<< /Type /Annot /Subtype /Link /Rect [36 126 200 144] /Border [0 0 0] "
               b"/A << /S /URI /URI (https://www.example.org/page) >> >>"]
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
    "text-type3-d1": type3_d1,
    "text-cid-cff-widths": cid_cff_widths,
    "image-icc-transfer": icc_transfer,
    "image-inline-calrgb-decode": inline_calrgb_decode,
    "pattern-indexed-ccitt-mask": indexed_ccitt_mask,
    "text-serif-program-sans-name": serif_program_sans_name,
    "text-rise-scale-link": rise_scale_link,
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
