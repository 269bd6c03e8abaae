#!/usr/bin/python3
"""Writes the one-page PDFs of tests/data/pdf/text/decoding, each showing a short word through one way of
turning character codes into text that fonts of other writers use:

  cid-gidmap          CIDFontType2 whose /CIDToGIDMap stream reorders the glyphs; /ToUnicode by code
  truetype-symbolic   symbolic TrueType font, glyph names only in /Differences, no /ToUnicode
  cff-builtin         embedded CFF font without /Encoding: its own encoding names the glyphs
  type1-builtin       the same with a Type 1 program
  type3-tounicode     Type 3 font whose /ToUnicode disagrees with its glyph names' letters
  tounicode-strings   /ToUnicode values above U+FFFF and of several characters, in bfchar and bfrange
  ligature-names      ligature glyph names ("fi", "ffl", "f_f", "uni00660069") without /ToUnicode
  space-tounicode     code 32 mapped by /ToUnicode to another character
  cid-program-cmap    CIDFontType2, Identity, no /ToUnicode: the program's (3,1) cmap names the glyphs, one
                      glyph it does not name (and a post table without names) gives U+FFFD
  cid-partial-tounicode  the same font with a /ToUnicode that maps only the first two codes: the program
                      names the others, and the glyph it does not name gives U+FFFD, never its number
  truetype-program-post  symbolic TrueType font without /Encoding and /ToUnicode: codes reach glyphs through
                      the program's (3,0) cmap, whose post glyph names give the characters
  cff-cid-charset     CIDFontType0 over a name-keyed CFF program without /ToUnicode: the charset's glyph names

The TrueType and CFF programs are built with fontTools (python3-fonttools), the Type 1 program is written
and encrypted here; every glyph is a rectangle. The objects are written without offsets; qpdf rebuilds the
cross-reference table. Run with the system Python.

usage: make_text_decoding_fixtures.py [OUT_DIR]
"""
import io
import os
import subprocess
import sys
import tempfile

from fontTools.fontBuilder import FontBuilder
from fontTools.misc import eexec
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "text", "decoding")

# Glyph name -> (advance, height of its rectangle).
GLYPHS = {".notdef": (500, 0), "H": (700, 700), "L": (600, 700), "e": (500, 500), "i": (300, 700),
          "l": (300, 700), "n": (550, 500), "o": (550, 500), "period": (250, 100)}


def truetype(order, cmaps, keep_names=True):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        advance, height = GLYPHS[name]
        if height:
            pen.moveTo((50, 0)); pen.lineTo((50, height)); pen.lineTo((advance - 50, height))
            pen.lineTo((advance - 50, 0)); pen.closePath()
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (GLYPHS[name][0], 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=keep_names)
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
    tables = []
    for platform, encoding, mapping in cmaps:
        sub = CmapSubtable.newSubtable(4)
        sub.platformID, sub.platEncID, sub.language, sub.cmap = platform, encoding, 0, mapping
        tables.append(sub)
    fb.font["cmap"].tables = tables
    # Fixed dates keep the fixtures the same from run to run.
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 0
    data = io.BytesIO()
    fb.font.save(data)
    return data.getvalue()


def cff(names, encoding):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({})
    charstrings = {}
    for name in names:
        advance, height = GLYPHS[name]
        pen = T2CharStringPen(advance, None)
        if height:
            pen.moveTo((50, 0)); pen.lineTo((50, height)); pen.lineTo((advance - 50, height))
            pen.lineTo((advance - 50, 0)); pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF("Fixture", {"FullName": "Fixture"}, charstrings, {})
    top = fb.font["CFF "].cff.topDictIndex[0]
    top.Encoding = [encoding.get(code, ".notdef") for code in range(256)]
    data = io.BytesIO()
    fb.font["CFF "].cff.compile(data, fb.font)
    return data.getvalue()


def t1_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return bytes([255]) + v.to_bytes(4, "big", signed=True)


