#!/usr/bin/env python3
"""Writes the one-page text PDFs of tests/data/pdf/text, whose glyph origins scripts/compare_trace.py checks
against mutool trace: character, word and horizontal spacing with "TJ", rise and leading with the quote
operators, hexadecimal strings of odd length, a Type 3 font with a skewed font matrix, vertical text moved
with "Td", and negative font sizes. The objects are written without offsets; qpdf rebuilds the
cross-reference table.

usage: make_text_fixtures.py [OUT_DIR]
"""
import os
import subprocess
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "text")

# Helvetica with widths of its own: space 250, every other code of 33..126 400 + (code mod 7) * 50.
WIDTHS = " ".join("250" if c == 32 else str(400 + (c % 7) * 50) for c in range(32, 127))
SIMPLE = ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 "
          "/LastChar 126 /Widths [%s] >>" % WIDTHS)
# "a" a square and "b" a triangle, 1000 and 600 units wide, under a skewed font matrix.
TYPE3 = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0.0003 0.001 0 0] "
         "/CharProcs << /square 6 0 R /triangle 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /square "
         "/triangle] >> /FirstChar 97 /LastChar 98 /Widths [1000 600] >>")
VERTICAL = ("<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /Identity-V /DescendantFonts "
            "[<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [1 [500 600]] /DW2 [880 -1000] "
            "/W2 [3 [-800 300 800]] /FontDescriptor << /Type /FontDescriptor /FontName /KozMinPr6N-Regular "
            "/Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 "
            "/StemV 80 >> >>] >>")

FIXTURES = {
    "spacing": "BT /F1 12 Tf 20 160 Td 2 Tc 3 Tw 80 Tz (Hello World) Tj [(A) -500 (B) 250 ( C)] TJ "
               "0 Tc 0 Tw 100 Tz 20 130 Td 150 Tz [(wide) 300 ( text)] TJ ET",
    "rise-leading": "BT /F1 10 Tf 14 TL 20 160 Td 3 Ts (Up) Tj T* -2 Ts (Down) Tj (quote) ' 4 1 (two words) \" "
                    "0 Ts T* (end) Tj ET",
    "hex-strings": "BT /F1 12 Tf 20 160 Td <48656C6C6F> Tj <414> Tj [<4243> 100 <4>] TJ 0 -20 Td "
                   "<20 41 2 0 42> Tj ET",
    "type3-skewed": "BT /T3 20 Tf 20 120 Td (abab) Tj 2 Tc 90 Tz [(a) -300 (b)] TJ 0 -40 Td 4 Ts (ba) Tj ET",
    "vertical": "BT /V 12 Tf 200 180 Td <0001000200030020> Tj 30 0 Td [<0004> 500 <0005>] TJ -60 -20 Td "
                "2 Tc <00060007> Tj ET",
    "negative-size": "BT /F1 -12 Tf 200 150 Td (Back) Tj [(A) 1000 (B)] TJ ET "
                     "BT /F1 12 Tf 1 0 0 -1 40 60 Tm (Mirror) Tj ET",
}


def stream(data):
    return "<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)


def objects(content):
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << "
        "/F1 5 0 R /T3 8 0 R /V 9 0 R >> >> >>",
        stream(content),
        SIMPLE,
        stream("1000 0 d0 0 0 750 750 re f"),
        stream("600 0 d0 0 0 m 300 700 l 600 0 l f"),
        TYPE3,
        VERTICAL,
    ]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, content in FIXTURES.items():
            raw = os.path.join(tmp, name + ".pdf")
            with open(raw, "w", encoding="latin-1") as f:
                f.write("%PDF-1.4\n")
                for number, body in enumerate(objects(content), 1):
                    f.write("%d 0 obj\n%s\nendobj\n" % (number, body))
                f.write("trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF\n" % (len(objects(content)) + 1))
            # qpdf warns that the file has no cross-reference table (exit status 3) and writes one.
            run = subprocess.run(["qpdf", "--static-id", "--object-streams=disable", "--compress-streams=n",
                                  raw, os.path.join(out_dir, name + ".pdf")], capture_output=True, text=True)
            if run.returncode not in (0, 3):
                sys.exit("qpdf failed on %s: %s" % (name, run.stderr))


if __name__ == "__main__":
    main()
