#!/usr/bin/env python3
"""Writes the PDFs of tests/data/pdf/viewer: a page of four coloured quadrants (red, blue / green, yellow from
the top left), a 360 x 240 page of them at /Rotate 90, the quadrant page encrypted by qpdf with a user password
outside ASCII ("clé") and owner password "owner", the same page encrypted with AES-256 (user "user", owner
"owner"), a letter page with two single-line text fields of automatic font size (/DA "/Helv 0 Tf 0 g")
without appearance streams, and a letter page of five filing-status check boxes that inherit /FT, /Ff and /V
from their parent field beside a text field that inherits its /FT, /V and /DA. Sizes and quadrant edges fall on whole pixels at 96 dpi, so drawings compare with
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


def inherited_form():
    """Check boxes FilingStatus.c1_1[0..4] (only /T, /AP and /AS of their own; the parent gives /FT /Btn, /Ff 0
    and /V /3) and a text field Name.first[0] whose parent gives /FT /Tx, /V (Ann) and /DA."""
    def form(data):
        return b"<< /Length %d /BBox [0 0 14 14] /Subtype /Form >>\nstream\n%s\nendstream" % (len(data), data)
    on = form(b"0 0 0 rg 3 3 8 8 re f 0 0 0 RG 0 0 14 14 re S")
    off = form(b"0 0 0 RG 0 0 14 14 re S")
    kids = []
    boxes = []
    for i in range(5):
        number = 9 + i
        kids.append(b"%d 0 R" % number)
        top = 700 - 30 * i
        state = b"3" if i == 2 else b"Off"
        boxes.append(b"<< /T (c1_1[%d]) /Parent 6 0 R /Type /Annot /Subtype /Widget /F 4 /P 3 0 R "
                     b"/Rect [72 %d 86 %d] /AS /%s /AP << /N << /%d 7 0 R /Off 8 0 R >> >> >>"
                     % (i, top, top + 14, state, i + 1))
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 14 0 R] "
        b"/DR << /Font << /Helv 16 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots ["
        + b" ".join(kids) + b" 15 0 R] >>",
        b"<< /Length 0 >>\nstream\n\nendstream",
        b"null",  # 5: unused
        b"<< /T (FilingStatus) /FT /Btn /Ff 0 /V /3 /Kids [" + b" ".join(kids) + b"] >>",
        on,
        off,
    ] + boxes + [
        b"<< /T (Name) /FT /Tx /V (Ann) /DA (/Helv 12 Tf 0 g) /Kids [15 0 R] >>",
        b"<< /T (first[0]) /Parent 14 0 R /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /Rect [72 500 372 524] >>",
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
    with open(os.path.join(out_dir, "inherited-form.pdf"), "wb") as f:
        f.write(inherited_form())


if __name__ == "__main__":
    main()
