#!/usr/bin/env python3
"""Writes tests/data/pdf/viewer/status-form.pdf: one low letter-wide page (612 x 200 points) with
single-line text fields "Name" and "City" and check box field "c1_04", in a form that keeps the widgets' own
appearances (no /NeedAppearances).

"Name" is its own widget (rectangle 72 80 312 104) and holds "Lucía" in 11 pt Helvetica, by its /DA and its
normal appearance. "City" (72 40 312 64) holds "Paris"; its /DA asks for an automatic size (/Helv 0 Tf) and
its normal appearance shows the value in 11 pt. "c1_04" is a check box used as
"check only one": /V /Off and four widget kids in a row (y 140 to 158, 18 points square, x 72, 120, 168 and
216), each with /AS /Off and appearances for /Off and its own "on" name: /S, /MJ, /HoH and again /S. The page
lists "Name" first and "City" last, so that Tab goes from "Name" to the first box."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")

# (x of the box, "on" name) of each kid of c1_04.
KIDS = [(72, b"S"), (120, b"MJ"), (168, b"HoH"), (216, b"S")]


def form(data, bbox, extra=b""):
    return b"<< /Type /XObject /Subtype /Form /BBox [%s]%s /Length %d >>\nstream\n%s\nendstream" % (
        bbox, extra, len(data), data)


def status_form():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 c1_04, 6-9 its kids, 10 Name, 11 font, 12-13 the
    # boxes' on and off appearances, 14 Name's appearance, 15 City, 16 its appearance.
    kids = [b"<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /F 4 /Rect [%d 140 %d 158] /AS /Off "
            b"/MK << /CA (4) >> /AP << /N << /%s 12 0 R /Off 13 0 R >> >> >>" % (x, x + 18, on)
            for x, on in KIDS]
    name_text = b"/Tx BMC q BT /Helv 11 Tf 0 g 2 7.5 Td (Luc\xeda) Tj ET Q EMC"
    city_text = b"/Tx BMC q BT /Helv 11 Tf 0 g 2 7.5 Td (Paris) Tj ET Q EMC"
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 5 0 R 15 0 R] "
        b"/DR << /Font << /Helv 11 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R "
        b"/Annots [10 0 R 6 0 R 7 0 R 8 0 R 9 0 R 15 0 R] >>",
        b"<< /Length 0 >>\nstream\n\nendstream",
        b"<< /FT /Btn /T (c1_04) /V /Off /Kids [6 0 R 7 0 R 8 0 R 9 0 R] >>",
    ] + kids + [
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Luc\xeda) /DA (/Helv 11 Tf 0 g) /P 3 0 R /F 4 "
        b"/Rect [72 80 312 104] /AP << /N 14 0 R >> >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        form(b"0 0 0 rg 4 4 10 10 re f 0 0 0 RG 0.5 0.5 17 17 re S", b"0 0 18 18"),
        form(b"0 0 0 RG 0.5 0.5 17 17 re S", b"0 0 18 18"),
        form(name_text, b"0 0 240 24", b" /Resources << /Font << /Helv 11 0 R >> >>"),
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /V (Paris) /DA (/Helv 0 Tf 0 g) /P 3 0 R /F 4 "
        b"/Rect [72 40 312 64] /AP << /N 16 0 R >> >>",
        form(city_text, b"0 0 240 24", b" /Resources << /Font << /Helv 11 0 R >> >>"),
    ]
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "status-form.pdf"), "wb") as f:
        f.write(status_form())


if __name__ == "__main__":
    main()
