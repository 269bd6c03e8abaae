#!/usr/bin/env python3
"""Writes the one-page PDFs with tiling patterns of tests/data/pdf/render (compared by
scripts/compare_renders.sh) and the crafted ones of tests/data/pdf/render/crafted (unit tests and fuzz seeds:
degenerate steps that the oracles draw in their own ways). Objects 1 to 4 are catalog, pages, page and
content; the objects of a fixture follow from 5 on."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "render")


def tiling(bbox, xstep, ystep, content, paint_type=1, matrix=None, resources=""):
    entries = "/Type /Pattern /PatternType 1 /PaintType %d /TilingType 1 /BBox [%s] /XStep %s /YStep %s" % (
        paint_type, bbox, xstep, ystep)
    if matrix:
        entries += " /Matrix [%s]" % matrix
    if resources:
        entries += " /Resources " + resources
    return stream(entries, content)


def stream(entries, content):
    data = content.encode("latin-1")
    return b"<< " + entries.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


# A 30 x 30 cell (40 pixels at 96 dpi, so that the oracles' cells meet on whole pixels): red square in the
# lower left quarter, blue frame inside the cell's edge.
CELL = "1 0 0 rg 3 3 12 12 re f 0 0 1 RG 1.5 w 0.75 0.75 28.5 28.5 re S"
# The same shape without colours, for uncoloured patterns.
SHAPE = "3 3 12 12 re f 1.5 w 0.75 0.75 28.5 28.5 re S"

# name -> (page dictionary entries, content, extra objects from 5 on)
FIXTURES = {
    "pattern-coloured": (
        "/MediaBox [0 0 200 200] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 9 9 180 81 re f 0 g 9 111 81 81 re f "
        "q 0.5 0 0 0.5 99 99 cm /Pattern cs /P0 scn 0 18 180 162 re f Q",
        [tiling("0 0 30 30", 30, 30, CELL)]),
    "pattern-uncoloured": (
        "/MediaBox [0 0 200 200] /Resources << /Pattern << /P0 5 0 R >> "
        "/ColorSpace << /CsRGB [/Pattern /DeviceRGB] /CsGray [/Pattern /DeviceGray] /CsCMYK [/Pattern /DeviceCMYK] >> >>",
        "/CsRGB cs 0 0.6 0 /P0 scn 9 111 180 81 re f "
        "/CsGray cs 0.5 /P0 scn 9 60 180 42 re f "
        "/CsCMYK cs 0 1 1 0 /P0 scn 9 9 180 42 re f",
        [tiling("0 0 30 30", 30, 30, SHAPE, paint_type=2)]),
    # A turned and scaled pattern; the page's "cm" before the fill does not move it.
    "pattern-matrix": (
        "/MediaBox [0 0 200 200] /Resources << /Pattern << /P0 5 0 R >> >>",
        "q 1 0 0 1 30 30 cm /Pattern cs /P0 scn 0 0 150 150 re f Q",
        [tiling("0 0 30 30", 30, 30, CELL, matrix="1.2 0.7 -0.7 1.2 5 0")]),
    "pattern-rotate-90": (
        "/MediaBox [0 0 200 120] /Rotate 90 /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 9 9 120 60 re f 0 0 1 rg 150 81 39 30 re f",
        [tiling("0 0 30 30", 30, 30, CELL, matrix="1 0 0 1 3 6")]),
    # A page box off the origin: pattern space starts at the default space's origin, not the box's corner.
    "pattern-cropbox": (
        "/MediaBox [0 0 300 300] /CropBox [36 45 237 246] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 39 51 192 192 re f",
        [tiling("0 0 30 30", 30, 30, CELL)]),
    # The outer cell paints a square with the inner pattern and a black stroke.
    "pattern-nested": (
        "/MediaBox [0 0 200 200] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 9 9 180 180 re f",
        [tiling("0 0 60 60", 60, 60, "/Pattern cs /P1 scn 6 6 42 42 re f 0 G 3 w 6 6 42 42 re S",
                resources="<< /Pattern << /P1 6 0 R >> >>"),
         tiling("0 0 12 12", 12, 12, "0 0.5 1 rg 0 0 6 6 re f")]),
    # A step over an area that starts inside a cell, a box larger than the step that starts off the origin,
    # negative steps.
    "pattern-steps": (
        "/MediaBox [0 0 200 100] /Resources << /Pattern << /P0 5 0 R /P1 6 0 R /P2 7 0 R >> >>",
        "/Pattern cs /P0 scn 3 9 27 30 re f /P1 scn 51 9 60 60 re f /P2 scn 129 9 60 81 re f",
        [tiling("0 0 12 12", 12, 12, "1 0 0 rg 0 0 6 6 re f"),
         tiling("6 6 27 27", 15, 15, "0 0 1 rg 6 6 12 12 re f 0 g 15 15 12 12 re f"),
         tiling("0 0 12 12", -12, -12, "0 0.5 0 rg 0 0 9 9 re f")]),
    # Two overlapping subpaths wound alike: "f" fills the overlap, "f*" leaves it.
    "pattern-fill-rule": (
        "/MediaBox [0 0 200 100] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 9 9 60 60 re 30 30 60 60 re f 111 9 60 60 re 129 30 60 60 re f*",
        [tiling("0 0 9 9", 9, 9, "1 0 0 rg 0 0 6 6 re f")]),
    # A shading pattern selected with "scn" is not painted by the screen device.
    "pattern-shading": (
        "/MediaBox [0 0 200 100] /Resources << /Pattern << /S0 5 0 R >> >>",
        "/Pattern cs /S0 scn 10 10 180 80 re f",
        [b"<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
         b"/Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"]),
}

CRAFTED = {
    "pattern-zero-step": (
        "/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R /P1 6 0 R >> >>",
        "/Pattern cs /P0 scn 0 0 100 50 re f /P1 scn 0 50 100 50 re f",
        [tiling("0 0 10 10", 0, 10, "0 0 10 10 re f"), tiling("0 0 10 10", 10, 0, "0 0 10 10 re f")]),
    # Over a million cells for the page: the fill stops at the cell limit instead of running them.
    "pattern-tiny-step": (
        "/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 0 0 100 100 re f",
        [tiling("0 0 0.01 0.01", 0.01, 0.01, "0 0 0.01 0.01 re f")]),
    # 16 cells, each filled with 64 x 64 inner cells: the limit is reached in the last outer cell.
    "pattern-dense": (
        "/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 0 0 100 100 re f",
        [tiling("0 0 25 25", 25, 25, "/Pattern cs /P1 scn 0 0 25 25 re f",
                resources="<< /Pattern << /P1 6 0 R >> >>"),
         tiling("0 0 0.390625 0.390625", 0.390625, 0.390625, "0 0 0.2 0.2 re f")]),
    # Each cell fills the whole page with the pattern itself: the cell limit, shared by the nested fills,
    # bounds the work.
    "pattern-self": (
        "/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
        "/Pattern cs /P0 scn 0 0 100 100 re f",
        [tiling("0 0 10 10", 10, 10, "/Pattern cs /P0 scn -100 -100 300 300 re f 0 0 5 5 re f",
                resources="<< /Pattern << /P0 5 0 R >> >>")]),
}


def build(page_extra, content, extra):
    return write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R " + page_extra.encode() + b" /Contents 4 0 R >>",
        stream("", content),
    ] + extra)


def write(out_dir, fixtures):
    os.makedirs(out_dir, exist_ok=True)
    for name, (page_extra, content, extra) in fixtures.items():
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(build(page_extra, content, extra))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    write(root, FIXTURES)
    write(os.path.join(root, "crafted"), CRAFTED)


if __name__ == "__main__":
    main()