def t1_charstring(name):
    advance, height = GLYPHS[name]
    ops = t1_number(0) + t1_number(advance) + bytes([13])  # hsbw
    if height:
        width = advance - 100
        ops += t1_number(50) + t1_number(0) + bytes([21])  # rmoveto
        ops += t1_number(0) + t1_number(height) + bytes([5])  # rlineto
        ops += t1_number(width) + t1_number(0) + bytes([5])
        ops += t1_number(0) + t1_number(-height) + bytes([5])
        ops += bytes([9])  # closepath
    ops += bytes([14])  # endchar
    return eexec.encrypt(b"\0\0\0\0" + ops, 4330)[0]


def type1(names, encoding):
    clear = ["%!PS-AdobeFont-1.0: Fixture 001", "11 dict begin", "/FontName /Fixture def", "/PaintType 0 def",
             "/FontType 1 def", "/FontMatrix [0.001 0 0 0.001 0 0] readonly def", "/FontBBox {0 0 700 700} readonly def",
             "/Encoding 256 array", "0 1 255 {1 index exch /.notdef put} for"]
    clear += ["dup %d /%s put" % (code, name) for code, name in sorted(encoding.items())]
    clear += ["readonly def", "currentdict end", "currentfile eexec", ""]
    private = (b"dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
               b"/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
               b"/BlueValues [] def\n/MinFeature{16 16} def\n/password 5839 def\n/Subrs 0 array\n")
    private += b"2 index /CharStrings %d dict dup begin\n" % len(names)
    for name in names:
        cs = t1_charstring(name)
        private += b"/%s %d RD " % (name.encode(), len(cs)) + cs + b" ND\n"
    private += b"end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\nmark currentfile closefile\n"
    cipher = eexec.encrypt(b"\0\0\0\0" + private, 55665)[0]
    trailer = ("0" * 64 + "\n") * 8 + "cleartomark\n"
    clear_bytes = "\n".join(clear).encode("latin-1")
    return clear_bytes, cipher, trailer.encode("latin-1")


def stream(data, extra=""):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra.encode("latin-1")) + data + b"\nendstream"


def hexbytes(data):
    return data.hex().upper()


def tounicode(entries, ranges=()):
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CMapName /Fixture-UCS def /CMapType 2 def",
             "1 begincodespacerange <%s> <%s> endcodespacerange" % ("00" * entries[0][2], "FF" * entries[0][2])]
    lines.append("%d beginbfchar" % len(entries))
    lines += ["<%0*X> <%s>" % (2 * size, code, dst) for code, dst, size in entries]
    lines.append("endbfchar")
    if ranges:
        lines.append("%d beginbfrange" % len(ranges))
        lines += ["<%02X> <%02X> <%s>" % r for r in ranges]
        lines.append("endbfrange")
    lines += ["endcmap CMapName currentdict /CMap defineresource pop end end"]
    return "\n".join(lines)


def descriptor(name, flags, fontfile_key, fontfile_ref):
    return ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
            "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /%s %s >>" % (name, flags, fontfile_key, fontfile_ref))


def widths(codes, names):
    return "[%s]" % " ".join(str(GLYPHS[n][0]) for n in names)


def fixture_cid_gidmap():
    order = [".notdef", "e", "i", "L", "n"]
    program = truetype(order, [])
    # CIDs 1..4 show L, i, n, e: glyph indices 3, 2, 4, 1.
    gid_map = bytes([0, 0, 0, 3, 0, 2, 0, 4, 0, 1])
    objects = [
        "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+Fixture /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+Fixture /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 1000 /W [1 [600 300 550 500]] "
        "/CIDToGIDMap 9 0 R >>",
        stream(tounicode([(1, "004C", 2), (2, "0069", 2), (3, "006E", 2), (4, "0065", 2)])),
        descriptor("AAAAAA+Fixture", 4, "FontFile2", "10 0 R"),
        stream(gid_map),
        stream(program),
    ]
    return "BT /F1 24 Tf 20 40 Td <0001000200030004> Tj ET", objects


