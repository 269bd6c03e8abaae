#!/usr/bin/env python3
"""Writes the small one-page PDFs of tests/data/pdf/render: paths, dashes, caps, joins, fills, clips, page
boxes, images with their masks, inline images, JPEGs, forms and opacities, for scripts/compare_renders.sh.
The JPEG data comes from ImageMagick's convert."""
import os
import subprocess
import sys
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "render")

# name -> (page dictionary entries, content)
FIXTURES = {
    "transform": ("/MediaBox [0 0 200 200]",
                  "0 0 1 rg q 1 0 0 1 100 0 cm 1 0 0 rg 10 10 60 60 re f q 0.5 0 0 0.5 0 100 cm 0 1 0 rg "
                  "10 10 60 60 re f Q 20 120 40 40 re f Q 10 100 40 40 re f "
                  "q 0.7071 0.7071 -0.7071 0.7071 100 100 cm 0 0 0 rg -15 -15 30 30 re f Q"),
    "dashes": ("/MediaBox [0 0 200 200]",
               "0 w [3 3] 0 d 10 190 m 190 190 l S "
               "0 w [3 3] 2 d 10 180 m 190 180 l S "
               "0.5 w [4 2] 0 d 10 170 m 190 170 l S "
               "0.5 w [4 2] 3 d 10 160 m 190 160 l S "
               "1 w [6 3] 0 d 10 150 m 190 150 l S "
               "1 w [3 3] 6 d 10 140 m 190 140 l S "
               "1 w [5] 0 d 10 130 m 190 130 l S "
               "4 w [12 6] 0 d 10 115 m 190 115 l S "
               "4 w [12 6] 9 d 10 100 m 190 100 l S "
               "4 w [8 4 2 4] 0 d 10 85 m 190 85 l S "
               "6 w 1 J [0 12] 0 d 10 65 m 190 65 l S "
               "6 w 2 J [10 10] 0 d 10 45 m 190 45 l S "
               "3 w 0 J [20 5] 0 d 20 10 m 60 30 l 100 10 l 140 30 l 180 10 l S"),
    "caps-joins": ("/MediaBox [0 0 200 200]",
                   "12 w 0 J 30 180 m 170 180 l S 1 J 30 155 m 170 155 l S 2 J 30 130 m 170 130 l S "
                   "0 J 10 w 0 j 20 20 m 40 90 l 60 20 l S 1 j 80 20 m 100 90 l 120 20 l S "
                   "2 j 140 20 m 160 90 l 180 20 l S"),
    "miter-limit": ("/MediaBox [0 0 200 120]",
                    "8 w 0 j 10 M 10 10 m 40 100 l 70 10 l S 2 M 80 10 m 110 100 l 140 10 l S "
                    "1.5 M 150 60 m 190 90 l 150 100 l S"),
    "closed-subpaths": ("/MediaBox [0 0 200 200]",
                        "14 w 0 j 20 20 60 60 re 120 120 60 60 re S "
                        "0 0 1 RG 1 j 120 20 m 180 20 l 150 80 l h 20 120 m 80 120 l 50 180 l h S"),
    "fill-rules": ("/MediaBox [0 0 200 200]",
                   "10 10 80 80 re 30 30 40 40 re f 110 10 80 80 re 130 30 40 40 re f* "
                   "1 0 0 rg 50 110 m 90 190 l 10 140 l 90 140 l 10 190 l h f "
                   "0 0 1 rg 150 110 m 190 190 l 110 140 l 190 140 l 110 190 l h f*"),
    "clips": ("/MediaBox [0 0 200 200]",
              "q 20 20 120 120 re W n q 60 60 120 120 re W n 0 0 1 rg 0 0 200 200 re f Q "
              "1 0 0 rg 0 0 50 50 re f Q "
              "q 150 150 m 195 195 l 105 195 l h 150 110 m 195 150 l 150 195 l 105 150 l h W* n "
              "0 0.6 0 rg 100 100 100 100 re f Q "
              "q 10 150 40 40 re 20 160 20 20 re W n 0 g 0 140 60 60 re f Q"),
    "cropbox-offset": ("/MediaBox [0 0 300 300] /CropBox [50 80 250 230]",
                       "0 0 1 rg 0 0 300 300 re f 1 0 0 rg 50 80 40 40 re f 0 1 0 rg 210 190 40 40 re f "
                       "0 g 4 w 60 90 m 240 220 l S"),
    "rotate-90": ("/MediaBox [0 0 200 120] /Rotate 90",
                  "1 0 0 rg 0 0 40 30 re f 0 0 1 rg 160 90 40 30 re f 0 g 5 w 20 100 m 180 20 l S"),
    "colours": ("/MediaBox [0 0 200 100]",
                "0.5 g 0 0 50 50 re f 0.2 0.4 0.6 rg 50 0 50 50 re f 0 1 1 0 k 100 0 50 50 re f "
                "1 0.5 0 RG 8 w 10 75 m 190 75 l S"),
}


