#!/usr/bin/env python3
"""Writes the PDFs of tests/data/export/pdf/replay: one page each, written anew by kw_to_pdf in the tests.

smask.pdf       a red picture whose soft mask shows its left half, a quarter faintly and hides the last quarter,
                over a light blue page
stencil.pdf     a 1-bit image mask (a checker of 8-pixel cells) painted green, over the light blue page
large-image.pdf a 600 x 600 picture of four coloured quadrants drawn 150 points wide: smaller than its pixels at 96 dpi
bleed-image.pdf the same picture drawn beyond the page's edges, larger than the page
opacity.pdf     a red square filled at /ca 0.5 and a green bar stroked at /CA 0.5, over blue and white
page-size.pdf   a page of 400 x 250.3 points with a frame along its edges
onebit-turned.pdf a 1-bit picture and a 1-bit image mask of 200 x 50 pixels (stripes across a band) drawn
                into boxes 50 points wide and 200 high, turned a quarter, slanted and mirrored
masked-edge.pdf a smooth picture (red to yellow across, more blue downwards) cut to a disc by a 1-bit /Mask
annots.pdf      three square annotations with appearances: one that prints (red), one hidden (blue) and one
                without the print flag (green); only the red one shows on paper
widgets.pdf     four widgets with half-transparent square appearances (drawn twice they darken): a field listed
                in the AcroForm's /Fields and in /Annots, without /P (red, top left), a widget no field lists,
                without /P (green, top right), the kid of a parent field that /Fields does not list (blue, bottom left),
                and a widget without /FT whose /Parent is missing (yellow, bottom right)
widget-kids.pdf listed fields shown through widget kids, half-transparent squares again: a radio group's two items
                (red, top left; green, top right), and a check box field with a kid that is a field of its own
                (blue, bottom left) and a plain widget kid (yellow, bottom right)
widgets-no-acroform.pdf two widgets in a file without /AcroForm: a text field (red, top left) and a widget
                without /FT (green, bottom right)
check-dr-font.pdf two checked check boxes whose /Yes appearances show their mark in the font "ZaDb" that only
                the AcroForm's /DR holds: one appearance without resources (top left), one whose resources
                have other fonts (top right)
highlight-multiply.pdf a black bar across the page under a Highlight whose appearance fills yellow in blend
                mode Multiply (top half): the bar stays black under it, white turns yellow
link-border.pdf a printable Link annotation whose appearance strokes a red frame (top left), beside a Link
                without the print flag whose appearance strokes a blue one (top right)
need-appearances-empty.pdf a form asking viewers to make its appearances (/NeedAppearances true) with a text
                field whose appearance stream is empty and a text field with no appearance (values "XXXX")
isolated-blend.pdf blend modes inside transparency groups, on a white page with two black bars: an isolated group
                filling a pink square in SoftLight (top left); a group that is not isolated filling yellow in
                Multiply over a bar (top right); an isolated group holding a group that is not isolated, filling
                a green square in SoftLight (bottom left); an isolated group painted in Multiply, filling yellow
                in Screen over the other bar (bottom right)
type3-strokes.pdf two glyphs of a Type 3 font at 120 points, shown in blue with red as the stroking colour: an
                uncoloured glyph (d1) that strokes a square 50 units wide in dashes of 150 without setting a colour,
                drawn in the text's blue (left), and a coloured one (d0) stroking a square in the red in force (right)
pattern-many-cells.pdf a tiling pattern whose 20-point cells each draw the same 8 x 8 picture (red squares top
                left and bottom right, blue ones beside them), over the page: 225 cells

Pages other than page-size.pdf are 300 x 300 points, 400 pixels at 96 dpi, with edges on whole pixels."""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import pack_bits, stream, write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "export", "pdf", "replay")
BACKGROUND = "0.8 0.8 1 rg 0 0 300 300 re f "


def page(box, content, resources="", extra=(), page_entries="", catalog_entries=""):
    """A one-page file: catalog, pages, page, content, then the extra objects as 5, 6, ..."""
    bodies = [
        ("<< /Type /Catalog /Pages 2 0 R %s>>" % catalog_entries).encode(),
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox %s /Resources << %s >> /Contents 4 0 R %s>>"
         % (box, resources, page_entries)).encode(),
        stream("", content.encode()),
    ] + list(extra)
    return write_pdf(bodies)


def smask():
    red = bytes([255, 0, 0]) * (16 * 16)
    mask = bytes(255 if x < 8 else 96 if x < 12 else 0 for y in range(16) for x in range(16))
    return page("[0 0 300 300]", BACKGROUND + "q 200 0 0 200 50 50 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>", [
        stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/SMask 6 0 R /Filter /FlateDecode", zlib.compress(red)),
        stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceGray "
               "/Filter /FlateDecode", zlib.compress(mask)),
    ])


