#!/usr/bin/env python3
"""Pixels of the first page of PDFs written anew, against their sources, for two sets of written files.

pdf_rewrite_pixels.py CORPUS_DIR BEFORE_DIR AFTER_DIR

Renders the first page of each source and of its two written versions with pdftoppm (grey, 400 x 520) and
counts the pixels that differ from the source's by more than 64 levels. One line per file with the two
shares, then the median and mean of each."""
import os
import statistics
import subprocess
import sys
import tempfile


def render(path, root):
    subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-gray", "-scale-to-x", "400", "-scale-to-y", "520",
                    "-singlefile", path, root], capture_output=True, timeout=300)
    try:
        with open(root + ".pgm", "rb") as f:
            return f.read().split(b"\n", 3)[3]
    except (OSError, IndexError):
        return None


def share(x, y):
    if x is None or y is None or len(x) != len(y):
        return None
    return sum(1 for p, q in zip(x, y) if abs(p - q) > 64) / len(x)


def main():
    corpus, before, after = sys.argv[1:4]
    a, b = [], []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(before)):
            if not name.endswith(".pdf") or not os.path.exists(os.path.join(after, name)):
                continue
            source = render(os.path.join(corpus, name), os.path.join(tmp, "s"))
            da = share(source, render(os.path.join(before, name), os.path.join(tmp, "a")))
            db = share(source, render(os.path.join(after, name), os.path.join(tmp, "b")))
            if da is None or db is None:
                continue
            a.append(da)
            b.append(db)
            print("%-45s %.4f %.4f" % (name, da, db))
    if a:
        print("files %d median before %.4f after %.4f mean before %.4f after %.4f" % (
            len(a), statistics.median(a), statistics.median(b), sum(a) / len(a), sum(b) / len(b)))


if __name__ == "__main__":
    main()
