#!/usr/bin/env python3
"""Writes the one-page PDFs of tests/data/pdf/writer_text, which kw_to_pdf writes again as new PDFs: text whose
size, matrix and face must come through. Times-Roman at a fractional size, a size set by "Tf" before "BT",
text turned and scaled by "Tm" and "cm", and faces whose weight and slant only their names give; beside
them cjk-latin.rtf, Chinese and a check mark amid Latin words in a Latin font. Then text that is stroked only,
invisible, or filled and stroked; a word made bold by printing each letter four times a little apart; and
faces whose names tell nothing, whose font descriptors give kind, weight and slant; a word turned 45
degrees and placed letter by letter; and word spaces
narrower than a sixth of the em (by the font's widths, shown in a font of their own, or narrowed by TJ);
kana and ideographs written top to bottom (Identity-V), one column at the default step, one at 1.2 em.
The cross-reference table is written with its offsets.

usage: make_writer_text_fixtures.py [OUT_DIR]
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "writer_text")


def font(name):
    return "<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % name


def overprinted(word, x, y):
    """Each letter of word shown four times, 0.3 pt apart, at Helvetica-Bold's advances at 20 pt."""
    widths = {"B": 722, "o": 611, "l": 278, "d": 611, " ": 278, "f": 333, "a": 556, "c": 556, "e": 556}
    parts = []
    for ch in word:
        if ch != " ":
            for dx, dy in ((0, 0), (0.3, 0), (0, 0.3), (0.3, 0.3)):
                parts.append("1 0 0 1 %.2f %.2f Tm (%s) Tj" % (x + dx, y + dy, ch))
        x += widths[ch] * 20 / 1000
    return "BT /F1 20 Tf " + " ".join(parts) + " ET"


def vertical_font(base, dw2):
    """A composite font that writes top to bottom, its program not embedded; codes are CIDs and, as the
    ToUnicode map (the object after the three fonts) says, the characters themselves."""
    return ("<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-V /ToUnicode 8 0 R /DescendantFonts "
            "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) /Ordering "
            "(Identity) /Supplement 0 >> /DW 1000 %s /FontDescriptor << /Type /FontDescriptor /FontName /%s "
            "/Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 "
            "/StemV 80 >> >>] >>" % (base, base, dw2, base))


VERTICAL_TO_UNICODE = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /QX-UCS def "
                       "/CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                       "2 beginbfrange <3040> <30FF> <3040> <4E00> <9FFF> <4E00> endbfrange endcmap "
                       "CMapName currentdict /CMap defineresource pop end end")


def narrow_space_font(base, first, last, space, other):
    """A font whose space is space thousandths of the em wide and every other code other."""
    widths = [space] + [other] * (last - first)
    return ("<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding /FirstChar %d /LastChar %d "
            "/Widths [%s] >>" % (base, first, last, " ".join(map(str, widths))))


