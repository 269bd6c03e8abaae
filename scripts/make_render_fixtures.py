#!/usr/bin/env python3
"""Writes the small one-page PDFs of tests/data/pdf/render: paths, dashes, caps, joins, fills, clips and page
boxes, for scripts/compare_renders.sh."""
import os
import sys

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


def build(page_extra, content):
    content = content.encode("latin-1")
    return write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R " + page_extra.encode() + b" /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ])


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


if __name__ == "__main__":
    main()
