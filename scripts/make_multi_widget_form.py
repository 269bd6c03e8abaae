#!/usr/bin/env python3
"""Writes tests/data/pdf/viewer/multi-widget-form.pdf: four low letter-wide pages (612 x 100 points, so the
viewer shows them all at once) and two fields whose widgets are kids on pages 1, 2 and 4, each kid with
/Parent, /P, /Rect and nothing of the field's own: check box "Agree" (/V /Off, kids with /AS /Off and
appearances for /Yes and /Off) and single-line text field "Name" (/V empty, /DA on the field, no
appearances). The kids stand at other places on each page. Page 3 has no widget."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")

# Per page with widgets: (page object, check box rectangle, text field rectangle).
KIDS = [
    (3, "72 40 90 58", "120 36 320 60"),
    (4, "520 40 538 58", "300 36 500 60"),
    (6, "300 40 318 58", "72 36 272 60"),
]


def form(data):
    return b"<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length %d >>\nstream\n%s\nendstream" % (
        len(data), data)


def multi_widget_form():
    # Objects: 1 catalog, 2 pages, 3-6 pages, 7 contents, 8 Agree, 9-11 its kids, 12 Name, 13-15 its kids,
    # 16 font, 17-18 the box's on and off appearances.
    annots = {page: [] for page in (3, 4, 5, 6)}
    agree_kids = []
    name_kids = []
    for i, (page, box, text) in enumerate(KIDS):
        annots[page] += [b"%d 0 R" % (13 + i), b"%d 0 R" % (9 + i)]
        agree_kids.append(b"<< /Type /Annot /Subtype /Widget /Parent 8 0 R /P %d 0 R /F 4 /Rect [%s] /AS /Off "
                          b"/MK << /CA (4) >> /AP << /N << /Yes 17 0 R /Off 18 0 R >> >> >>"
                          % (page, box.encode()))
        name_kids.append(b"<< /Type /Annot /Subtype /Widget /Parent 12 0 R /P %d 0 R /F 4 /Rect [%s] >>"
                         % (page, text.encode()))
    pages = [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 100] /Contents 7 0 R /Annots [%s] >>"
             % b" ".join(annots[page]) for page in (3, 4, 5, 6)]
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 12 0 R] "
        b"/DR << /Font << /Helv 16 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
    ] + pages + [
        b"<< /Length 0 >>\nstream\n\nendstream",
        b"<< /FT /Btn /T (Agree) /V /Off /Kids [9 0 R 10 0 R 11 0 R] >>",
    ] + agree_kids + [
        b"<< /FT /Tx /T (Name) /V () /DA (/Helv 12 Tf 0 g) /Kids [13 0 R 14 0 R 15 0 R] >>",
    ] + name_kids + [
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        form(b"0 0 0 rg 4 4 10 10 re f 0 0 0 RG 0.5 0.5 17 17 re S"),
        form(b"0 0 0 RG 0.5 0.5 17 17 re S"),
    ]
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "multi-widget-form.pdf"), "wb") as f:
        f.write(multi_widget_form())


if __name__ == "__main__":
    main()