FIXTURES = {
    # Times at 17.93 pt: written at 17.93, not 18, in a serif face.
    "times-fractional": (["Times-Roman"],
                         "BT /F1 17.93 Tf 40 150 Td (Seventeen point nine three) Tj ET "
                         "BT /F1 9.5 Tf 40 120 Td (A second line at nine and a half points) Tj ET"),
    # The size set before BT holds inside the text object; the second object keeps it too.
    "tf-before-bt": (["Helvetica"],
                     "/F1 9.5 Tf BT 40 150 Td (Size set before the text object) Tj ET "
                     "BT 40 120 Td (and kept by the next one) Tj ET"),
    # Turned a quarter by Tm, and scaled twice by cm with a size of 8.
    "rotated": (["Helvetica"],
                "BT /F1 12 Tf 0 1 -1 0 300 20 Tm (Turned a quarter) Tj ET "
                "q 2 0 0 2 0 0 cm BT /F1 8 Tf 20 80 Td (Scaled twice) Tj ET Q"),
    # Names whose weight and slant are in their style part.
    "styled-names": (["Arial,BoldItalic", "TimesNewRomanPS-ItalicMT", "Courier-Bold"],
                     "BT /F1 12 Tf 40 150 Td (Bold italic sans words) Tj ET "
                     "BT /F2 12 Tf 40 120 Td (Italic serif words) Tj ET "
                     "BT /F3 12 Tf 40 90 Td (Bold fixed pitch words) Tj ET"),
    # Text only stroked, not painted at all, and filled and stroked: all of it read, as much of it seen.
    "render-modes": (["Helvetica"],
                     "BT /F1 14 Tf 1 Tr 0.5 w 40 150 Td (Stroked outline words) Tj ET "
                     "BT /F1 14 Tf 3 Tr 40 120 Td (Invisible words under a scan) Tj ET "
                     "BT /F1 14 Tf 2 Tr 0.5 w 40 90 Td (Filled and stroked words) Tj ET"),
    # Bold made by printing every letter four times.
    "overprint": (["Helvetica-Bold"], overprinted("Bold face", 40, 120)),
    # Names that tell nothing; the descriptors say serif, bold and italic, then fixed pitch, then neither.
    "descriptor-flags": ([("QXF1", 34, 700, -12), ("QXF2", 33, 400, 0), ("QXF3", 32, 400, 0)],
                         "BT /F1 12 Tf 40 150 Td (Serif bold italic by its descriptor) Tj ET "
                         "BT /F2 12 Tf 40 120 Td (Fixed pitch by its descriptor) Tj ET "
                         "BT /F3 12 Tf 40 90 Td (Neither by its descriptor) Tj ET"),
    # A word at 45 degrees placed letter by letter with kerns of a few hundredths of the em, which readers
    # take, as they do in the source, for one word break in the middle: "te st".
    "diagonal": (["Helvetica"],
                 "BT /F1 10 Tf " + " ".join("0.7071 0.7071 -0.7071 0.7071 %.1f %.1f Tm (%s) Tj" % (x, y, c) for x, y, c in
                                            ((195.7, 122.6, "t"), (197.6, 124.5, "e"), (201.6, 128.5, "s"),
                                             (205.1, 132.0, "t"))) + " ET"),
    # Word spaces narrower than a sixth of the em: a fixed-pitch face whose space is 0.09 em, spaces shown
    # in a font of their own 0.12 em wide between words of another, and spaces narrowed by TJ to 0.128 em.
    "narrow-spaces": ([narrow_space_font("Courier", 32, 126, 90, 600), narrow_space_font("Helvetica", 32, 32, 120, 0),
                       "Helvetica"],
                      "BT /F1 12 Tf 40 150 Td (Narrow spaces in a fixed face) Tj ET "
                      "BT /F3 12 Tf 40 120 Td (Spaces) Tj /F2 12 Tf ( ) Tj /F3 12 Tf (of) Tj /F2 12 Tf ( ) Tj "
                      "/F3 12 Tf (their own) Tj ET "
                      "BT /F3 12 Tf 40 90 Td [(Kerned) ( ) 150 (spaces) ( ) 150 (between words)] TJ ET"),
    # Columns written top to bottom: kana at the default step of one em, ideographs at the 1.2 em /DW2 gives,
    # and one ideograph hanging 0.7 em from its text position, not the usual 0.88.
    "vertical": ([vertical_font("QXMincho", ""), vertical_font("QXGothic", "/DW2 [880 -1200]"),
                  vertical_font("QXKaku", "/DW2 [700 -1000]")],
                 "BT /F1 20 Tf 300 180 Td <3042304430463048304A> Tj ET "
                 "BT /F2 20 Tf 260 180 Td <65E5672C8A9E> Tj ET "
                 "BT /F3 20 Tf 220 180 Td <5B57> Tj ET",
                 [VERTICAL_TO_UNICODE]),
}


def stream(data):
    return "<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)


def build(fonts, content, streams=()):
    names = " ".join("/F%d %d 0 R" % (i + 1, 5 + i) for i in range(len(fonts)))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << %s >> >> >>"
        % names,
        stream(content),
    ]
    # A font given as (name, flags, weight, angle) is a TrueType font that is not embedded, with its
    # descriptor after the fonts.
    descriptors = []
    for name in fonts:
        if isinstance(name, str):
            objects.append(name if name.startswith("<<") else font(name))
            continue
        base, flags, weight, angle = name
        objects.append("<< /Type /Font /Subtype /TrueType /BaseFont /%s /Encoding /WinAnsiEncoding "
                       "/FontDescriptor %d 0 R >>" % (base, 5 + len(fonts) + len(descriptors)))
        descriptors.append("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontWeight %d /ItalicAngle %d "
                           "/FontBBox [-200 -250 1200 950] /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >>"
                           % (base, flags, weight, angle))
    objects += descriptors
    # Streams the fonts refer to, numbered on from the descriptors.
    objects += [stream(data) for data in streams]
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


RTF = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Latin words "
       "\\u20013?\\u25991?\\u10003?\\u23383? and more\\par}\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "cjk-latin.rtf"), "w") as f:
        f.write(RTF)
    for name, fixture in FIXTURES.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(build(*fixture))


if __name__ == "__main__":
    main()
