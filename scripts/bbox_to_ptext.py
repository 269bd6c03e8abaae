#!/usr/bin/env python3
"""Turns the word boxes of `pdftotext -bbox-layout` into a positioned-text page file (.ptext).

usage: bbox_to_ptext.py [--per=word|line] [--font=NAME] [--first=N --last=N] FILE.pdf OUT.ptext

The .ptext lines (the first three as kw_pdftext prints them):
  page N WIDTH HEIGHT          a page, 1-based, its size in points
  element X Y SIZE NAME        a text run: X its left edge, Y its baseline, points from the top left
  char HEX X Y W H             one UTF-16 code unit of the run and its box (Y its top)
  truth N                      the peer's line (0-based, per page) the run belongs to
  # ...                        a comment

--per=word (the default) makes one element per word; --per=line one per peer line, the words joined by a
blank whose box fills the gap. A word's box is spread evenly over its characters. The baseline is taken at
0.23 of the box height above its bottom, that of the peer's line for words whose bottom lies within 0.15 of
the line's height of the line's bottom; the size is the box height rounded; the peer does not give the font,
so every run gets --font (default "Times New Roman"). Exit 77 when pdftotext is missing.
"""
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"
DESCENT = 0.23
SNAP = 0.15


def units(text):
    """UTF-16 code units of text."""
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def boxes(word):
    x0, y0, x1, y1 = (float(word.get(k)) for k in ("xMin", "yMin", "xMax", "yMax"))
    return x0, y0, x1, y1


def baseline_of(parts, line_box):
    """The run's own baseline estimate, or the line's when the run sits on the line's bottom: the peer puts
    the words of a line on one baseline, and words of other fonts (bullets, bold) only differ in their box."""
    height = max(p[4] - p[2] for p in parts)
    bottom = max(p[4] for p in parts)
    line_height = line_box[3] - line_box[1]
    if abs(bottom - line_box[3]) <= SNAP * line_height:
        return line_box[3] - DESCENT * line_height
    return bottom - DESCENT * height


def emit_run(out, parts, truth, font, line_box):
    """parts: (text, x0, y0, x1, y1) pieces laid side by side."""
    if not parts:
        return
    x0 = parts[0][1]
    height = max(p[4] - p[2] for p in parts)
    baseline = baseline_of(parts, line_box)
    size = max(1, int(round(height)))
    out.append("element %.3f %.3f %d %s" % (x0, baseline, size, font))
    out.append("truth %d" % truth)
    for text, a, top, b, btm in parts:
        code = units(text)
        if not code:
            continue
        step = (b - a) / len(code)
        for k, unit in enumerate(code):
            out.append("char %04X %.3f %.3f %.3f %.3f" % (unit, a + k * step, top, step, btm - top))


def convert(path, per, font, first, last):
    args = ["pdftotext", "-bbox-layout"]
    if first:
        args += ["-f", str(first)]
    if last:
        args += ["-l", str(last)]
    xml = subprocess.run(args + [path, "-"], capture_output=True, check=True, timeout=600).stdout
    root = ET.fromstring(xml)
    out = ["# %s, one element per %s (scripts/bbox_to_ptext.py)" % (path.split("/")[-1], per)]
    number = first or 1
    for page in root.iter(NS + "page"):
        out.append("page %d %s %s" % (number, page.get("width"), page.get("height")))
        number += 1
        for index, line in enumerate(page.iter(NS + "line")):
            words = [(w.text or "",) + boxes(w) for w in line.iter(NS + "word")]
            line_box = boxes(line)
            if per == "word":
                for w in words:
                    emit_run(out, [w], index, font, line_box)
            else:
                parts = []
                for k, w in enumerate(words):
                    if k > 0:
                        prev = parts[-1]
                        parts.append((" ", prev[3], w[2], max(prev[3], w[1]), w[4]))
                    parts.append(w)
                emit_run(out, parts, index, font, line_box)
    return "\n".join(out) + "\n"


def main():
    per, font, first, last, files = "word", "Times New Roman", None, None, []
    for arg in sys.argv[1:]:
        if arg.startswith("--per="):
            per = arg[6:]
        elif arg.startswith("--font="):
            font = arg[7:]
        elif arg.startswith("--first="):
            first = int(arg[8:])
        elif arg.startswith("--last="):
            last = int(arg[7:])
        else:
            files.append(arg)
    if len(files) != 2 or per not in ("word", "line"):
        print(__doc__)
        return 1
    if shutil.which("pdftotext") is None:
        print("pdftotext is missing")
        return 77
    text = convert(files[0], per, font, first, last)
    with open(files[1], "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
