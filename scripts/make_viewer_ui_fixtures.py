#!/usr/bin/env python3
"""Writes the PDFs of tests/data/pdf/viewer that the keyboard, form and failure checks of the viewer use:

colour_pages.pdf: four wide, low pages (792 x 500) filled red, blue, green and yellow, so that a screen of
  the viewer at fit width shows the first page and part of the second, and one screen further down shows
  no red at all;
hidden_fields.pdf: one page with a red square and three text fields whose widgets are Hidden (flag 2),
  Hidden and Print (flag 6) and NoView (flag 32), with the values "-1", "0" and "7", and one visible field
  ("shown");
unreadable.pdf: the header of colour_pages.pdf and a comment, no object (no reader can open it; a file cut in
  half would open, its objects found by a scan)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")

COLOURS = ["1 0 0", "0 0 1", "0 1 0", "1 1 0"]


def stream(content):
    data = content.encode("latin-1")
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def colour_pages():
    # 1 catalog, 2 pages, then per page: page, content.
    count = len(COLOURS)
    kids = " ".join("%d 0 R" % (3 + 2 * i) for i in range(count))
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>",
              b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids.encode(), count)]
    for i, colour in enumerate(COLOURS):
        bodies.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 500] /Contents %d 0 R >>" % (4 + 2 * i))
        bodies.append(stream("%s rg 0 0 792 500 re f" % colour))
    return write_pdf(bodies)


def hidden_fields():
    # 1 catalog, 2 pages, 3 page, 4 content, 5 font, 6.. fields.
    fields = [("hidden", 2, "-1", "100 650 300 680"),
              ("hidden_print", 6, "0", "100 600 300 630"),
              ("noview", 32, "7", "100 550 300 580"),
              ("shown", 4, "ok", "100 500 300 530")]
    first = 6
    refs = " ".join("%d 0 R" % (first + i) for i in range(len(fields))).encode()
    bodies = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + refs +
              b"] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
              b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + refs + b"] >>",
              stream("1 0 0 rg 350 300 200 200 re f"),
              b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    for name, flags, value, rect in fields:
        bodies.append(("<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /V (%s) /F %d /Rect [%s] "
                       "/DA (/Helv 12 Tf 0 g) /P 3 0 R >>" % (name, value, flags, rect)).encode())
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    pages = colour_pages()
    with open(os.path.join(out_dir, "colour_pages.pdf"), "wb") as f:
        f.write(pages)
    with open(os.path.join(out_dir, "hidden_fields.pdf"), "wb") as f:
        f.write(hidden_fields())
    with open(os.path.join(out_dir, "unreadable.pdf"), "wb") as f:
        f.write(pages[:pages.index(b"\n") + 1] + b"% the rest of this file is lost\n")


if __name__ == "__main__":
    main()
