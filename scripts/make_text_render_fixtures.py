#!/usr/bin/env python3
"""Writes the text pages of tests/data/pdf/render (text-*.pdf) for scripts/compare_renders.sh: render modes,
font size in the text matrix, horizontal scaling, rise, size 0, single-byte encodings of fonts without a
program, the symbol fonts and a kerned TrueType program. The TrueType fixture embeds the letters A and V of
Liberation Sans with its kern table (fonttools subsetter; run with the system Python). Page sizes and text
origins are multiples of 3 points, whole pixels at 96 dpi, where rasterisers that snap baselines to the pixel
grid put them unmoved."""
import io
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "render")
LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page(media_box, content, fonts, extra_objects=()):
    """One page whose fonts are given as (tag, dictionary body); extra objects follow the fonts."""
    font_refs = b" ".join(b"/%s %d 0 R" % (tag.encode(), 5 + i) for i, (tag, _) in enumerate(fonts))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [%s] /Resources << /Font << %s >> >> /Contents 4 0 R >>"
        % (media_box.encode(), font_refs),
        stream(content.encode("latin-1")),
    ]
    objects += [body.encode("latin-1") if isinstance(body, str) else body for _, body in fonts]
    objects += list(extra_objects)
    return write_pdf(objects)


def simple(base_font, encoding="/WinAnsiEncoding"):
    enc = " /Encoding %s" % encoding if encoding else ""
    return "<< /Type /Font /Subtype /Type1 /BaseFont /%s%s >>" % (base_font, enc)


def render_modes():
    rows = []
    for mode in range(8):
        y = 255 - mode * 30
        show = "BT /F1 24 Tf %d Tr 12 %d Td (Agx %d) Tj ET" % (mode, y, mode)
        # The clipping modes clip only inside their q ... Q.
        rows.append("q %s Q" % show if mode >= 4 else show)
    content = ("0 0 1 rg 1 0 0 RG 0.8 w " + " ".join(rows) +
               # strokes after stroked text keep the line width of the state
               " 0 g 0 G 2 w 150 39 m 189 39 l S BT /F1 24 Tf 1 Tr 150 60 Td (W) Tj ET 150 21 m 189 21 l S")
    return page("0 0 201 288", content, [("F1", simple("Helvetica"))])


def scale_rise_size():
    content = ("BT /F1 12 Tf 12 171 Td (Hello 12) Tj ET "
               "BT /F1 1 Tf 12 0 0 12 12 150 Tm (Hello 12) Tj ET "
               "BT /F1 1 Tf 12 0 0 12 12 129 Tm 0.2 Tc (Hello) Tj ET "
               "BT /F1 12 Tf 50 Tz 12 108 Td (Scaled 50) Tj 100 Tz (Plain) Tj ET "
               "BT /F1 12 Tf 12 90 Td (Base) Tj 5 Ts (Up 5) Tj -5 Ts (Down) Tj ET "
               "BT /F1 0 Tf 12 69 Td (Nothing) Tj /F1 12 Tf (After) Tj ET "
               "BT /F2 1 Tf 20 4 3 16 12 39 Tm (Skewed) Tj ET "
               "BT /F1 -12 Tf 189 21 Td (Negative) Tj ET")
    return page("0 0 201 189", content, [("F1", simple("Helvetica")), ("F2", simple("Times-Bold"))])


def encodings():
    content = ("BT /F1 20 Tf 12 171 Td <93 94 80 97 96 85 99> Tj ET "
               "BT /F2 20 Tf 12 141 Td <D2 D3 DB D0 D1> Tj ET "
               "BT /F3 20 Tf 12 111 Td (ABC) Tj ET "
               "BT /F4 20 Tf 12 81 Td <93 41 80 94> Tj ET "
               "BT /F5 20 Tf 12 51 Td (\223Bold Italic\224) Tj ET "
               "BT /F6 20 Tf 12 21 Td (Courier \200) Tj ET")
    fonts = [
        ("F1", simple("Helvetica")),
        ("F2", simple("Times-Roman", "/MacRomanEncoding")),
        ("F3", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
               "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /Euro /quotedblleft /eacute] >> >>"),
        ("F4", simple("Arial,Bold")),
        ("F5", simple("Times-BoldItalic")),
        ("F6", simple("Courier-Oblique")),
    ]
    return page("0 0 201 201", content, fonts)


def symbols():
    content = ("BT /F1 24 Tf 12 99 Td (abg) Tj (\\(\\)pi) Tj ET "
               "BT /F2 24 Tf 12 60 Td (abcd3) Tj ET "
               "BT /F3 24 Tf 12 21 Td (x) Tj ET")
    fonts = [("F1", simple("Symbol", None)), ("F2", simple("ZapfDingbats", None)),
             ("F3", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol "
                    "/Encoding << /Type /Encoding /Differences [120 /alpha] >> >>")]
    return page("0 0 201 132", content, fonts)


def kerned_truetype():
    from fontTools import subset
    from fontTools.ttLib import TTFont

    options = subset.Options()
    options.legacy_kern = True
    options.layout_features = ["kern"]
    options.name_IDs = ["*"]
    font = TTFont(LIBERATION_SANS)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="AV")
    subsetter.subset(font)
    buf = io.BytesIO()
    font.save(buf)
    program = buf.getvalue()
    scale = 1000.0 / font["head"].unitsPerEm
    widths = {c: round(font["hmtx"][font.getBestCmap()[ord(c)]][0] * scale) for c in "AV"}
    width_list = " ".join(str(widths["A"] if code == 65 else widths["V"]) for code in (65, 66, 67, 68, 69, 70, 71, 72,
                                                                                        73, 74, 75, 76, 77, 78, 79, 80,
                                                                                        81, 82, 83, 84, 85, 86))
    content = ("BT /F1 48 Tf 12 60 Td (AVAV) Tj ET "
               "BT /F1 48 Tf 12 12 Td [(A) (V)] TJ /F1 48 Tf (VA) Tj ET")
    fonts = [("F1", "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 65 "
                    "/LastChar 86 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>" % width_list)]
    extra = [
        b"<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 /FontBBox [-203 -303 1050 910] "
        b"/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        stream(zlib.compress(program), b"/Length1 %d /Filter /FlateDecode " % len(program)),
    ]
    return page("0 0 249 120", content, fonts, extra)


FIXTURES = {
    "text-render-modes": render_modes,
    "text-scale-rise-size": scale_rise_size,
    "text-encodings": encodings,
    "text-symbols": symbols,
    "text-kerned-truetype": kerned_truetype,
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(out_dir, name + ".pdf"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
