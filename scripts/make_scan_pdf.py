#!/usr/bin/env python3
"""make_scan_pdf.py OUT.pdf [PAGES] [--jpeg | --g4]: writes a scanned-book stand-in for memory measurements.

Default: PAGES (default 200) letter pages, each showing one 8-bit grey image of 1275 x 1650 pixels (150 dpi)
over the whole page, Flate-compressed.
--jpeg: PAGES A4 pages, each showing one RGB JPEG of 2480 x 3508 pixels (300 dpi) over the whole page
(/DCTDecode, made by cjpeg), as a scanner writes them.
--g4: PAGES A4 pages, each showing one black and white picture of 2480 x 3508 pixels (300 dpi) over the whole
page, CCITT group 4 coded (/CCITTFaxDecode, coded by libtiff's tiffcp), as a scanner writes text pages.
Each page's picture differs (a band pattern shifted by the page number; with --jpeg also a row of blocks
that mark its number, so that no two of the first 65536 pages are alike; with --g4 the same in black and
white)."""
import os
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ccitt_fixtures import read_tiff, write_tiff  # noqa: E402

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


def bilevel_rows():
    """Paper and the three lines of words of scan_rows in black and white, packed, 1 = black."""
    paper, inked = scan_rows()
    def pack(row):
        bits = bytearray((A4_WIDTH + 7) // 8)
        for x in range(A4_WIDTH):
            if row[3 * x] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        return bytes(bits)
    return pack(paper), [pack(row) for row in inked], pack


def g4_picture(n, rows, workdir):
    paper, inked, pack = rows
    mark = pack(number_row(n))
    lines = []
    for y in range(A4_HEIGHT):
        band = (y + 11 * n) % 72
        inside = 300 <= y < A4_HEIGHT - 300 and band < 34
        lines.append(mark if 120 <= y < 160 else inked[(y // 72 + n) % 3] if inside else paper)
    plain, coded = os.path.join(workdir, "page.tif"), os.path.join(workdir, "g4.tif")
    write_tiff(plain, A4_WIDTH, A4_HEIGHT, b"".join(lines))
    subprocess.run(["tiffcp", "-c", "g4", "-r", str(A4_HEIGHT), plain, coded], check=True, capture_output=True)
    return read_tiff(Path(coded))[1]


def main():
    args = [a for a in sys.argv[1:] if a not in ("--jpeg", "--g4")]
    g4 = "--g4" in sys.argv[1:]
    jpeg = "--jpeg" in sys.argv[1:] and not g4
    out = args[0]
    pages = int(args[1]) if len(args) > 1 else 200
    width_pt, height_pt = (595.28, 841.89) if jpeg or g4 else (612, 792)
    rows = scan_rows() if jpeg else bilevel_rows() if g4 else None
    workdir = tempfile.mkdtemp() if jpeg or g4 else None
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    for n in range(pages):
        page, content, image = 3 + 3 * n, 4 + 3 * n, 5 + 3 * n
        kids.append(b"%d 0 R" % page)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Contents %d 0 R "
                         b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (width_pt, height_pt, content, image))
        draw = b"q %g 0 0 %g 0 0 cm /Im0 Do Q" % (width_pt, height_pt)
        objects[content] = b"<< /Length %d >>\nstream\n" % len(draw) + draw + b"\nendstream"
        if g4:
            data = g4_picture(n, rows, workdir)
            header = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d "
                      b">> /Length %d >>" % (A4_WIDTH, A4_HEIGHT, A4_WIDTH, A4_HEIGHT, len(data)))
        elif jpeg:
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
