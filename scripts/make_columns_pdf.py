#!/usr/bin/env python3
"""make_columns_pdf.py N OUT.pdf [PITCH]: one page of N columns of one letter each, five rows high, side by
side (a page as wide as they need), the rows PITCH points apart (20 by default; at 9 each row lies within the
reach of the gutter test of the rows beside it). The column and table analysers of the reflow and of text
extraction see N columns; bench input for their cost as N grows."""
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    count = int(sys.argv[1])
    pitch = float(sys.argv[3]) if len(sys.argv) == 4 else 20
    step = 8
    width = 36 + count * step + 36
    height = 200
    ops = ["BT", "/F1 6 Tf"]
    for i in range(count):
        letter = chr(ord("a") + i % 26)
        for row in range(5):
            ops.append(f"1 0 0 1 {36 + i * step} {height - 40 - row * pitch:g} Tm ({letter}) Tj")
    ops.append("ET")
    content = "\n".join(ops).encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
        "/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>".encode("ascii"),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
