#!/usr/bin/env python3
"""Writes three small forms to tests/data/pdf/viewer/, each one low letter-wide page (612 x 200 points) in a
form that keeps the widgets' own appearances (no /NeedAppearances):

combo-form.pdf: the label "Country" in 11 pt Helvetica on the page and beside it combo box "country"
(rectangle 160 120 360 144) with the options Austria, Spain and Sweden, /V (Spain), /DA (/Helv 11 Tf 0 g) and a
normal appearance that draws "Spain" in 11 pt.

list-form.pdf: a list box "databases" allowing several selections (rectangle 72 40 200 136, its four 12 pt rows
with room below them) whose options are [export display] pairs (oracle Oracle, sqlServer
"SQL Server", db2 DB2, pg PostgreSQL) and whose /V names Oracle and DB2 by their export values, /I [0 2]; and an
empty text field "name" (rectangle 72 160 272 184, above the list) in /DA (/Helv 11 Tf 0 g).

three-boxes.pdf: check boxes "b1", "b2" and "b3" in a row (y 140 to 158, 18 points square, x 72, 120 and
168), each /V /Off with /AS /Off and appearances for /Yes and /Off; the page lists them left to right, so that
Tab goes from one to the next.

radio-kids.pdf: radio groups "fruit" (x 72) and "veg" (x 300), each of two kid widgets 18 points square at y 140
and 100, the kids without /P (the page lists them) and with appearances for their own state and /Off; the page
draws a red 6-point square in the middle of each kid's rectangle, which a widget on its place covers."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def stream(data, extra=b""):
    return b"<<%s /Length %d >>\nstream\n%s\nendstream" % (extra, len(data), data)


def form(data, bbox, extra=b""):
    return stream(data, b" /Type /XObject /Subtype /Form /BBox [%s]%s" % (bbox, extra))


def combo_form():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 country, 6 font, 7 its appearance.
    label = b"BT /F1 11 Tf 0 g 72 128 Td (Country) Tj ET"
    value = b"/Tx BMC q BT /Helv 11 Tf 0 g 2 8 Td (Spain) Tj ET Q EMC"
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DR << /Font << /Helv 6 0 R >> >> "
        b"/DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R "
        b"/Resources << /Font << /F1 6 0 R >> >> /Annots [5 0 R] >>",
        stream(label),
        b"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (country) /Opt [(Austria) (Spain) (Sweden)] "
        b"/V (Spain) /DA (/Helv 11 Tf 0 g) /P 3 0 R /F 4 /Rect [160 120 360 144] /AP << /N 7 0 R >> >>",
        FONT,
        form(value, b"0 0 200 24", b" /Resources << /Font << /Helv 6 0 R >> >>"),
    ]
    return write_pdf(bodies)


def list_form():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 databases, 6 name, 7 font.
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /DR << /Font << /Helv 7 0 R >> >> "
        b"/DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
        stream(b""),
        b"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (databases) /P 3 0 R /F 4 "
        b"/Rect [72 40 200 136] /DA (/Helv 12 Tf 0 g) /Opt [[(oracle) (Oracle)] [(sqlServer) (SQL Server)] "
        b"[(db2) (DB2)] [(pg) (PostgreSQL)]] /V [(oracle) (db2)] /I [0 2] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /P 3 0 R /F 4 /Rect [72 160 272 184] "
        b"/DA (/Helv 11 Tf 0 g) >>",
        FONT,
    ]
    return write_pdf(bodies)


def three_boxes():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5-7 the boxes, 8-9 their on and off appearances.
    boxes = [b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (b%d) /V /Off /AS /Off /P 3 0 R /F 4 "
             b"/Rect [%d 140 %d 158] /MK << /CA (4) >> /AP << /N << /Yes 8 0 R /Off 9 0 R >> >> >>" % (i + 1, x, x + 18)
             for i, x in enumerate((72, 120, 168))]
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
        stream(b""),
    ] + boxes + [
        form(b"0 0 0 rg 4 4 10 10 re f 0 0 0 RG 0.5 0.5 17 17 re S", b"0 0 18 18"),
        form(b"0 0 0 RG 0.5 0.5 17 17 re S", b"0 0 18 18"),
    ]
    return write_pdf(bodies)


def radio_kids():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 fruit, 6 veg, 7-10 the kids, 11-12 on and off.
    places = [(72, 140), (72, 100), (300, 140), (300, 100)]
    marks = b" ".join(b"%d %d 6 6 re f" % (x + 6, y + 6) for x, y in places)
    kids = [b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /F 4 /Rect [%d %d %d %d] /AS /Off "
            b"/AP << /N << /s%d 11 0 R /Off 12 0 R >> >> >>" % (5 if x == 72 else 6, x, y, x + 18, y + 18, i)
            for i, (x, y) in enumerate(places)]
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R "
        b"/Annots [7 0 R 8 0 R 9 0 R 10 0 R] >>",
        stream(b"1 0 0 rg " + marks),
        b"<< /FT /Btn /Ff 49152 /T (fruit) /V /Off /Kids [7 0 R 8 0 R] >>",
        b"<< /FT /Btn /Ff 49152 /T (veg) /V /Off /Kids [9 0 R 10 0 R] >>",
    ] + kids + [
        form(b"0 0 0 rg 5 5 8 8 re f", b"0 0 18 18"),
        form(b"", b"0 0 18 18"),
    ]
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, build in (("combo-form.pdf", combo_form), ("list-form.pdf", list_form), ("three-boxes.pdf", three_boxes),
                        ("radio-kids.pdf", radio_kids)):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(build())


if __name__ == "__main__":
    main()
