#!/usr/bin/env python3
"""Writes the PDFs of tests/data/pdf/viewer: a page of four coloured quadrants (red, blue / green, yellow from
the top left), a 360 x 240 page of them at /Rotate 90, the quadrant page encrypted by qpdf with a user password
outside ASCII ("clé") and owner password "owner", the same page encrypted with AES-256 (user "user", owner
"owner"), and a letter page with two single-line text fields of automatic font size (/DA "/Helv 0 Tf 0 g")
without appearance streams. Sizes and quadrant edges fall on whole pixels at 96 dpi, so drawings compare with
other renderers without edge effects. Needs qpdf on PATH."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import build, write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")



def quadrants(width, height):
    w, h = width // 2, height // 2
    return (f"1 0 0 rg 0 {h} {w} {h} re f 0 0 1 rg {w} {h} {w} {h} re f "
            f"0 1 0 rg 0 0 {w} {h} re f 1 1 0 rg {w} 0 {w} {h} re f")


def autosize_form():
    """Fields "Auto" (300 x 36 points) and "Next" (300 x 24) on a letter page, both of automatic font size."""
    field = ("<< /FT /Tx /T (%s) /Type /Annot /Subtype /Widget /Rect [%s] /P 3 0 R /F 4 "
             "/DA (/Helv 0 Tf 0 g) >>")
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] "
        b"/DR << /Font << /Helv 7 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
        b"<< /Length 0 >>\nstream\n\nendstream",
        (field % ("Auto", "72 650 372 686")).encode(),
        (field % ("Next", "72 590 372 614")).encode(),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    plain = os.path.join(out_dir, "quadrants.pdf")
    with open(plain, "wb") as f:
        f.write(build("/MediaBox [0 0 300 300]", quadrants(300, 300)))
    with open(os.path.join(out_dir, "quadrants-rotate-90.pdf"), "wb") as f:
        f.write(build("/MediaBox [0 0 360 240] /Rotate 90", quadrants(360, 240)))
    subprocess.run(["qpdf", "--static-id", "--encrypt", "clé", "owner", "128", "--use-aes=y", "--",
                    plain, os.path.join(out_dir, "quadrants-password.pdf")], check=True)
    subprocess.run(["qpdf", "--static-id", "--encrypt", "user", "owner", "256", "--",
                    plain, os.path.join(out_dir, "quadrants-aes256.pdf")], check=True)
    with open(os.path.join(out_dir, "autosize-form.pdf"), "wb") as f:
        f.write(autosize_form())


if __name__ == "__main__":
    main()
