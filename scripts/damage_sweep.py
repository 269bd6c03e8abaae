#!/usr/bin/env python3
"""Changes one byte of PDF files in several ways and compares the page counts of kw_pdfinfo with pdfinfo and
mutool. A sweep run by hand, not a test.

usage: damage_sweep.py --kw=KW_PDFINFO [--kw=ANOTHER ...] [--per-kind=N] [--jobs=N] [--list] FILE_OR_DIR...

Kinds of damage, each at up to N places of a file (spread over its matches; default 3):
  page-type    "/Type /Page" of a page: its last letter read as \\x06, its key's "T" as "4", the blank between as
               \\xAB (three variants per place)
  pages-type   "/Type /Pages" of a node: its last letter read as \\x06
  obj-header   "N G obj": at each place the last digit of N one up ("number"), the last digit of G one up
               ("generation"), the blank between them read as "x" ("stray"), the byte before N read as "-"
               ("sign"), "obj" read as "ob\\x06" ("keyword")
  xref-entry   an offset of an in-use entry of a classic table: one of its digits changed
  startxref    the number after "startxref": a digit changed
  xref-stream  a byte of a cross-reference stream's data: the third one (early in deflate data) and those a
               quarter, a third and half of the way in (damage that still inflates gives entries of every kind)

For each variant: the counts of pdfinfo and of `mutool info` (None when the tool does not open the file or
lists no page), and of each kw_pdfinfo given (0 when it fails); a run that ends by a signal or prints a
sanitizer report counts as a crash. Prints per kind and per kw_pdfinfo: variants, equal to pdfinfo, equal to
mutool, equal to either, no page where a peer has some, more pages than both peers, crashes. --list prints
every variant where a kw_pdfinfo differs from both peers.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

KINDS = ("page-type", "pages-type", "obj-header", "xref-entry", "startxref", "xref-stream")


def spread(items, count):
    """Up to count items, evenly spaced, first and last included."""
    if len(items) <= count:
        return list(items)
    step = (len(items) - 1) / (count - 1) if count > 1 else 0
    return [items[round(i * step)] for i in range(count)]


def replaced(data, at, value):
    return data[:at] + bytes([value]) + data[at + 1:]


def variants(data, per_kind):
    """(kind, description, damaged bytes) for each damage of data."""
    out = []
    pages = [m for m in re.finditer(rb"/Type(\s*)/Page(?![A-Za-z0-9])", data)]
    for m in spread(pages, per_kind):
        out.append(("page-type", "%d name" % m.start(), replaced(data, m.end() - 1, 0x06)))
        out.append(("page-type", "%d key" % m.start(), replaced(data, m.start() + 1, ord("4"))))
        if m.group(1):
            out.append(("page-type", "%d blank" % m.start(), replaced(data, m.start(1), 0xAB)))
    for m in spread(list(re.finditer(rb"/Type\s*/Pages(?![A-Za-z0-9])", data)), per_kind):
        out.append(("pages-type", "%d" % m.start(), replaced(data, m.end() - 1, 0x06)))
    headers = list(re.finditer(rb"(?<![0-9])([0-9]+)([ \t\r\n]+)([0-9]+)[ \t\r\n]+obj(?![A-Za-z])", data))
    for m in spread(headers, per_kind):
        for what, at, value in (("number", m.end(1) - 1, None), ("generation", m.end(3) - 1, None),
                                ("stray", m.start(2), ord("x")), ("sign", m.start(1) - 1, ord("-")),
                                ("keyword", m.end() - 1, 0x06)):
            if at < 0:
                continue
            if value is None:
                value = ord("0") + (data[at] - 47) % 10
            out.append(("obj-header", "%d %s" % (m.start(), what), replaced(data, at, value)))
    entries = list(re.finditer(rb"(?m)^([0-9]{10}) [0-9]{5} n", data))
    entries = [m for m in entries if int(m.group(1)) > 0]
    for m in spread(entries, per_kind):
        digit = m.start(1) + 7
        out.append(("xref-entry", "%d" % m.start(), replaced(data, digit, ord("0") + (data[digit] - 47) % 10)))
    for m in spread(list(re.finditer(rb"startxref\s+([0-9]+)", data)), per_kind):
        digit = m.end(1) - 2 if m.end(1) - m.start(1) > 1 else m.start(1)
        out.append(("startxref", "%d" % m.start(), replaced(data, digit, ord("0") + (data[digit] - 47) % 10)))
    streams = []
    for m in re.finditer(rb"/Type\s*/XRef(?![A-Za-z])", data):
        start = data.find(b"stream", m.end())
        if start < 0:
            continue
        start += 6
        start += 2 if data[start:start + 2] == b"\r\n" else 1
        end = data.find(b"endstream", start)
        if end > start + 8:
            streams.append((start, end))
    for start, end in spread(streams, per_kind):
        length = end - start
        for at, what in ((start + 2, "early"), (start + length // 4, "quarter"), (start + length // 3, "third"),
                         (start + length // 2, "half")):
            out.append(("xref-stream", "%d %s" % (at, what), replaced(data, at, data[at] ^ 0x55)))
    return out


def count_of(pattern, text):
    found = re.search(pattern, text, re.M)
    return int(found.group(1)) if found else None


def run(command, timeout=60):
    try:
        done = subprocess.run(command, capture_output=True, timeout=timeout,
                              env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    except subprocess.TimeoutExpired:
        return None, "", "timeout"
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def peers(path):
    _, out, _ = run(["pdfinfo", path])
    poppler = count_of(r"^Pages:\s+(\d+)", out)
    _, out, _ = run(["mutool", "info", path])
    mupdf = count_of(r"^Pages:\s+(\d+)", out)
    return poppler or None, mupdf or None


def ours(tool, path):
    code, out, err = run([tool, path])
    crashed = code is None or code < 0 or code >= 128 or "AddressSanitizer" in err or "runtime error:" in err
    return count_of(r"^Pages:\s+(\d+)", out) or 0, crashed


def check(item, tools, folder):
    index, kind, what, name, data = item
    path = os.path.join(folder, "%d.pdf" % index)
    with open(path, "wb") as f:
        f.write(data)
    poppler, mupdf = peers(path)
    results = [ours(tool, path) for tool in tools]
    os.unlink(path)
    return kind, what, name, poppler, mupdf, results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kw", action="append", required=True)
    parser.add_argument("--per-kind", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    files = []
    for path in args.paths:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, n) for n in os.listdir(path) if n.lower().endswith(".pdf"))
        elif os.path.exists(path):
            files.append(path)
    items = []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        for kind, what, damaged in variants(data, args.per_kind):
            items.append((len(items), kind, what, os.path.basename(path), damaged))
    stats = {}
    listed = []
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for kind, what, name, poppler, mupdf, results in pool.map(lambda i: check(i, args.kw, folder), items):
            for t, (pages, crashed) in enumerate(results):
                row = stats.setdefault((kind, t), [0] * 7)
                row[0] += 1
                row[1] += pages == (poppler or 0)
                row[2] += pages == (mupdf or 0)
                row[3] += pages in (poppler or 0, mupdf or 0)
                row[4] += pages == 0 and bool(poppler or mupdf)
                row[5] += pages > max(poppler or 0, mupdf or 0)
                row[6] += crashed
                if pages not in (poppler or 0, mupdf or 0) or crashed:
                    listed.append((t, kind, name, what, pages, poppler, mupdf, crashed))
    print("kind          tool  variants  =pdfinfo  =mutool  =either  none-where-peers-have  more-than-both  crashes")
    for kind in KINDS:
        for t in range(len(args.kw)):
            if (kind, t) in stats:
                print("%-12s  %4d  %8d  %8d  %7d  %7d  %21d  %14d  %7d" % ((kind, t + 1) + tuple(stats[(kind, t)])))
    totals = [[0] * 7 for _ in args.kw]
    for (kind, t), row in stats.items():
        totals[t] = [a + b for a, b in zip(totals[t], row)]
    for t, row in enumerate(totals):
        print("%-12s  %4d  %8d  %8d  %7d  %7d  %21d  %14d  %7d" % (("all", t + 1) + tuple(row)))
    for t, tool in enumerate(args.kw):
        print("tool %d: %s" % (t + 1, tool))
    if args.list:
        for t, kind, name, what, pages, poppler, mupdf, crashed in listed:
            print("tool %d %-11s %s @%s: kw %d pdfinfo %s mutool %s%s" %
                  (t + 1, kind, name, what, pages, poppler, mupdf, " CRASH" if crashed else ""))


if __name__ == "__main__":
    sys.exit(main())
