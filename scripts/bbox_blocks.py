#!/usr/bin/env python3
"""Prints the text blocks that `pdftotext -bbox-layout` finds on each page of a PDF, for the reflow tests.

usage: bbox_blocks.py FILE.pdf OUT.txt

  page N WIDTH HEIGHT          a page, 1-based, its size in points
  flow                         the blocks after it, up to the next flow or page, make one text flow
  block X0 Y0 X1 Y1            a block's box, points from the top left, in the peer's order

Exit 77 when pdftotext is missing.
"""
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    if shutil.which("pdftotext") is None:
        print("pdftotext is missing")
        return 77
    xml = subprocess.run(["pdftotext", "-bbox-layout", sys.argv[1], "-"], capture_output=True, check=True,
                         timeout=600).stdout
    out = []
    for number, page in enumerate(ET.fromstring(xml).iter(NS + "page"), start=1):
        out.append("page %d %s %s" % (number, page.get("width"), page.get("height")))
        for flow in page.iter(NS + "flow"):
            out.append("flow")
            for block in flow.iter(NS + "block"):
                out.append("block %s %s %s %s" % tuple(block.get(k) for k in ("xMin", "yMin", "xMax", "yMax")))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
