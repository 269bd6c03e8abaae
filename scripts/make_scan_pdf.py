#!/usr/bin/env python3
"""make_scan_pdf.py OUT.pdf [PAGES]: writes a scanned-book stand-in for memory measurements: PAGES (default
200) letter pages, each showing one 8-bit grey image of 1275 x 1650 pixels (150 dpi) over the whole page,
Flate-compressed. Each page's picture differs (a band pattern shifted by the page number)."""
import sys
import zlib

WIDTH, HEIGHT = 1275, 1650


def picture(n):
    rows = []
    for y in range(HEIGHT):
        value = 255 if (y + 7 * n) % 40 < 30 else 40
        rows.append(bytes([value]) * WIDTH)
    return zlib.compress(b"".join(rows), 6)


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    for n in range(pages):
        page, content, image = 3 + 3 * n, 4 + 3 * n, 5 + 3 * n
        kids.append(b"%d 0 R" % page)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                         b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (content, image))
        draw = b"q 612 0 0 792 0 0 cm /Im0 Do Q"
        objects[content] = b"<< /Length %d >>\nstream\n" % len(draw) + draw + b"\nendstream"
        data = picture(n)
        objects[image] = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                          b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (WIDTH, HEIGHT, len(data))
                          + data + b"\nendstream")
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