def stencil():
    rows = [[((x // 8) + (y // 8)) % 2 for x in range(32)] for y in range(32)]
    return page("[0 0 300 300]", BACKGROUND + "0 0.6 0 rg q 200 0 0 200 50 50 cm /Im0 Do Q",
                "/XObject << /Im0 5 0 R >>", [
                    stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 1 /ImageMask true "
                           "/Filter /FlateDecode", zlib.compress(pack_bits(rows, 1))),
                ])


def large_image():
    colours = [(255, 0, 0), (0, 0, 255), (0, 160, 0), (255, 255, 0)]
    pixels = bytes(v for y in range(600) for x in range(600) for v in colours[(y >= 300) * 2 + (x >= 300)])
    return page("[0 0 300 300]", "q 150 0 0 150 75 75 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>", [
        stream("/Type /XObject /Subtype /Image /Width 600 /Height 600 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/Filter /FlateDecode", zlib.compress(pixels, 9)),
    ])


def bleed_image():
    colours = [(255, 0, 0), (0, 0, 255), (0, 160, 0), (255, 255, 0)]
    pixels = bytes(v for y in range(600) for x in range(600) for v in colours[(y >= 300) * 2 + (x >= 300)])
    return page("[0 0 300 300]", "q 320 0 0 320 -10 -10 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>", [
        stream("/Type /XObject /Subtype /Image /Width 600 /Height 600 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/Filter /FlateDecode", zlib.compress(pixels, 9)),
    ])


def opacity():
    content = ("0 0 1 rg 0 150 300 150 re f "
               "q /Half gs 1 0 0 rg 75 75 150 150 re f 0 0.6 0 RG 30 w 0 37.5 m 300 37.5 l S Q")
    return page("[0 0 300 300]", content, "/ExtGState << /Half 5 0 R >>", [
        b"<< /Type /ExtGState /ca 0.5 /CA 0.5 >>",
    ])


def page_size():
    return page("[0 0 400 250.3]", "0 0 1 RG 6 w 3 3 394 244.3 re S")


def annots():
    def annot(rect, flags, colour, appearance):
        return ("<< /Type /Annot /Subtype /Square /Rect [%s] /F %d /C [%s] /AP << /N %d 0 R >> >>"
                % (rect, flags, colour, appearance)).encode()

    def form(colour):
        return stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", ("%s rg 0 0 100 100 re f" % colour).encode())

    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        annot("25 175 125 275", 4, "1 0 0", 8), annot("175 175 275 275", 6, "0 0 1", 9),
        annot("25 25 125 125", 0, "0 1 0", 10), form("1 0 0"), form("0 0 1"), form("0 1 0"),
    ], "/Annots [5 0 R 6 0 R 7 0 R] ")


def half_transparent_square(colour):
    return stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState << /A << /ca 0.5 >> >> >>",
                  ("/A gs %s rg 0 0 100 100 re f" % colour).encode())


TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT = "25 175 125 275", "175 175 275 275", "25 25 125 125", "175 25 275 125"


def widgets():
    def widget(entries, rect, appearance):
        return ("<< /Type /Annot /Subtype /Widget %s /F 4 /Rect [%s] /AP << /N %d 0 R >> >>"
                % (entries, rect, appearance)).encode()

    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        widget("/FT /Tx /T (listed)", TOP_LEFT, 10),
        widget("/FT /Tx /T (orphan) /V (shown)", TOP_RIGHT, 11),
        widget("/T (kid) /Parent 8 0 R /P 3 0 R", BOTTOM_LEFT, 12),
        b"<< /T (unlisted) /FT /Tx /V (inherited) /Kids [7 0 R] >>",
        widget("/Parent 99 0 R /P 3 0 R", BOTTOM_RIGHT, 13),
        half_transparent_square("1 0 0"), half_transparent_square("0 1 0"), half_transparent_square("0 0 1"),
        half_transparent_square("1 1 0"),
    ], "/Annots [5 0 R 6 0 R 7 0 R 9 0 R] ", "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> ")