def fixture_truetype_symbolic():
    order = [".notdef", "H", "e", "l", "o"]
    mapping = {0xF001: "H", 0xF002: "e", 0xF003: "l", 0xF004: "o"}
    program = truetype(order, [(3, 0, mapping)])
    objects = [
        "<< /Type /Font /Subtype /TrueType /BaseFont /BBBBBB+Fixture /FirstChar 1 /LastChar 4 "
        "/Widths %s /Encoding << /Type /Encoding /Differences [1 /H /e /l /o] >> /FontDescriptor 6 0 R >>"
        % widths(None, ["H", "e", "l", "o"]),
        descriptor("BBBBBB+Fixture", 4, "FontFile2", "7 0 R"),
        stream(program),
    ]
    return "BT /F1 24 Tf 20 40 Td <0102030304> Tj ET", objects


def fixture_cff_builtin():
    program = cff([".notdef", "H", "i", "period"], {1: "H", 2: "i", 3: "period"})
    objects = [
        "<< /Type /Font /Subtype /Type1 /BaseFont /CCCCCC+Fixture /FirstChar 1 /LastChar 3 /Widths %s "
        "/FontDescriptor 6 0 R >>" % widths(None, ["H", "i", "period"]),
        descriptor("CCCCCC+Fixture", 4, "FontFile3", "7 0 R"),
        stream(program, "/Subtype /Type1C "),
    ]
    return "BT /F1 24 Tf 20 40 Td <010203> Tj ET", objects


def fixture_type1_builtin():
    clear, cipher, trailer = type1([".notdef", "H", "i", "period"], {1: "H", 2: "i", 3: "period"})
    objects = [
        "<< /Type /Font /Subtype /Type1 /BaseFont /DDDDDD+Fixture /FirstChar 1 /LastChar 3 /Widths %s "
        "/FontDescriptor 6 0 R >>" % widths(None, ["H", "i", "period"]),
        descriptor("DDDDDD+Fixture", 4, "FontFile", "7 0 R"),
        stream(clear + b"\n" + cipher + b"\n" + trailer,
               "/Length1 %d /Length2 %d /Length3 %d " % (len(clear) + 1, len(cipher) + 1, len(trailer))),
    ]
    return "BT /F1 24 Tf 20 40 Td <010203> Tj ET", objects


def fixture_type3_tounicode():
    # Codes 1-3 show the glyphs named T, h and e; code 84 (the value of "T") shows a Cyrillic letter.
    objects = [
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /T 7 0 R /h 7 0 R /e 7 0 R /afii10024 7 0 R >> /Encoding << /Type /Encoding "
        "/Differences [1 /T /h /e 84 /afii10024] >> /FirstChar 1 /LastChar 84 /Widths [%s] /ToUnicode 6 0 R "
        "/Resources << >> >>" % " ".join(["600"] * 84),
        stream(tounicode([(1, "0054", 1), (2, "0068", 1), (3, "0065", 1), (84, "0416", 1)])),
        stream("600 0 0 0 500 700 d1 0 0 500 700 re f"),
    ]
    return "BT /F1 24 Tf 20 40 Td <01020320> Tj <54> Tj ET", objects


def fixture_tounicode_strings():
    objects = [
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 1 /LastChar 5 "
        "/Widths [600 600 600 600 600] /ToUnicode 6 0 R >>",
        stream(tounicode([(1, "D835DC00", 1), (2, "006600660069", 1), (3, "0041030A", 1)],
                         [(4, 5, "D835DC1A")])),
    ]
    return "BT /F1 24 Tf 20 40 Td <0102030405> Tj ET", objects


def fixture_ligature_names():
    objects = [
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi /ffl /f_f /uni00660069 /T_h] >> >>",
    ]
    return "BT /F1 24 Tf 20 40 Td <0102030405> Tj ET", objects


def fixture_space_tounicode():
    objects = [
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
        stream(tounicode([(0x20, "005F", 1), (0x41, "0041", 1)])),
    ]
    return "BT /F1 24 Tf 20 40 Td (A A) Tj ET", objects


