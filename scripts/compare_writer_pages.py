#!/usr/bin/env python3
"""Writes every PDF of a folder anew with kw_to_pdf and compares page 1 of each written file with page 1 of
its source, both drawn by pdftoppm at the same size. A page is "within 2%" when fewer than 2% of its pixels
differ from the source's by more than 32 levels in some channel.

usage: compare_writer_pages.py KW_TO_PDF [FOLDER] [--dpi N] [--timeout S]
Prints one line per file (share of differing pixels, seconds the writing took) and a summary line."""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6":
        raise ValueError("not a P6 file")
    return int(fields[1]), int(fields[2]), data[pos:]


def differing_share(a, b):
    (wa, ha, pa), (wb, hb, pb) = a, b
    if (wa, ha) != (wb, hb):
        return 1.0
    differing = 0
    for i in range(0, len(pa), 3):
        if abs(pa[i] - pb[i]) > 32 or abs(pa[i + 1] - pb[i + 1]) > 32 or abs(pa[i + 2] - pb[i + 2]) > 32:
            differing += 1
    return differing / (wa * ha)


def render(pdf, base, dpi, size=None):
    command = ["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile"]
    if size:
        command += ["-scale-to-x", str(size[0]), "-scale-to-y", str(size[1])]
    subprocess.run(command + [pdf, base], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    return read_ppm(base + ".ppm") if os.path.exists(base + ".ppm") else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared",
                                             "corpus", "pdf"))
    parser.add_argument("--dpi", type=int, default=36)
    parser.add_argument("--timeout", type=int, default=300)
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        print("no folder %s" % args.folder)
        return 77
    within = compared = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(args.folder)):
            if not name.lower().endswith(".pdf"):
                continue
            source = os.path.join(args.folder, name)
            for f in os.listdir(tmp):
                os.remove(os.path.join(tmp, f))
            original = render(source, os.path.join(tmp, "in"), args.dpi)
            if original is None:
                print("%-50s skip (the source does not render)" % name)
                continue
            written = os.path.join(tmp, "out.pdf")
            start = time.monotonic()
            try:
                result = subprocess.run([args.tool, source, written, "1"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, timeout=args.timeout)
                ok = result.returncode == 0
            except subprocess.TimeoutExpired:
                ok = False
            seconds = time.monotonic() - start
            page = render(written, os.path.join(tmp, "out"), args.dpi, original[:2]) if ok else None
            compared += 1
            if page is None:
                print("%-50s not written (%.1f s)" % (name, seconds))
                continue
            share = differing_share(original, page)
            within += share < 0.02
            print("%-50s %6.2f%% %s (%.1f s)" % (name, share * 100, "ok" if share < 0.02 else "DIFFERS", seconds))
    print("within 2%%: %d of %d" % (within, compared))
    return 0


if __name__ == "__main__":
    sys.exit(main())