def widget_kids():
    def kid(parent, rect, appearance, extra=""):
        return ("<< /Type /Annot /Subtype /Widget /Parent %d 0 R %s /F 4 /P 3 0 R /Rect [%s] /AS /On "
                "/AP << /N << /On %d 0 R >> >> >>" % (parent, extra, rect, appearance)).encode()

    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        b"<< /FT /Btn /Ff 49152 /T (group) /V /On /Kids [6 0 R 7 0 R] >>",
        kid(5, TOP_LEFT, 11), kid(5, TOP_RIGHT, 12),
        b"<< /FT /Btn /T (status) /V /On /Kids [9 0 R 10 0 R] >>",
        kid(8, BOTTOM_LEFT, 13, "/T (single)"), kid(8, BOTTOM_RIGHT, 14),
        half_transparent_square("1 0 0"), half_transparent_square("0 1 0"), half_transparent_square("0 0 1"),
        half_transparent_square("1 1 0"),
    ], "/Annots [6 0 R 7 0 R 9 0 R 10 0 R] ", "/AcroForm << /Fields [5 0 R 8 0 R] >> ")


def widgets_no_acroform():
    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        ("<< /Type /Annot /Subtype /Widget /FT /Tx /T (text) /F 4 /P 3 0 R /Rect [%s] /AP << /N 7 0 R >> >>"
         % TOP_LEFT).encode(),
        ("<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /Rect [%s] /AP << /N 8 0 R >> >>" % BOTTOM_RIGHT).encode(),
        half_transparent_square("1 0 0"), half_transparent_square("0 1 0"),
    ], "/Annots [5 0 R 6 0 R] ")


def check_dr_font():
    def check(rect, appearance):
        return ("<< /Type /Annot /Subtype /Widget /FT /Btn /T (c%d) /V /Yes /AS /Yes /F 4 /P 3 0 R /Rect [%s] "
                "/DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes %d 0 R /Off 9 0 R >> >> >>" % (appearance, rect, appearance)).encode()

    mark = b"q 0 g BT /ZaDb 90 Tf 8 20 Td (4) Tj ET Q"
    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        check(TOP_LEFT, 7), check(TOP_RIGHT, 8),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", mark),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /Helv 11 0 R >> >>", mark),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", b""),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ], "/Annots [5 0 R 6 0 R] ", "/AcroForm << /Fields [5 0 R 6 0 R] /DR << /Font << /ZaDb 10 0 R /Helv 11 0 R >> >> "
       "/DA (/Helv 0 Tf 0 g) >> ")


def highlight_multiply():
    appearance = stream("/Type /XObject /Subtype /Form /BBox [0 0 280 100] "
                        "/Resources << /ExtGState << /M << /BM /Multiply /ca 1 >> >> >>",
                        b"/M gs 1 1 0 rg 0 0 280 100 re f")
    return page("[0 0 300 300]", "0 0 0 rg 0 200 300 20 re f", "", [
        b"<< /Type /Annot /Subtype /Highlight /F 4 /Rect [10 160 290 260] /C [1 1 0] "
        b"/QuadPoints [10 260 290 260 10 160 290 160] /AP << /N 6 0 R >> >>",
        appearance,
    ], "/Annots [5 0 R] ")


def link_border():
    def link(rect, flags, appearance):
        return ("<< /Type /Annot /Subtype /Link /F %d /Rect [%s] /Border [0 0 0] /A << /S /URI /URI (http://example.com/) >> "
                "/AP << /N %d 0 R >> >>" % (flags, rect, appearance)).encode()

    def frame(colour):
        return stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", ("%s RG 6 w 3 3 94 94 re S" % colour).encode())

    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        link(TOP_LEFT, 4, 7), link(TOP_RIGHT, 0, 8), frame("1 0 0"), frame("0 0 1"),
    ], "/Annots [5 0 R 6 0 R] ")


def need_appearances_empty():
    def field(name, rect, appearance):
        ap = "/AP << /N %d 0 R >> " % appearance if appearance else ""
        return ("<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /V (XXXX) /F 4 /P 3 0 R /Rect [%s] "
                "/DA (/Helv 40 Tf 0 g) %s>>" % (name, rect, ap)).encode()

    return page("[0 0 300 300]", "0 0 0 RG 2 w 10 10 280 280 re S", "", [
        field("empty", "25 175 275 275", 7), field("none", "25 25 275 125", 0),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 250 100] /Resources << >>", b""),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ], "/Annots [5 0 R 6 0 R] ", "/AcroForm << /Fields [5 0 R 6 0 R] /NeedAppearances true "
       "/DR << /Font << /Helv 8 0 R >> >> /DA (/Helv 0 Tf 0 g) >> ")


