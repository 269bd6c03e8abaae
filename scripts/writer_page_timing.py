#!/usr/bin/env python3
"""writer_page_timing.py KW_TO_PDF KW_PDFDRAW [FOLDER]: CPU seconds (user + system) of writing each PDF anew
with kw_to_pdf beside drawing all its pages with kw_pdfdraw at 96 dpi (one process a page), and the ratio of
the two. Without FOLDER it times heavy pages it makes in a temporary folder, eight letter pages each:
  rgb-large.pdf     an RGB picture of 2550 x 3300 pixels over each page
  bilevel-scan.pdf  a 1-bit picture of 2550 x 3300 pixels, every other page drawn as an image mask
  scan600.pdf       a 1-bit picture of 5100 x 6600 pixels (600 dpi) over each page
  many-paths.pdf    30000 small filled and stroked paths a page
Figures only: nothing is asserted."""
import os
import random
import re
import resource
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import stream, write_pdf  # noqa: E402


def document(pages):
    """pages: (content bytes, resources with {0}, {1}... for the page's extra objects, extra object bodies)."""
    bodies, kids = [b"<< /Type /Catalog /Pages 2 0 R >>", None], []
    for content, resources, extra in pages:
        number = len(bodies) + 1
        kids.append("%d 0 R" % number)
        bodies.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> /Contents %d 0 R >>"
                       % (resources.format(*range(number + 2, number + 2 + len(extra))), number + 1)).encode())
        bodies.append(stream("/Filter /FlateDecode", zlib.compress(content)))
        bodies.extend(extra)
    bodies[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))).encode()
    return write_pdf(bodies)


def whole_page(entries, data, paint=b""):
    return (paint + b"q 612 0 0 792 0 0 cm /Im0 Do Q", "/XObject << /Im0 {0} 0 R >>",
            [stream("/Type /XObject /Subtype /Image " + entries + " /Filter /FlateDecode", data)])


def rgb_picture(n, width=2550, height=3300):
    bands = []
    for y in range(0, height, 30):
        row = b"".join(bytes(((x // 3 + n * 40) & 255, (y // 13) & 255, ((x + y) // 7) & 255)) for x in range(width))
        bands.append(row * min(30, height - y))
    return zlib.compress(b"".join(bands), 6)


def bilevel_picture(n, width, height, rng):
    stride = (width + 7) // 8
    lines = [b"\xff" * 60 + bytes(rng.getrandbits(8) | rng.getrandbits(8) for _ in range(stride - 120)) + b"\xff" * 60
             for _ in range(64)]
    blank = b"\xff" * stride
    rows = [blank if (y // 80) % 3 == 2 or y < 300 or y > height - 300 else lines[(y * 7 + n) % 64]
            for y in range(height)]
    return zlib.compress(b"".join(rows), 6)


def make_heavy(folder):
    rng = random.Random(1)
    rgb = "/Width 2550 /Height 3300 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
    files = {"rgb-large.pdf": [whole_page(rgb, rgb_picture(n)) for n in range(8)]}
    pages = []
    for n in range(8):
        data = bilevel_picture(n, 2550, 3300, rng)
        if n % 2 == 0:
            pages.append(whole_page("/Width 2550 /Height 3300 /BitsPerComponent 1 /ColorSpace /DeviceGray", data))
        else:
            mask = "/Width 2550 /Height 3300 /ImageMask true /BitsPerComponent 1 /Decode [1 0]"
            pages.append(whole_page(mask, data, b"0 0 0.5 rg "))
    files["bilevel-scan.pdf"] = pages
    files["scan600.pdf"] = [whole_page("/Width 5100 /Height 6600 /BitsPerComponent 1 /ColorSpace /DeviceGray",
                                       bilevel_picture(n, 5100, 6600, rng)) for n in range(8)]
    pages = []
    for n in range(8):
        content = bytearray()
        for i in range(30000):
            x, y = rng.uniform(0, 600), rng.uniform(0, 780)
            if i % 3 == 0:
                content += b"%.2f %.2f %.2f rg %.1f %.1f 3 3 re f\n" % (rng.random(), rng.random(), rng.random(), x, y)
            elif i % 3 == 1:
                curve = (x, y, x + 2, y + 5, x + 4, y - 3, x + 6, y + 1)
                content += b"%.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c S\n" % curve
            else:
                content += b"%.1f %.1f m %.1f %.1f l %.1f %.1f l h f\n" % (x, y, x + 4, y, x + 2, y + 4)
        pages.append((bytes(content), "", []))
    files["many-paths.pdf"] = pages
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(document(content))


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 1
    to_pdf, draw = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        folder = sys.argv[3] if len(sys.argv) > 3 else tmp
        if len(sys.argv) <= 3:
            make_heavy(folder)
        for name in sorted(os.listdir(folder)):
            if not name.lower().endswith(".pdf"):
                continue
            source = os.path.join(folder, name)
            info = subprocess.run(["pdfinfo", "-f", "1", "-l", "9999", source], capture_output=True, text=True).stdout
            sizes = re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info)
            write = cpu_seconds([to_pdf, source, os.path.join(tmp, "written.pdf")])
            drawing = sum(cpu_seconds([draw, source, str(i + 1), str(round(float(w) * 4 / 3)),
                                       str(round(float(h) * 4 / 3)), os.path.join(tmp, "drawn.png")])
                          for i, (w, h) in enumerate(sizes))
            print("%-40s pages %3d  write %7.2f s  draw %7.2f s  write/draw %5.2f"
                  % (name[:40], len(sizes), write, drawing, write / max(drawing, 0.01)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
