#!/usr/bin/env python3
"""make_scan_pdf.py OUT.pdf [PAGES] [--jpeg]: writes a scanned-book stand-in for memory measurements.

Default: PAGES (default 200) letter pages, each showing one 8-bit grey image of 1275 x 1650 pixels (150 dpi)
over the whole page, Flate-compressed.
--jpeg: PAGES A4 pages, each showing one RGB JPEG of 2480 x 3508 pixels (300 dpi) over the whole page
(/DCTDecode, made by cjpeg), as a scanner writes them.
Each page's picture differs (a band pattern shifted by the page number; with --jpeg also a row of blocks
that mark its number, so that no two of the first 65536 pages are alike)."""
import os
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 1275, 1650
A4_WIDTH, A4_HEIGHT = 2480, 3508


def picture(n):
    rows = []
    for y in range(HEIGHT):
        value = 255 if (y + 7 * n) % 40 < 30 else 40
        rows.append(bytes([value]) * WIDTH)
    return zlib.compress(b"".join(rows), 6)


def scan_rows():
    """The kinds of row a scanned text page holds: paper, and lines of words in ink of three shades."""
    paper = bytes((246, 241, 228)) * A4_WIDTH
    inked = []
    for shade in (30, 60, 90):
        row = bytearray(paper)
        x = 240
        while x < A4_WIDTH - 240:
            word = 40 + (x * 7 + shade) % 130
            for p in range(x, min(x + word, A4_WIDTH - 240)):
                row[3 * p:3 * p + 3] = bytes((shade, shade, shade + 20))
            x += word + 24
        inked.append(bytes(row))
    return paper, inked


def number_row(n):
    """A row marking the page number: sixteen blocks, dark for the bits of n that are set."""
    paper, dark = bytes((246, 241, 228)), bytes((40, 40, 60))
    row = paper * 240
    for bit in range(16):
        row += (dark if n >> bit & 1 else paper) * 100
    return row + paper * (A4_WIDTH - 240 - 1600)


def jpeg_picture(n, rows, workdir):
    paper, inked = rows
    mark = number_row(n)
    lines = []
    for y in range(A4_HEIGHT):
        band = (y + 11 * n) % 72
        inside = 300 <= y < A4_HEIGHT - 300 and band < 34
        lines.append(mark if 120 <= y < 160 else inked[(y // 72 + n) % 3] if inside else paper)
    ppm = os.path.join(workdir, "page.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (A4_WIDTH, A4_HEIGHT))
        f.write(b"".join(lines))
    return subprocess.run(["cjpeg", "-quality", "80", ppm], check=True, capture_output=True).stdout


def main():
    args = [a for a in sys.argv[1:] if a != "--jpeg"]
    jpeg = "--jpeg" in sys.argv[1:]
    out = args[0]
    pages = int(args[1]) if len(args) > 1 else 200
    width_pt, height_pt = (595.28, 841.89) if jpeg else (612, 792)
    rows = scan_rows() if jpeg else None
    workdir = tempfile.mkdtemp() if jpeg else None
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    for n in range(pages):
        page, content, image = 3 + 3 * n, 4 + 3 * n, 5 + 3 * n
        kids.append(b"%d 0 R" % page)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Contents %d 0 R "
                         b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (width_pt, height_pt, content, image))
        draw = b"q %g 0 0 %g 0 0 cm /Im0 Do Q" % (width_pt, height_pt)
        objects[content] = b"<< /Length %d >>\nstream\n" % len(draw) + draw + b"\nendstream"
        if jpeg:
            data = jpeg_picture(n, rows, workdir)
            header = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                      b"/BitsPerComponent 8 /Filter /DCTDecode /Length %d >>" % (A4_WIDTH, A4_HEIGHT, len(data)))
        else:
            data = picture(n)
            header = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>" % (WIDTH, HEIGHT, len(data)))
        objects[image] = header + b"\nstream\n" + data + b"\nendstream"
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
    if workdir:
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
        os.rmdir(workdir)


if __name__ == "__main__":
    main()
