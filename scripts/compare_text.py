#!/usr/bin/env python3
"""Compares the text elements of kw_pdftext with the characters of `mutool draw -F stext`.

usage: compare_text.py --kw=KW_PDFTEXT [--min-rate=R] FILE...

Per file: the characters of every page in drawing order (a surrogate pair of ours read as one), white space
removed on both sides, aligned; the match rate is 2 * matched / (ours + theirs). For matched characters:
the first glyph of each element has its origin within 0.5 pt of the peer's, a glyph box lies inside the
peer's quad grown by 1 pt (boxes exactly 3.6 pt wide, the placeholders of older builds, are not counted;
the peer's quads take the font program's ascent and descent, ours the font descriptor's), and the element
size is the peer's size rounded. Exit 1 when a file's rate is below --min-rate,
77 when mutool is missing.
"""
import difflib
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET


def peer_pages(path):
    out = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", path], capture_output=True, timeout=600).stdout
    # Characters that XML cannot hold make the document unreadable: drop them.
    text = out.decode("utf-8", "replace")
    text = "".join(ch for ch in text if ch in "\t\n\r" or ord(ch) >= 0x20)
    text = re.sub(r'&#x(?:[0-8bcef]|1[0-9a-f]|fffe|ffff);', "", text, flags=re.I)
    pages = []
    try:
        root = ET.fromstring(text)
    except ET.ParseError:
        return pages
    for page in root.iter("page"):
        chars = []
        for font in page.iter("font"):
            size = float(font.get("size", "0"))
            for ch in font.iter("char"):
                c = ch.get("c", "")
                if not c or c.isspace():
                    continue
                q = [float(v) for v in ch.get("quad").split()]
                xs, ys = q[0::2], q[1::2]
                chars.append((c[0], float(ch.get("x")), float(ch.get("y")), (min(xs), min(ys), max(xs), max(ys)), size))
        pages.append(chars)
    return pages


def our_pages(kw, path):
    out = subprocess.run([kw, path], capture_output=True, timeout=600).stdout.decode("utf-8", "replace")
    pages = []
    element = None
    for line in out.splitlines():
        parts = line.split(" ")
        if parts[0] == "page":
            pages.append([])
        elif parts[0] == "element":
            element = (float(parts[1]), float(parts[2]), int(parts[3]))
            first = True
        elif parts[0] == "char" and pages:
            unit = int(parts[1], 16)
            x, y, w, h = map(float, parts[2:6])
            # A low surrogate completes the character of the high one before it.
            if 0xDC00 <= unit <= 0xDFFF and pages[-1] and 0xD800 <= ord(pages[-1][-1][0]) <= 0xDBFF:
                high = pages[-1].pop()
                c = chr(0x10000 + ((ord(high[0]) - 0xD800) << 10) + unit - 0xDC00)
                pages[-1].append((c,) + high[1:])
                continue
            c = chr(unit)
            if not c.isspace():
                pages[-1].append((c, element, first, (x, y, x + w, y + h), w == 3.6))
            first = False
    return pages


def compare(kw, path):
    ours, theirs = our_pages(kw, path), peer_pages(path)
    total_ours = total_theirs = matched = 0
    origin = [0, 0]
    boxes = [0, 0]
    sizes = [0, 0]
    for n in range(max(len(ours), len(theirs))):
        a = ours[n] if n < len(ours) else []
        b = theirs[n] if n < len(theirs) else []
        total_ours += len(a)
        total_theirs += len(b)
        sm = difflib.SequenceMatcher(None, [c[0] for c in a], [c[0] for c in b], autojunk=False)
        for block in sm.get_matching_blocks():
            for k in range(block.size):
                mine, peer = a[block.a + k], b[block.b + k]
                matched += 1
                (ex, ey, esize) = mine[1]
                if mine[2]:
                    origin[1] += 1
                    origin[0] += abs(ex - peer[1]) <= 0.5 and abs(ey - peer[2]) <= 0.5
                    sizes[1] += 1
                    sizes[0] += esize == round(peer[4])
                if not mine[4]:
                    l, t, r, btm = mine[3]
                    ql, qt, qr, qb = peer[3]
                    boxes[1] += 1
                    boxes[0] += l >= ql - 1 and t >= qt - 1 and r <= qr + 1 and btm <= qb + 1
    rate = 1.0 if total_ours + total_theirs == 0 else 2.0 * matched / (total_ours + total_theirs)
    pct = lambda p: "-" if p[1] == 0 else "%.1f%%" % (100.0 * p[0] / p[1])
    print("%-40s rate %.3f  ours %d peer %d  origins %s  boxes %s  sizes %s" %
          (path.split("/")[-1], rate, total_ours, total_theirs, pct(origin), pct(boxes), pct(sizes)))
    return rate


def main():
    kw = None
    min_rate = 0.0
    files = []
    for arg in sys.argv[1:]:
        if arg.startswith("--kw="):
            kw = arg[5:]
        elif arg.startswith("--min-rate="):
            min_rate = float(arg[11:])
        else:
            files.append(arg)
    if kw is None or not files:
        print(__doc__)
        return 1
    if shutil.which("mutool") is None:
        print("mutool is missing")
        return 77
    import os
    if not all(os.path.exists(f) for f in files):
        print("corpus file missing")
        return 77
    low = [f for f in files if compare(kw, f) < min_rate]
    return 1 if low else 0


if __name__ == "__main__":
    sys.exit(main())
