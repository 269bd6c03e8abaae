#!/usr/bin/env python3
"""Compares a plain-text conversion (kw_convert's output: a line "Page N" before each page's text) with
pdftotext's text of the same pages of the PDF.

Tokens are runs of letters and digits. Per page and over all pages:
  F1      harmonic mean of the shares of tokens in common (counted with repetition, page by page) among
          ours and the oracle's;
  glued   share of our tokens that the oracle's page lacks and that equal 2 or 3 consecutive oracle tokens
          (words run together);
  split   share of the oracle's tokens that our page lacks and that equal 2 or 3 consecutive tokens of ours
          (words broken apart);
  order   longest common token subsequence over the oracle's token count (reading order).
The oracle of F1, glued and split is pdftotext -raw (--oracle=raw, the default), which keeps words
hyphenated at a line end as two tokens, as a conversion of the page's lines does, or pdftotext's reading
order (--oracle=reading), which joins them but reads turned and overprinted text better; that of order is
always the reading order.

usage: reflow_quality.py OURS.txt FILE.pdf [--pages 1,3-4] [--oracle raw|reading] [--quiet] [--whole]
                         [--min-f1 X] [--max-glued X] [--max-split X] [--min-order X] [--lines TRUTH.json]
With --lines each of the "lines" of TRUTH.json must be a whole line of OURS.txt (runs of blanks and tabs
compared as one blank): text that must not be joined with, or split from, what stands beside it.
With --whole OURS.txt has no page header lines (the text a reader gives of a converted document): it is
compared as one text with the oracle's pages one after another.
Rates are fractions (0.005 is 0.5 %). The exit code is 1 when an aim is missed, 77 when pdftotext or the
PDF is missing, 2 for unreadable input.
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys

TOKEN = re.compile(r"[^\W_]+")


def tokens(text):
    return TOKEN.findall(text)


def read_text(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", "replace")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", "replace")


def page_list(spec, count):
    if not spec:
        return list(range(1, count + 1))
    pages = []
    for item in spec.split(","):
        if "-" in item:
            first, last = item.split("-", 1)
            pages.extend(range(int(first or 1), int(last or count) + 1))
        elif item:
            pages.append(int(item))
    return pages


def split_ours(text, pages):
    """The text of each page, found by its header line in the order of pages."""
    lines = text.splitlines()
    result = {}
    at = 0
    for index, number in enumerate(pages):
        header = "Page %d" % number
        while at < len(lines) and lines[at] != header:
            at += 1
        if at == len(lines):
            raise ValueError("no header line '%s'" % header)
        start = at + 1
        end = start
        following = "Page %d" % pages[index + 1] if index + 1 < len(pages) else None
        while end < len(lines) and lines[end] != following:
            end += 1
        result.setdefault(number, []).append("\n".join(lines[start:end]))
        at = end
    return {number: "\n".join(parts) for number, parts in result.items()}


def oracle_pages(pdf, raw):
    mode = ["-raw"] if raw else []
    out = subprocess.run(["pdftotext"] + mode + ["-enc", "UTF-8", pdf, "-"], check=True, capture_output=True).stdout
    pages = out.decode("utf-8", "replace").split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def lcs_length(a, b):
    """Bit-parallel longest common subsequence of two token lists."""
    if not a or not b:
        return 0
    masks = {}
    for i, token in enumerate(b):
        masks[token] = masks.get(token, 0) | (1 << i)
    full = (1 << len(b)) - 1
    v = full
    for token in a:
        u = v & masks.get(token, 0)
        v = ((v + u) | (v - u)) & full
    return len(b) - bin(v).count("1")


def joined(sequence):
    """Every run of 2 or 3 consecutive tokens, concatenated."""
    runs = set()
    for i in range(len(sequence)):
        if i + 1 < len(sequence):
            runs.add(sequence[i] + sequence[i + 1])
        if i + 2 < len(sequence):
            runs.add(sequence[i] + sequence[i + 1] + sequence[i + 2])
    return runs


def measure(ours, theirs, theirs_in_order):
    our_bag = collections.Counter(ours)
    their_bag = collections.Counter(theirs)
    common = sum(min(n, their_bag[t]) for t, n in our_bag.items())
    their_runs = joined(theirs)
    our_runs = joined(ours)
    glued = sum(1 for t in ours if t not in their_bag and t in their_runs)
    split = sum(1 for t in theirs if t not in our_bag and t in our_runs)
    return {"ours": len(ours), "theirs": len(theirs), "common": common, "glued": glued, "split": split,
            "lcs": lcs_length(ours, theirs_in_order), "ordered": len(theirs_in_order)}


def rates(m):
    precision = m["common"] / m["ours"] if m["ours"] else (1.0 if not m["theirs"] else 0.0)
    recall = m["common"] / m["theirs"] if m["theirs"] else (1.0 if not m["ours"] else 0.0)
    f1 = 2 * precision * recall / (precision + recall) if precision + recall > 0 else 0.0
    glued = m["glued"] / m["ours"] if m["ours"] else 0.0
    split = m["split"] / m["theirs"] if m["theirs"] else 0.0
    order = m["lcs"] / m["ordered"] if m["ordered"] else 1.0
    return f1, glued, split, order


def line(label, m):
    f1, glued, split, order = rates(m)
    return "%s: ours %d tokens, oracle %d, F1 %.4f, glued %.2f %%, split %.2f %%, order %.4f" % (
        label, m["ours"], m["theirs"], f1, 100 * glued, 100 * split, order)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("ours")
    parser.add_argument("pdf")
    parser.add_argument("--pages", default="")
    parser.add_argument("--oracle", choices=("raw", "reading"), default="raw")
    parser.add_argument("--quiet", action="store_true", help="only the total line")
    parser.add_argument("--whole", action="store_true", help="OURS.txt is one text without page headers")
    parser.add_argument("--min-f1", type=float)
    parser.add_argument("--max-glued", type=float)
    parser.add_argument("--max-split", type=float)
    parser.add_argument("--min-order", type=float)
    parser.add_argument("--lines")
    args = parser.parse_args()
    if shutil.which("pdftotext") is None or not os.path.exists(args.pdf):
        print("skipped: pdftotext or %s is missing" % args.pdf)
        return 77
    try:
        in_order = oracle_pages(args.pdf, False)
        theirs = oracle_pages(args.pdf, True) if args.oracle == "raw" else in_order
        pages = page_list(args.pages, len(theirs))
        if args.whole:
            theirs = ["\n".join(theirs[n - 1] for n in pages if n - 1 < len(theirs))]
            in_order = ["\n".join(in_order[n - 1] for n in pages if n - 1 < len(in_order))]
            pages = [1]
            ours = {1: read_text(args.ours)}
        else:
            ours = split_ours(read_text(args.ours), pages)
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print("error: %s" % error, file=sys.stderr)
        return 2
    total = collections.Counter()
    for number in sorted(set(pages)):
        their_text = theirs[number - 1] if number - 1 < len(theirs) else ""
        ordered_text = in_order[number - 1] if number - 1 < len(in_order) else ""
        m = measure(tokens(ours[number]), tokens(their_text), tokens(ordered_text))
        total.update(m)
        if not args.quiet:
            print(line("page %d" % number, m))
    for key in ("ours", "theirs", "common", "glued", "split", "lcs", "ordered"):
        total.setdefault(key, 0)
    print(line("total", total))
    f1, glued, split, order = rates(total)
    missed = []
    if args.min_f1 is not None and f1 < args.min_f1:
        missed.append("F1 %.4f < %.4f" % (f1, args.min_f1))
    if args.max_glued is not None and glued > args.max_glued:
        missed.append("glued %.4f > %.4f" % (glued, args.max_glued))
    if args.max_split is not None and split > args.max_split:
        missed.append("split %.4f > %.4f" % (split, args.max_split))
    if args.min_order is not None and order < args.min_order:
        missed.append("order %.4f < %.4f" % (order, args.min_order))
    if args.lines:
        with open(args.lines, encoding="utf-8") as f:
            wanted = json.load(f).get("lines", [])
        squeeze = lambda text: " ".join(text.split())
        have = {squeeze(text) for number in ours for text in ours[number].splitlines()}
        lost = [text for text in wanted if squeeze(text) not in have]
        print("lines: %d of %d whole" % (len(wanted) - len(lost), len(wanted)))
        missed.extend("line %r" % text for text in lost)
    for miss in missed:
        print("missed: " + miss)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
