#!/usr/bin/env python3
"""Writes the one-page PDFs of tests/data/pdf/writer_text, which kw_to_pdf writes again as new PDFs: text whose
size, matrix and face must come through. Times-Roman at a fractional size, a size set by "Tf" before "BT",
text turned and scaled by "Tm" and "cm", and faces whose weight and slant only their names give; beside
them cjk-latin.rtf, Chinese and a check mark amid Latin words in a Latin font. The cross-reference table is
written with its offsets.

usage: make_writer_text_fixtures.py [OUT_DIR]
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "writer_text")


def font(name):
    return "<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % name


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
}


def stream(data):
    return "<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)


def build(fonts, content):
    names = " ".join("/F%d %d 0 R" % (i + 1, 5 + i) for i in range(len(fonts)))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << %s >> >> >>"
        % names,
        stream(content),
    ] + [font(name) for name in fonts]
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
    for name, (fonts, content) in FIXTURES.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(build(fonts, content))


if __name__ == "__main__":
    main()
