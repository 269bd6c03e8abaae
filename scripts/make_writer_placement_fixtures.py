#!/usr/bin/python3
"""Writes the one-page PDFs of tests/data/pdf/writer_glyphs, which kw_to_pdf writes again as new PDFs: glyphs
whose places and faces must come through.

spacing.pdf     Helvetica set apart: letters spaced by Tc, words by Tw, letters moved apart by TJ offsets
                inside a word, and a line placed glyph by glyph, each by its own Td
narrow.pdf      the same kinds of spacing in a TrueType font that is not embedded and whose widths are four
                fifths of its installed face's: a substitute is drawn at the source's widths
faces.pdf       embedded TrueType subsets (of installed faces, renamed): a fixed-pitch face whose name tells
                nothing and whose descriptor says only that it is symbolic, a sans face whose name ends in the
                style word "Book", an italic serif face shown letter by letter between upright words and
                as a word of letters set a little apart, and a serif face whose name tells nothing and whose
                descriptor says only that it is not symbolic (its OS/2 table classes it serif)
weights.pdf     bold and italic faces whose names and descriptors tell no weight or slant (no /FontWeight,
                /StemV 0, /ItalicAngle 0), only their programs: a sans TrueType program without OS/2 table,
                bold by its head table's style bits and its name table; a serif Type 1 program, bold by
                FontInfo's /Weight, serif by its /FamilyName; a sans CFF program, bold and italic by its Top
                DICT's Weight and ItalicAngle
wrong-widths.pdf "THANN" in an embedded composite TrueType subset (Identity-H) whose /W widths belong to other
                glyphs: T, H and A take the default of 1000, N 278, and TJ moves set each letter at its own
                advance, so the first N's advance ends 0.44 em before the second N, where its ink about ends
bold-uncovered.pdf Japanese in an embedded composite TrueType subset of Droid Sans Fallback made bold (each
                glyph printed four times a little apart) and bold by its head and name tables only, as
                writers embed a bold CJK face: no installed bold face has these characters

Run with the system Python, which has fontTools (python3-fonttools); it reads the Liberation faces of
/usr/share/fonts. The cross-reference table is written with its offsets.

usage: make_writer_placement_fixtures.py [OUT_DIR]
"""
import io
import os
import sys
import zlib

from fontTools import subset
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "writer_glyphs")
FONTS = "/usr/share/fonts/truetype/liberation2"


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n" % (dictionary.encode(), len(data)) + data + b"\nendstream"


def write_pdf(objects):
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def page(fonts, content, extra=()):
    """fonts: the font dictionaries as /F1, /F2, ... numbered from 5; extra: objects after them."""
    names = " ".join("/F%d %d 0 R" % (i + 1, 5 + i) for i in range(len(fonts)))
    return write_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << %s >> >> >>"
        % names,
        stream("", content.encode()),
    ] + list(fonts) + list(extra))


def subset_face(path, text):
    """The face of the file at path with only the glyphs of text's characters (and .notdef, with its outline),
    renumbered from 1, without names or hinting."""
    font = TTFont(path)
    options = subset.Options()
    options.name_IDs = []
    options.notdef_outline = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def identity_to_unicode(name, gid):
    """A /ToUnicode CMap named name for two-byte codes: each glyph index of gid (character: index) to its
    character."""
    return ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /%s def /CMapType 2 def "
            "1 begincodespacerange <0000> <FFFF> endcodespacerange %d beginbfchar %s endbfchar endcmap "
            "CMapName currentdict /CMap defineresource pop end end"
            % (name, len(gid), " ".join("<%04X> <%04X>" % (g, ord(c)) for c, g in gid.items())))


