#!/usr/bin/env python3
"""Writes the PDFs of tests/data/pdf/viewer: a page of four coloured quadrants (red, blue / green, yellow from
the top left), a 360 x 240 page of them at /Rotate 90, and the quadrant page encrypted by qpdf with a user password
outside ASCII ("clé") and owner password "owner". Sizes and quadrant edges fall on whole pixels at 96 dpi, so
drawings compare with other renderers without edge effects. Needs qpdf on PATH."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import build  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")



def quadrants(width, height):
    w, h = width // 2, height // 2
    return (f"1 0 0 rg 0 {h} {w} {h} re f 0 0 1 rg {w} {h} {w} {h} re f "
            f"0 1 0 rg 0 0 {w} {h} re f 1 1 0 rg {w} 0 {w} {h} re f")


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


if __name__ == "__main__":
    main()