def fixture_cid_program_cmap():
    order = [".notdef", "H", "e", "l", "o", "L"]
    program = truetype(order, [(3, 1, {0x48: "H", 0x65: "e", 0x6C: "l", 0x6F: "o"})], keep_names=False)
    objects = [
        "<< /Type /Font /Subtype /Type0 /BaseFont /EEEEEE+Fixture /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /EEEEEE+Fixture /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [1 [700 500 300 550 600]] >>",
        descriptor("EEEEEE+Fixture", 4, "FontFile2", "8 0 R"),
        stream(program),
    ]
    return "BT /F1 24 Tf 20 40 Td <000100020003000300040005> Tj ET", objects


def fixture_cid_partial_tounicode():
    content, objects = fixture_cid_program_cmap()
    objects[0] = objects[0].replace("/DescendantFonts [6 0 R]", "/DescendantFonts [6 0 R] /ToUnicode 9 0 R")
    objects.append(stream(tounicode([(1, "0048", 2), (2, "0065", 2)])))
    return content, objects


def fixture_truetype_program_post():
    order = [".notdef", "H", "e", "l", "o"]
    program = truetype(order, [(3, 0, {0xF001: "H", 0xF002: "e", 0xF003: "l", 0xF004: "o"})])
    objects = [
        "<< /Type /Font /Subtype /TrueType /BaseFont /FFFFFF+Fixture /FirstChar 1 /LastChar 4 "
        "/Widths %s /FontDescriptor 6 0 R >>" % widths(None, ["H", "e", "l", "o"]),
        descriptor("FFFFFF+Fixture", 4, "FontFile2", "7 0 R"),
        stream(program),
    ]
    return "BT /F1 24 Tf 20 40 Td <0102030304> Tj ET", objects


def fixture_cff_cid_charset():
    program = cff([".notdef", "H", "i", "period"], {})
    objects = [
        "<< /Type /Font /Subtype /Type0 /BaseFont /GGGGGG+Fixture /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /GGGGGG+Fixture /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [1 [700 300 250]] >>",
        descriptor("GGGGGG+Fixture", 4, "FontFile3", "8 0 R"),
        stream(program, "/Subtype /CIDFontType0C "),
    ]
    return "BT /F1 24 Tf 20 40 Td <000100020003> Tj ET", objects


FIXTURES = {
    "cid-gidmap": fixture_cid_gidmap,
    "truetype-symbolic": fixture_truetype_symbolic,
    "cff-builtin": fixture_cff_builtin,
    "type1-builtin": fixture_type1_builtin,
    "type3-tounicode": fixture_type3_tounicode,
    "tounicode-strings": fixture_tounicode_strings,
    "ligature-names": fixture_ligature_names,
    "space-tounicode": fixture_space_tounicode,
    "cid-program-cmap": fixture_cid_program_cmap,
    "cid-partial-tounicode": fixture_cid_partial_tounicode,
    "truetype-program-post": fixture_truetype_program_post,
    "cff-cid-charset": fixture_cff_cid_charset,
}


def write(path, content, font_objects):
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
    ]
    bodies += [b if isinstance(b, bytes) else b.encode("latin-1") for b in font_objects]
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        for number, body in enumerate(bodies, 1):
            f.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        f.write(b"trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF\n" % (len(bodies) + 1))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in FIXTURES.items():
            content, objects = make()
            raw = os.path.join(tmp, name + ".pdf")
            write(raw, content, objects)
            # qpdf warns that the file has no cross-reference table (exit status 3) and writes one.
            run = subprocess.run(["qpdf", "--static-id", "--object-streams=disable", "--compress-streams=n",
                                  "--decode-level=none", raw, os.path.join(out_dir, name + ".pdf")],
                                 capture_output=True, text=True)
            if run.returncode not in (0, 3):
                sys.exit("qpdf failed on %s: %s" % (name, run.stderr))
    return 0


if __name__ == "__main__":
    sys.exit(main())
