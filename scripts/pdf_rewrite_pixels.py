#!/usr/bin/env python3
"""Pixels of PDF pages written anew, against their sources, for two sets of written files.

pdf_rewrite_pixels.py [--all-pages] CORPUS_DIR BEFORE_DIR AFTER_DIR

Renders the first page (every page with --all-pages) of each source and of its two written versions with
pdftoppm (grey, 400 x 520) and counts the pixels that differ from the source's by more than 64 levels. One
line per page with the two shares and the two mean differences (levels), then the median and mean of the
shares. With --all-pages the pages whose share grew by more than 0.002 or whose mean difference grew by more
than 1 level are listed again at the end as worse."""
import os
import statistics
import subprocess
import sys
import tempfile


def render(path, root, all_pages):
    """The pages' grey pixels, in page order."""
    pages = [] if all_pages else ["-f", "1", "-l", "1"]
    subprocess.run(["pdftoppm", *pages, "-gray", "-scale-to-x", "400", "-scale-to-y", "520", path, root],
                   capture_output=True, timeout=600)
    folder, stem = os.path.split(root)
    names = sorted((n for n in os.listdir(folder) if n.startswith(stem + "-") and n.endswith(".pgm")),
                   key=lambda n: int(n[len(stem) + 1:-4]))
    out = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        os.remove(os.path.join(folder, name))
        try:
            out.append(data.split(b"\n", 3)[3])
        except IndexError:
            out.append(None)
    return out


def compare(x, y):
    """The share of pixels more than 64 levels apart, and the mean difference."""
    if x is None or y is None or len(x) != len(y):
        return None
    apart = total = 0
    for p, q in zip(x, y):
        d = abs(p - q)
        total += d
        apart += d > 64
    return apart / len(x), total / len(x)


def main():
    args = sys.argv[1:]
    all_pages = "--all-pages" in args
    corpus, before, after = [a for a in args if a != "--all-pages"][:3]
    a, b, worse = [], [], []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(before)):
            if not name.endswith(".pdf") or not os.path.exists(os.path.join(after, name)):
                continue
            source = render(os.path.join(corpus, name), os.path.join(tmp, "s"), all_pages)
            old = render(os.path.join(before, name), os.path.join(tmp, "a"), all_pages)
            new = render(os.path.join(after, name), os.path.join(tmp, "b"), all_pages)
            for page, s in enumerate(source, 1):
                da = compare(s, old[page - 1] if page <= len(old) else None)
                db = compare(s, new[page - 1] if page <= len(new) else None)
                if da is None or db is None:
                    print("%-45s %3d not comparable (pages %d/%d/%d)" % (name, page, len(source), len(old), len(new)))
                    continue
                a.append(da[0])
                b.append(db[0])
                line = "%-45s %3d %.4f %.4f  mean %.2f %.2f" % (name, page, da[0], db[0], da[1], db[1])
                print(line)
                if db[0] > da[0] + 0.002 or db[1] > da[1] + 1:
                    worse.append(line)
    if a:
        print("pages %d median before %.4f after %.4f mean before %.4f after %.4f" % (
            len(a), statistics.median(a), statistics.median(b), sum(a) / len(a), sum(b) / len(b)))
    if all_pages:
        print("worse: %d" % len(worse))
        for line in worse:
            print("  " + line)


if __name__ == "__main__":
    main()