def subset_program(path, text):
    """The face's glyphs for the characters of text (and the space), as a TrueType program with its widths
    per WinAnsi code 32..126 in thousandths of the em."""
    font = subset_face(path, text + " ")
    cmap = font.getBestCmap()
    scale = 1000 / font["head"].unitsPerEm
    widths = [round(font["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]
    out = io.BytesIO()
    font.save(out)
    return out.getvalue(), widths


def embedded_truetype(descriptor_object, name, path, text, flags, weight=400, angle=0):
    """A simple TrueType font, its descriptor (object descriptor_object) and its program (the next object)."""
    program, widths = subset_program(path, text)
    font = ("<< /Type /Font /Subtype /TrueType /BaseFont /%s /Encoding /WinAnsiEncoding /FirstChar 32 "
            "/LastChar 126 /Widths [%s] /FontDescriptor %d 0 R >>"
            % (name, " ".join(map(str, widths)), descriptor_object))
    descriptor = ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontWeight %d /ItalicAngle %d "
                  "/FontBBox [-200 -250 1200 950] /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 "
                  "/FontFile2 %d 0 R >>" % (name, flags, weight, angle, descriptor_object + 1))
    return font, descriptor, stream("/Length1 %d /Filter /FlateDecode" % len(program), zlib.compress(program))


# Places of "P m c B" set glyph by glyph, far apart and unevenly, as a writer that positions every glyph does.
GLYPH_BY_GLYPH = "(P) Tj 17 0 Td (m) Tj 21 0 Td (c) Tj 13 0 Td (B) Tj 26 0 Td (x) Tj 7.5 0 Td (y) Tj"

SPACED = ("BT /F1 16 Tf 4 Tc 20 160 Td (LETTER SPACED TITLE) Tj ET "
          "BT /F1 14 Tf 0 Tc 14 Tw 20 130 Td (words set far apart) Tj ET "
          "BT /F1 14 Tf 0 Tw 20 100 Td [(T) -260 (H) -260 (A) -260 (N) -260 (N) -700 (spread)] TJ ET "
          "BT /F1 14 Tf 20 70 Td " + GLYPH_BY_GLYPH + " ET "
          "BT /F1 14 Tf 20 40 Td (plain words close together) Tj ET")


def narrow_font():
    """Liberation Sans's widths at four fifths: a narrow face of the same design, not embedded."""
    font = TTFont(os.path.join(FONTS, "LiberationSans-Regular.ttf"))
    cmap = font.getBestCmap()
    scale = 1000 / font["head"].unitsPerEm
    widths = [round(font["hmtx"][cmap[c]][0] * scale * 0.8) for c in range(32, 127)]
    return ("<< /Type /Font /Subtype /TrueType /BaseFont /ArialNarrow /Encoding /WinAnsiEncoding /FirstChar 32 "
            "/LastChar 126 /Widths [%s] /FontDescriptor 6 0 R >>" % " ".join(map(str, widths)),
            "<< /Type /FontDescriptor /FontName /ArialNarrow /Flags 32 /FontWeight 400 /ItalicAngle 0 "
            "/FontBBox [-200 -250 1200 950] /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >>")


MATH = "D c p n"


def faces():
    mono = embedded_truetype(11, "QRSTUV+Typist", os.path.join(FONTS, "LiberationMono-Regular.ttf"),
                             "Fixed pitch words", 4)
    book = embedded_truetype(13, "QRSTUW+Avenir-Book", os.path.join(FONTS, "LiberationSans-Regular.ttf"),
                             "Sans words in a Book face", 32)
    italic = embedded_truetype(15, "QRSTUX+TimesNewRomanPS-ItalicMT",
                               os.path.join(FONTS, "LiberationSerif-Italic.ttf"), MATH, 4 + 64, 400, -16)
    serif = embedded_truetype(17, "QRSTUY+Qwerty", os.path.join(FONTS, "LiberationSerif-Regular.ttf"),
                              "Serif words by the program", 32)
    content = ("BT /F6 14 Tf 20 185 Td (Serif words by the program) Tj ET "
               "BT /F3 14 Tf 20 160 Td (Fixed pitch words) Tj ET "
               "BT /F4 14 Tf 20 130 Td (Sans words in a Book face) Tj ET "
               # D = log c + p log n: the italic letters in their font, the rest upright.
               "BT /F5 14 Tf 20 100 Td (D) Tj /F1 14 Tf 12 0 Td (= log) Tj /F5 14 Tf 36 0 Td (c) Tj "
               "/F1 14 Tf 9 0 Td (+) Tj /F5 14 Tf 12 0 Td (p) Tj /F1 14 Tf 9 0 Td (log) Tj /F5 14 Tf 23 0 Td (n) Tj ET "
               "BT /F1 14 Tf 20 70 Td (Upright words for scale) Tj ET "
               # Italic letters set a little apart, as formulas set them: the letters keep their width.
               "BT /F5 14 Tf 1.5 Tc 20 40 Td (pcnDpc) Tj 0 Tc ET")
    fonts = ["<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
             mono[0], book[0], italic[0], serif[0]]
    return page(fonts, content, [mono[1], mono[2], book[1], book[2], italic[1], italic[2], serif[1], serif[2]])


def scaled_outlines(path, text):
    """The glyphs of the face for the characters of text and the space, in thousandths of the em: name ->
    (advance, recording of the outline), and the name of each character."""
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.pens.transformPen import TransformPen
    font = TTFont(path)
    cmap, glyph_set = font.getBestCmap(), font.getGlyphSet()
    scale = 1000 / font["head"].unitsPerEm
    glyphs, names = {}, {}
    for char in sorted(set(text + " ")):
        name = cmap[ord(char)]
        names[char] = name
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(TransformPen(recording, (scale, 0, 0, scale, 0, 0)))
        glyphs[name] = (round(glyph_set[name].width * scale), recording)
    return glyphs, names


class T1Pen:
    """Type 1 charstring operators of an outline (quadratic curves raised to cubic), in whole units."""

    def __init__(self, advance):
        self.ops, self.at = [0, advance, "hsbw"], (0, 0)

    def _rel(self, *points):
        out = []
        for x, y in points:
            x, y = round(x), round(y)
            out += [x - self.at[0], y - self.at[1]]
            self.at = (x, y)
        return out

    def moveTo(self, p):
        self.ops += self._rel(p) + ["rmoveto"]

    def lineTo(self, p):
        self.ops += self._rel(p) + ["rlineto"]

    def curveTo(self, *points):
        self.ops += self._rel(*points) + ["rrcurveto"]

    def qCurveTo(self, *points):
        from fontTools.pens.basePen import decomposeQuadraticSegment
        for control, end in decomposeQuadraticSegment(points):
            start = self.at
            c1 = (start[0] + 2 / 3 * (control[0] - start[0]), start[1] + 2 / 3 * (control[1] - start[1]))
            c2 = (end[0] + 2 / 3 * (control[0] - end[0]), end[1] + 2 / 3 * (control[1] - end[1]))
            self.curveTo(c1, c2, end)

    def closePath(self):
        self.ops.append("closepath")

    endPath = closePath

    def bytes(self):
        from fontTools.misc.psCharStrings import T1CharString
        charstring = T1CharString(program=self.ops + ["endchar"])
        charstring.compile()
        return charstring.bytecode


def type1_program(path, text, font_name, font_info):
    """A Type 1 program of the face's glyphs for text, with a standard encoding and the FontInfo entries
    given (name -> PostScript value)."""
    from fontTools.misc import eexec
    glyphs, names = scaled_outlines(path, text)
    info = ["/%s %s def" % item for item in font_info.items()]
    clear = ["%%!PS-AdobeFont-1.0: %s 001" % font_name, "12 dict begin",
             "/FontInfo %d dict dup begin" % len(info)] + info + [
             "end readonly def", "/FontName /%s def" % font_name, "/PaintType 0 def", "/FontType 1 def",
             "/FontMatrix [0.001 0 0 0.001 0 0] readonly def", "/FontBBox {-200 -250 1200 950} readonly def",
             "/Encoding StandardEncoding def", "currentdict end", "currentfile eexec", ""]
    order = [".notdef"] + sorted(glyphs)
    private = (b"dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
               b"/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
               b"/BlueValues [] def\n/MinFeature{16 16} def\n/password 5839 def\n/Subrs 0 array\n")
    private += b"2 index /CharStrings %d dict dup begin\n" % len(order)
    for name in order:
        pen = T1Pen(glyphs[name][0] if name in glyphs else 500)
        if name in glyphs:
            glyphs[name][1].replay(pen)
        charstring = eexec.encrypt(b"\0\0\0\0" + pen.bytes(), 4330)[0]
        private += b"/%s %d RD " % (name.encode(), len(charstring)) + charstring + b" ND\n"
    private += (b"end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\n"
                b"mark currentfile closefile\n")
    cipher = eexec.encrypt(b"\0\0\0\0" + private, 55665)[0]
    clear_bytes = "\n".join(clear).encode("latin-1") + b"\n"
    trailer = (("0" * 64 + "\n") * 8 + "cleartomark\n").encode("latin-1")
    return clear_bytes, cipher, trailer, glyphs, names


def cff_program(path, text, font_name, top):
    """A bare CFF program of the face's glyphs for text, with a standard encoding and the Top DICT entries
    given."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    glyphs, names = scaled_outlines(path, text)
    order = [".notdef"] + sorted(glyphs)
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({})
    charstrings = {}
    for name in order:
        pen = T2CharStringPen(glyphs[name][0] if name in glyphs else 500, None)
        if name in glyphs:
            glyphs[name][1].replay(pen)
        charstrings[name] = pen.getCharString()
    builder.setupCFF(font_name, dict(top), charstrings, {})
    data = io.BytesIO()
    builder.font["CFF "].cff.compile(data, builder.font)
    return data.getvalue(), glyphs, names


def simple_font(subtype, name, glyphs, names, descriptor_object):
    widths = [glyphs[names[chr(c)]][0] if chr(c) in names else 0 for c in range(32, 127)]
    return ("<< /Type /Font /Subtype /%s /BaseFont /%s /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 "
            "/Widths [%s] /FontDescriptor %d 0 R >>" % (subtype, name, " ".join(map(str, widths)), descriptor_object))


def silent_descriptor(name, flags, fontfile_key, fontfile_object):
    """A descriptor that tells neither weight nor slant: no /FontWeight, /StemV 0, /ItalicAngle 0."""
    return ("<< /Type /FontDescriptor /FontName /%s /Flags %d /ItalicAngle 0 /FontBBox [-200 -250 1200 950] "
            "/Ascent 900 /Descent -250 /CapHeight 700 /StemV 0 /%s %d 0 R >>"
            % (name, flags, fontfile_key, fontfile_object))


BOLD_TRUETYPE = "Bold by the name table"
BOLD_TYPE1 = "Bold serif by FontInfo"
BOLD_CFF = "Bold italic by the Top DICT"


def bold_by_tables(font):
    """Makes the program bold by its head table's style bits and its name table ("Qwerty Bold") only, with
    fixed dates, which keep the file the same from run to run."""
    font["name"].names = []
    font["name"].setName("Qwerty", 1, 3, 1, 0x409)
    font["name"].setName("Bold", 2, 3, 1, 0x409)
    font["name"].setName("Qwerty Bold", 4, 3, 1, 0x409)
    font["head"].macStyle = 1
    font.recalcTimestamp = False
    font["head"].modified = font["head"].created


def weights():
    # A TrueType program without OS/2 table, bold by its head table's style bits and its name table only.
    font = subset_face(os.path.join(FONTS, "LiberationSans-Bold.ttf"), BOLD_TRUETYPE + " ")
    del font["OS/2"]
    bold_by_tables(font)
    cmap = font.getBestCmap()
    scale = 1000 / font["head"].unitsPerEm
    truetype_widths = [round(font["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]
    out = io.BytesIO()
    font.save(out)
    truetype = out.getvalue()
    truetype_font = ("<< /Type /Font /Subtype /TrueType /BaseFont /Qwerty /Encoding /WinAnsiEncoding /FirstChar 32 "
                     "/LastChar 126 /Widths [%s] /FontDescriptor 8 0 R >>" % " ".join(map(str, truetype_widths)))
    clear, cipher, trailer, t1_glyphs, t1_names = type1_program(
        os.path.join(FONTS, "LiberationSerif-Bold.ttf"), BOLD_TYPE1, "Asdf",
        {"FamilyName": "(Asdf Roman)", "Weight": "(Bold)", "ItalicAngle": "0", "isFixedPitch": "false"})
    cff, cff_glyphs, cff_names = cff_program(
        os.path.join(FONTS, "LiberationSans-BoldItalic.ttf"), BOLD_CFF, "Zxcv",
        {"FamilyName": "Zxcv Sans", "Weight": "Bold", "ItalicAngle": -12})
    content = ("BT /F1 14 Tf 20 150 Td (%s) Tj ET BT /F2 14 Tf 20 110 Td (%s) Tj ET "
               "BT /F3 14 Tf 20 70 Td (%s) Tj ET" % (BOLD_TRUETYPE, BOLD_TYPE1, BOLD_CFF))
    fonts = [truetype_font, simple_font("Type1", "QRSTVB+Asdf", t1_glyphs, t1_names, 10),
             simple_font("Type1", "QRSTVC+Zxcv", cff_glyphs, cff_names, 12)]
    return page(fonts, content, [
        silent_descriptor("Qwerty", 4, "FontFile2", 9),
        stream("/Length1 %d /Filter /FlateDecode" % len(truetype), zlib.compress(truetype)),
        silent_descriptor("QRSTVB+Asdf", 32, "FontFile", 11),
        stream("/Length1 %d /Length2 %d /Length3 %d" % (len(clear), len(cipher), len(trailer)),
               clear + cipher + trailer),
        silent_descriptor("QRSTVC+Zxcv", 32, "FontFile3", 13),
        stream("/Subtype /Type1C", cff),
    ])


def wrong_widths():
    """Liberation Sans's T, H, A and N as CIDs of their glyph indices, with widths keyed wrongly."""
    font = subset_face(os.path.join(FONTS, "LiberationSans-Regular.ttf"), "THAN")
    cmap = font.getBestCmap()
    gid = {c: font.getGlyphID(cmap[ord(c)]) for c in "THAN"}
    scale = 1000 / font["head"].unitsPerEm
    advance = {c: round(font["hmtx"][cmap[ord(c)]][0] * scale) for c in "THAN"}
    width = {"T": 1000, "H": 1000, "A": 1000, "N": 278}
    out = io.BytesIO()
    font.save(out)
    program = out.getvalue()
    shows = []
    for i, c in enumerate("THANN"):
        shows.append("<%04X>" % gid[c])
        if i < 4:
            shows.append("%d" % (width[c] - advance[c]))
    to_unicode = identity_to_unicode("WW-UCS", gid)
    type0 = ("<< /Type /Font /Subtype /Type0 /BaseFont /WWWWWW+ArialMT /Encoding /Identity-H /ToUnicode 9 0 R "
             "/DescendantFonts [6 0 R] >>")
    cid = ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /WWWWWW+ArialMT /CIDSystemInfo << /Registry (Adobe) "
           "/Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity /DW 1000 /W [%d [278]] "
           "/FontDescriptor 7 0 R >>" % gid["N"])
    descriptor = ("<< /Type /FontDescriptor /FontName /WWWWWW+ArialMT /Flags 32 /ItalicAngle 0 "
                  "/FontBBox [-665 -325 2000 1040] /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 "
                  "/FontFile2 8 0 R >>")
    content = "BT /F1 20 Tf 10 100 Td [%s] TJ ET" % " ".join(shows)
    return page([type0], content, [cid, descriptor,
                                   stream("/Length1 %d /Filter /FlateDecode" % len(program), zlib.compress(program)),
                                   stream("", to_unicode.encode())])


def bold_uncovered():
    """Droid Sans Fallback's glyphs for BOLD_CJK made bold, as CIDs of their glyph indices; the program is
    bold by its head table's style bits and its name table only."""
    font = subset_face("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", BOLD_CJK)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    step = round(font["head"].unitsPerEm * 0.07)
    bold = {}
    for c in BOLD_CJK:
        pen = TTGlyphPen(glyphs)
        for dx, dy in ((0, 0), (step, 0), (0, step), (step, step)):
            glyphs[cmap[ord(c)]].draw(TransformPen(pen, (1, 0, 0, 1, dx, dy)))
        bold[cmap[ord(c)]] = pen.glyph()
    for name, glyph in bold.items():
        font["glyf"][name] = glyph
    bold_by_tables(font)
    gid = {c: font.getGlyphID(cmap[ord(c)]) for c in BOLD_CJK}
    out = io.BytesIO()
    font.save(out)
    program = out.getvalue()
    to_unicode = identity_to_unicode("BU-UCS", gid)
    type0 = ("<< /Type /Font /Subtype /Type0 /BaseFont /Qwerty /Encoding /Identity-H /ToUnicode 9 0 R "
             "/DescendantFonts [6 0 R] >>")
    cid = ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Qwerty /CIDSystemInfo << /Registry (Adobe) "
           "/Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity /DW 1000 /FontDescriptor 7 0 R >>")
    descriptor = ("<< /Type /FontDescriptor /FontName /Qwerty /Flags 4 /ItalicAngle 0 "
                  "/FontBBox [0 -150 1000 900] /Ascent 900 /Descent -150 /CapHeight 700 /StemV 0 "
                  "/FontFile2 8 0 R >>")
    content = "BT /F1 30 Tf 20 100 Td <%s> Tj ET" % "".join("%04X" % gid[c] for c in BOLD_CJK)
    return page([type0], content, [cid, descriptor,
                                   stream("/Length1 %d /Filter /FlateDecode" % len(program), zlib.compress(program)),
                                   stream("", to_unicode.encode())])


BOLD_CJK = "日本語の太字"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    files = {
        "spacing.pdf": page([helvetica], SPACED),
        "narrow.pdf": page([narrow_font()[0]], SPACED, [narrow_font()[1]]),
        "faces.pdf": faces(),
        "weights.pdf": weights(),
        "wrong-widths.pdf": wrong_widths(),
        "bold-uncovered.pdf": bold_uncovered(),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