def isolated_blend():
    def group(isolated, content, extra=""):
        return stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency /I %s /K false >> "
                      "/Resources << /ExtGState << /SL << /BM [/SoftLight] >> /M << /BM /Multiply >> "
                      "/S << /BM /Screen >> >> %s>>" % ("true" if isolated else "false", extra), content.encode())

    return page("[0 0 300 300]", "0 0 0 rg 160 200 120 20 re f 160 40 120 20 re f "
                "q /Fm0 Do Q q /Fm1 Do Q q /Fm2 Do Q q /M gs /Fm3 Do Q",
                "/ExtGState << /M << /BM /Multiply >> >> /XObject << /Fm0 5 0 R /Fm1 6 0 R /Fm2 7 0 R /Fm3 8 0 R >>", [
                    group(True, "/SL gs 1 0.7 0.7 rg 20 160 120 120 re f"),
                    group(False, "/M gs 1 1 0 rg 160 160 120 120 re f"),
                    group(True, "/Fm4 Do", "/XObject << /Fm4 9 0 R >> "),
                    group(True, "/S gs 1 1 0 rg 160 20 120 120 re f"),
                    group(False, "/SL gs 0.7 1 0.7 rg 20 20 120 120 re f"),
                ])


def type3_strokes():
    return page("[0 0 300 300]", "0 0 1 rg 1 0 0 RG BT /F1 120 Tf 20 50 Td (ab) Tj ET", "/Font << /F1 5 0 R >>", [
        b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
        b"/CharProcs << /square 6 0 R /coloured 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /square "
        b"/coloured] >> /FirstChar 97 /LastChar 98 /Widths [1000 1000] >>",
        stream("", b"1000 0 0 0 750 750 d1 50 w [150 150] 0 d 30 30 720 720 re S"),
        stream("", b"1000 0 d0 50 w 30 30 720 720 re S"),
    ])


def pattern_many_cells():
    pixels = bytes(v for y in range(8) for x in range(8) for v in ((255, 0, 0) if (x < 4) == (y < 4) else (0, 0, 255)))
    return page("[0 0 300 300]", "/Pattern cs /P0 scn 0 0 300 300 re f", "/Pattern << /P0 5 0 R >>", [
        stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
               "/Resources << /XObject << /Im0 6 0 R >> >>", b"q 20 0 0 20 0 0 cm /Im0 Do Q"),
        stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/Filter /FlateDecode", zlib.compress(pixels)),
    ])


def onebit_turned():
    rows = [[1 if 20 <= y < 30 else (x // 20) % 2 for x in range(200)] for y in range(50)]
    bits = zlib.compress(pack_bits(rows, 1))
    content = (BACKGROUND + "q 50 0 0 200 20 80 cm /Im0 Do Q 0.6 0 0 rg q 50 0 0 200 80 80 cm /Im1 Do Q "
               "q 0 50 -140 0 290 20 cm /Im0 Do Q q 0 50 -140 0 290 100 cm /Im1 Do Q "
               "q 100 60 -40 120 180 160 cm /Im1 Do Q "
               "q -60 0 0 60 70 10 cm /Im0 Do Q q 60 0 0 -60 80 70 cm /Im1 Do Q")
    return page("[0 0 300 300]", content, "/XObject << /Im0 5 0 R /Im1 6 0 R >>", [
        stream("/Type /XObject /Subtype /Image /Width 200 /Height 50 /BitsPerComponent 1 /ColorSpace /DeviceGray "
               "/Filter /FlateDecode", bits),
        stream("/Type /XObject /Subtype /Image /Width 200 /Height 50 /BitsPerComponent 1 /ImageMask true "
               "/Filter /FlateDecode", bits),
    ])


def masked_edge():
    pixels = bytes(v for y in range(40) for x in range(40) for v in (255, 5 * x, 40 + 3 * y))
    disc = [[1 if (x - 19.5) ** 2 + (y - 19.5) ** 2 < 300 else 0 for x in range(40)] for y in range(40)]
    return page("[0 0 300 300]", BACKGROUND + "q 200 0 0 200 50 50 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>", [
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 40 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/Mask 6 0 R /Filter /FlateDecode", zlib.compress(pixels)),
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 40 /BitsPerComponent 1 /ImageMask true "
               "/Decode [1 0] /Filter /FlateDecode", zlib.compress(pack_bits(disc, 1))),
    ])


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, make in [("smask", smask), ("stencil", stencil), ("large-image", large_image), ("bleed-image", bleed_image), ("opacity", opacity),
                       ("page-size", page_size), ("annots", annots),
                       ("widgets", widgets), ("widget-kids", widget_kids), ("widgets-no-acroform", widgets_no_acroform),
                       ("onebit-turned", onebit_turned), ("masked-edge", masked_edge),
                       ("check-dr-font", check_dr_font), ("highlight-multiply", highlight_multiply),
                       ("link-border", link_border), ("need-appearances-empty", need_appearances_empty),
                       ("isolated-blend", isolated_blend), ("type3-strokes", type3_strokes),
                       ("pattern-many-cells", pattern_many_cells)]:
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