def stream(entries, data):
    """An object body: a stream with the dictionary entries given (a str) and data (bytes)."""
    return b"<< " + entries.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def build(page_extra, content, extra=()):
    """extra: bodies of objects 5, 6, ... that page_extra and content may refer to."""
    if isinstance(content, str):
        content = content.encode("latin-1")
    if isinstance(content, tuple):  # (stream dictionary entries, data)
        content = stream(*content)
    else:
        content = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R " + page_extra.encode() + b" /Contents 4 0 R >>",
        content,
    ] + list(extra)
    return write_pdf(bodies)


def write_pdf(bodies):
    """A file of the given object bodies, numbered from 1 (the first is the catalog), with its xref table."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(bodies, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    return bytes(out)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, (page_extra, content) in FIXTURES.items():
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(build(page_extra, content))
    for name, (page_extra, content, extra) in {**image_fixtures(), **mend_fixtures()}.items():
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(build(page_extra, content, extra))


def pack_bits(rows, bits):
    """Rows of sample values packed at the given depth, each row starting on a byte."""
    out = bytearray()
    for row in rows:
        acc, n = 0, 0
        for v in row:
            acc = (acc << bits) | v
            n += bits
            while n >= 8:
                n -= 8
                out.append((acc >> n) & 0xFF)
        if n:
            out.append((acc << (8 - n)) & 0xFF)
    return bytes(out)


def checker(size, cell):
    return [[((x // cell) + (y // cell)) % 2 for x in range(size)] for y in range(size)]


def rgb_gradient(w, h):
    """A red-to-green left to right, blue top to bottom image as RGB bytes."""
    return bytes(v for y in range(h) for x in range(w)
                 for v in (255 * x // (w - 1), 255 - 255 * x // (w - 1), 255 * y // (h - 1)))


def jpeg(w, h, colorspace):
    """JPEG data of the gradient through convert, in sRGB, Gray or CMYK."""
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + rgb_gradient(w, h))
        out = os.path.join(tmp, "out.jpg")
        subprocess.run(["convert", ppm, "-colorspace", colorspace, "-quality", "95", out], check=True)
        with open(out, "rb") as f:
            return f.read()


def image_page(xobjects, content, extra_objects, box="[0 0 200 200]", gstates=""):
    """Page entries naming the image objects 5, 6, ... as /Im0, /Im1, ..."""
    names = " ".join("/%s %d 0 R" % (name, num) for name, num in xobjects)
    resources = "/XObject << %s >>" % names
    if gstates:
        resources += " /ExtGState << %s >>" % gstates
    return ("/MediaBox %s /Resources << %s >>" % (box, resources), content, extra_objects)


def image_fixtures():
    bg = "0.8 0.8 1 rg 0 0 200 200 re f "
    stencil = pack_bits(checker(8, 1), 1)
    grad = rgb_gradient(16, 16)
    mask4 = pack_bits([[(x + y) % 2 for x in range(4)] for y in range(4)], 1)
    smask8 = bytes(255 * x // 3 for y in range(4) for x in range(4))
    smask1 = pack_bits([[(x // 2) % 2 for x in range(16)] for _ in range(16)], 1)
    smask16 = b"".join((0x1000 * x + 0x0FFF).to_bytes(2, "big") for _ in range(16) for x in range(16))
    colorkey = bytes(v for y in range(16) for x in range(16)
                     for v in ((5, 5, 5) if (x // 4 + y // 4) % 2 else (200, 40, 40)))
    onebit = pack_bits(checker(16, 4), 1)
    fixtures = {
        "image-stencil": image_page(
            [("Im0", 5)], bg + "1 0 0 rg q 160 0 0 160 20 20 cm /Im0 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1",
                    stencil)]),
        "image-stencil-decode": image_page(
            [("Im0", 5)], bg + "0 0 1 rg q 160 0 0 160 20 20 cm /Im0 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Decode [1 0]", stencil)]),
        "image-colorkey": image_page(
            [("Im0", 5)], bg + "q 160 0 0 160 20 20 cm /Im0 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Mask [0 10 0 10 0 10]", colorkey)]),
        "image-mask-half": image_page(
            [("Im0", 5)], bg + "q 160 0 0 160 20 20 cm /Im0 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Mask 6 0 R", grad),
             stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true", mask4)]),
        "image-smask-sizes": image_page(
            [("Im0", 5), ("Im1", 7), ("Im2", 9)],
            bg + "q 90 0 0 90 5 105 cm /Im0 Do Q q 90 0 0 90 105 105 cm /Im1 Do Q q 90 0 0 90 5 5 cm /Im2 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /SMask 6 0 R", grad),
             stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8", smask8),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /SMask 8 0 R", grad),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 1", smask1),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /SMask 10 0 R", grad),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 16", smask16)]),
        "image-smask-decode": image_page(
            [("Im0", 5)], bg + "q 160 0 0 160 20 20 cm /Im0 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /SMask 6 0 R", grad),
             stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Decode [1 0]", smask8)]),
        "image-onebit-masked": image_page(
            [("Im0", 5), ("Im1", 7)],
            bg + "q 90 0 0 90 5 55 cm /Im0 Do Q q 90 0 0 90 105 55 cm /Im1 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 1 /SMask 6 0 R", onebit),
             stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8", smask8),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 1 /Mask 8 0 R", onebit),
             stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true", mask4)]),
        "image-inline": ("/MediaBox [0 0 200 200]",
                         bg.encode() + b"q 80 0 0 80 10 110 cm BI /W 4 /H 4 /CS /RGB /BPC 8 ID\n" +
                         rgb_gradient(4, 4) + b"\nEI Q 0 0.5 0 rg q 80 0 0 80 110 110 cm "
                         b"BI /W 8 /H 8 /IM true ID\n" + stencil + b"\nEI Q "
                         b"q 80 0 0 80 10 10 cm BI /W 16 /H 16 /CS /G /BPC 1 /F /AHx ID\n" +
                         onebit.hex().encode() + b">\nEI Q", ()),
        "image-jpegs": image_page(
            [("Im0", 5), ("Im1", 6), ("Im2", 7)],
            bg + "q 90 0 0 90 5 105 cm /Im0 Do Q q 90 0 0 90 105 105 cm /Im1 Do Q q 90 0 0 90 5 5 cm /Im2 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /DCTDecode", jpeg(32, 32, "sRGB")),
             stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Filter /DCTDecode", jpeg(32, 32, "Gray")),
             stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceCMYK "
                    "/BitsPerComponent 8 /Filter /DCTDecode /Decode [1 0 1 0 1 0 1 0]",
                    jpeg(32, 32, "CMYK"))]),
        "image-opacity": image_page(
            [("Im0", 5), ("Im1", 6)],
            bg + "0 0 1 rg 0 90 200 20 re f q /Half gs 160 0 0 80 20 10 cm /Im0 Do Q "
                 "q /Half gs 1 0 0 rg 160 0 0 80 20 110 cm /Im1 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8", grad),
             stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true", stencil),
             b"<< /Type /ExtGState /ca 0.5 >>"],
            gstates="/Half 7 0 R"),
        "gstate-opacity": image_page(
            [], bg + "q /A gs 1 0 0 rg 20 20 100 100 re f 0 0 1 RG 12 w 20 150 m 180 150 l S Q "
                    "q /B gs 0 0.6 0 rg 80 80 100 100 re f 0 0 0 RG 12 w 40 20 m 40 190 l S Q",
            [b"<< /Type /ExtGState /ca 0.5 /CA 0.25 >>", b"<< /Type /ExtGState /ca 0.75 /CA 0.5 >>"],
            gstates="/A 5 0 R /B 6 0 R"),
        "forms": image_page(
            [("Fm0", 5), ("Fm1", 6), ("Fm2", 7)],
            bg + "/Fm0 Do /Fm1 Do /Fm2 Do q 1 0 0 1 0 -60 cm /Fm2 Do Q 0 0 0 rg 0 0 10 10 re f",
            [stream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]",
                    b"1 0 0 rg -20 -20 70 70 re f"),
             stream("/Type /XObject /Subtype /Form /BBox [100 10 180 70]",
                    b"0 0.6 0 rg 80 0 110 110 re f"),
             stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Matrix [1 0 0 1 20 150]",
                    b"0 0 1 rg 0 0 100 100 re f")]),
    }
    return fixtures


def jpeg_claiming(w, h, keep):
    """A real 8 x 8 JPEG whose frame header claims w x h pixels, its scan data cut to keep bytes."""
    data = bytearray(jpeg(8, 8, "sRGB"))
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = h.to_bytes(2, "big") + w.to_bytes(2, "big")
    sos = data.index(b"\xff\xda")
    start = sos + 2 + int.from_bytes(data[sos + 2:sos + 4], "big")
    return bytes(data[:start + keep]) + b"\xff\xd9"


def progressive(data):
    """JPEG data coded again as a progressive JPEG through convert."""
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "in.jpg"), os.path.join(tmp, "out.jpg")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run(["convert", src, "-interlace", "JPEG", "-quality", "95", out], check=True)
        with open(out, "rb") as f:
            return f.read()


def progressive_claiming(w, h, keep):
    """A real 8 x 8 progressive JPEG whose frame header claims w x h pixels, its first scan cut to keep bytes."""
    data = bytearray(progressive(jpeg(8, 8, "sRGB")))
    sof = data.index(b"\xff\xc2")
    data[sof + 5:sof + 9] = h.to_bytes(2, "big") + w.to_bytes(2, "big")
    sos = data.index(b"\xff\xda")
    start = sos + 2 + int.from_bytes(data[sos + 2:sos + 4], "big")
    return bytes(data[:start + keep]) + b"\xff\xd9"


def mend_fixtures():
    """Pages other writers make that once went wrong: content after a shading, a crop box larger than the
    media box, images wider than the rasteriser takes, a JPEG claiming far more pixels than its data holds,
    text that clips."""
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    axial = ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] /N 1 >> >>")
    wide = zlib.compress(bytes(v for x in range(33000) for v in (255 * (x // 3300 % 2), 0, 128)) * 2)
    tall = zlib.compress(bytes(v for y in range(33000) for v in (0, 255 * (y // 3300 % 2), 128)))
    rows = []
    for y in range(100):
        rows.append("%s RG" % ("1 0 0" if y % 2 else "0 0.6 0"))
        rows += ["%d %d m %d %d l S" % (2 * x, 2 * y + 1, 2 * x + 2, 2 * y + 1) for x in range(100)]
    many = ("2 w 0 J " + " ".join(rows) + " 0 0 1 rg 80 80 40 40 re f").encode()
    return {
        # Ten thousand strokes in rows of red and green, then a blue square: more than a small recording
        # budget takes.
        "many-paths": ("/MediaBox [0 0 200 200]", ("/Filter /FlateDecode", zlib.compress(many, 9)), ()),
        # What follows a shading, painted with sh or as a pattern fill, is drawn as usual.
        "shading-then-content": (
            "/MediaBox [0 0 200 200] /Resources << /Shading << /Sh0 5 0 R >> /Pattern << /P0 6 0 R >> "
            "/Font << /F1 7 0 R >> >>",
            "q 0 100 100 100 re W n /Sh0 sh Q 1 0 0 rg 110 110 80 80 re f "
            "/Pattern cs /P0 scn 0 0 100 100 re f 0 0 1 rg 110 10 80 80 re f "
            "BT /F1 24 Tf 0 g 10 40 Td (After) Tj ET 0 G 4 w 0 100 m 200 100 l S",
            [axial.encode(), b"<< /Type /Pattern /PatternType 2 /Shading 5 0 R >>", font.encode()]),
        # Drawn in the intersection of the boxes, the media box here.
        "cropbox-beyond-media": (
            "/MediaBox [0 0 200 150] /CropBox [-100 -60 400 300]",
            "0 0 1 rg 0 0 200 150 re f 1 0 0 rg 0 0 40 40 re f 0 1 0 rg 160 110 40 40 re f "
            "0 g 4 w 10 10 m 190 140 l S", ()),
        # Stripes of 3,300 pixels in images 33,000 pixels wide and high.
        "image-huge-sides": image_page(
            [("Im0", 5), ("Im1", 6)],
            "0.8 0.8 1 rg 0 0 200 200 re f q 180 0 0 40 10 150 cm /Im0 Do Q q 40 0 0 130 10 10 cm /Im1 Do Q "
            "0 g 60 10 130 130 re f",
            [stream("/Type /XObject /Subtype /Image /Width 33000 /Height 2 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /FlateDecode", wide),
             stream("/Type /XObject /Subtype /Image /Width 1 /Height 33000 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /FlateDecode", tall)]),
        # JPEGs that claim 7300 x 7600 pixels and hold 4 bytes of scan data, one decoded as RGB, one as gray
        # samples; the square after them is drawn.
        "image-jpeg-bomb": image_page(
            [("Im0", 5), ("Im1", 6)],
            "0.8 0.8 1 rg 0 0 200 200 re f q 180 0 0 80 10 110 cm /Im0 Do Q q 180 0 0 80 10 10 cm /Im1 Do Q "
            "0 0 1 rg 80 80 40 40 re f",
            [stream("/Type /XObject /Subtype /Image /Width 7300 /Height 7600 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /DCTDecode", jpeg_claiming(7300, 7600, 4)),
             stream("/Type /XObject /Subtype /Image /Width 7300 /Height 7600 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Filter /DCTDecode", jpeg_claiming(7300, 7600, 4))]),
        # The same as progressive JPEGs, which keep every coefficient of the frame, and a progressive JPEG of
        # the 16 x 16 gradient that decodes.
        "image-jpeg-bomb-progressive": image_page(
            [("Im0", 5), ("Im1", 6), ("Im2", 7)],
            "0.8 0.8 1 rg 0 0 200 200 re f q 180 0 0 80 10 110 cm /Im0 Do Q q 180 0 0 80 10 10 cm /Im1 Do Q "
            "0 0 1 rg 80 80 40 40 re f q 40 0 0 40 20 140 cm /Im2 Do Q",
            [stream("/Type /XObject /Subtype /Image /Width 7300 /Height 7600 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /DCTDecode", progressive_claiming(7300, 7600, 4)),
             stream("/Type /XObject /Subtype /Image /Width 7300 /Height 7600 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Filter /DCTDecode", progressive_claiming(7300, 7600, 4)),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /DCTDecode", progressive(jpeg(16, 16, "sRGB")))]),
        # Modes 4 to 7 add the glyphs to the clip at ET: the fills after them show only inside the letters.
        "text-clip-modes": (
            "/MediaBox [0 0 240 150] /Resources << /Font << /F1 5 0 R >> >>",
            "q BT /F1 60 Tf 7 Tr 12 84 Td (HIT) Tj ET 1 0 0 rg 0 75 240 75 re f Q "
            "q BT /F1 60 Tf 0 0 1 rg 6 Tr 0 G 2 w 12 12 Td (HIT) Tj ET 0 1 0 rg 0 0 120 75 re f Q "
            "0 g 150 12 60 30 re f",
            [font.encode()]),
    }


if __name__ == "__main__":
    main()
