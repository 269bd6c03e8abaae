#!/usr/bin/env python3
"""make_distinct_pages_pdf.py OUT.pdf [PAGES]: writes a file for the viewer's memory measurements whose pages
share no resources: each of the PAGES (default 1000) letter pages has its own content stream, its own
Flate-compressed 8-bit grey image of 600 x 780 pixels (a pattern shifted by the page number), and its own
embedded TrueType font (tests/data/fonts/cmap_format4.ttf) that a line of text is shown in."""
import os
import sys
import zlib

FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fonts", "cmap_format4.ttf")
WIDTH, HEIGHT = 600, 780


def picture(n):
    rows = []
    for y in range(HEIGHT):
        row = bytes(((x + 3 * n) * 7 + (y + n) * 3) % 256 if (x // 40 + y // 40 + n) % 2 else 255 for x in range(WIDTH))
        rows.append(row)
    return zlib.compress(b"".join(rows), 6)


def stream(header, data):
    return b"<< " + header + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    font = open(FONT, "rb").read()
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    per_page = 6
    for n in range(pages):
        page, content, image, font_dict, descriptor, program = (3 + per_page * n + i for i in range(per_page))
        kids.append(b"%d 0 R" % page)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                         b"/Resources << /XObject << /Im%d %d 0 R >> /Font << /F%d %d 0 R >> >> >>"
                         % (content, n, image, n, font_dict))
        draw = (b"q 450 0 0 585 80 120 cm /Im%d Do Q BT /F%d 24 Tf 80 740 Td (Page %d ABC abc) Tj ET" % (n, n, n + 1))
        objects[content] = stream(b"", draw)
        objects[image] = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                                b"/BitsPerComponent 8 /Filter /FlateDecode" % (WIDTH, HEIGHT), picture(n))
        widths = b" ".join(b"500" for _ in range(32, 127))
        objects[font_dict] = (b"<< /Type /Font /Subtype /TrueType /BaseFont /Distinct%d /FirstChar 32 /LastChar 126 "
                              b"/Widths [%s] /FontDescriptor %d 0 R /Encoding /WinAnsiEncoding >>"
                              % (n, widths, descriptor))
        objects[descriptor] = (b"<< /Type /FontDescriptor /FontName /Distinct%d /Flags 32 /FontBBox [0 -200 1000 800] "
                               b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
                               % (n, program))
        objects[program] = stream(b"/Length1 %d" % len(font), font)
    objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % pages
    body = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(body)
        body += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(body)
    size = max(objects) + 1
    body += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        body += b"%010d 00000 n \n" % offsets[number]
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
