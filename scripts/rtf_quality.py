#!/usr/bin/env python3
"""Holds an RTF file that kw_convert wrote from a PDF to aims, through the readers at hand.

  groups      every "{" has its "}" (escaped braces and \\binN data skipped);
  agreement   word F1 between each pair of readers: unrtf --text, pandoc (-t json, its text) and LibreOffice's text
              (--libreoffice); characters above 255 count as "?", as unrtf prints them;
  F1, glued   pandoc's text (unrtf's without pandoc) against pdftotext -raw of the whole PDF (--pdf), as
              scripts/reflow_quality.py --whole measures them;
  paragraphs  with --truth: precision and recall of paragraph starts. The token streams of pandoc's
              paragraphs (unrtf's lines without pandoc, where the truth has no cells) and the truth's
              paragraphs are aligned; a start counts when it lies within one
              token of a start on the other side;
  cells       with --truth: the share of the truth's table cells whose tokens equal those of a cell of
              pandoc's tables (-t json);
  pages       with --libreoffice and --min-pages: the page count of LibreOffice's PDF of the RTF.
The truth is JSON: {"paragraphs": ["text", ...], "cells": ["text", ...]}.

usage: rtf_quality.py OURS.rtf [--pdf FILE.pdf] [--truth TRUTH.json] [--libreoffice] [--min-agree X]
                      [--min-f1 X] [--max-glued X] [--min-paragraph-p X] [--min-paragraph-r X]
                      [--min-cells X] [--min-pages N]
Exit code 1 when an aim is missed, 2 for unreadable input, 77 when unrtf is missing.
"""
import argparse
import collections
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reflow_quality  # noqa: E402

TOKEN = re.compile(r"[^\W_]+")


def tokens(text):
    return TOKEN.findall(text)


def narrowed(text):
    return "".join(c if ord(c) < 256 else "?" for c in text)


def groups_balance(data):
    depth = 0
    i = 0
    n = len(data)
    while i < n:
        c = data[i]
        if c == 0x5C:  # backslash
            m = re.match(rb"\\bin(-?\d+) ?", data[i:i + 32])
            if m:
                i += m.end() + max(0, int(m.group(1)))
                continue
            i += 2
            continue
        if c == 0x7B:
            depth += 1
        elif c == 0x7D:
            depth -= 1
            if depth < 0 or (depth == 0 and i != n - 1 and data[i + 1:].strip()):
                return False
        i += 1
    return depth == 0


def unrtf_text(path):
    out = subprocess.run(["unrtf", "--text", path], check=True, capture_output=True).stdout.decode("latin-1")
    lines = [line for line in out.splitlines() if not line.startswith("###") and line != "-----------------"]
    return "\n".join(lines)


def pandoc(path, to):
    return subprocess.run(["pandoc", "-f", "rtf", "-t", to, "--wrap=none", path], check=True,
                          capture_output=True).stdout.decode("utf-8", "replace")


def libreoffice(path, target, work):
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to",
                    target, "--outdir", work, path], check=True, capture_output=True, timeout=300)
    return os.path.join(work, os.path.splitext(os.path.basename(path))[0])


def f1(a, b):
    bag_a = collections.Counter(a)
    bag_b = collections.Counter(b)
    common = sum(min(n, bag_b[t]) for t, n in bag_a.items())
    if not a and not b:
        return 1.0
    precision = common / len(a) if a else 0.0
    recall = common / len(b) if b else 0.0
    return 2 * precision * recall / (precision + recall) if precision + recall else 0.0


def paragraph_starts(paragraphs):
    stream = []
    starts = []
    for text in paragraphs:
        words = tokens(text)
        if words:
            starts.append(len(stream))
            stream.extend(words)
    return stream, starts


def paragraph_scores(ours, truth):
    """Precision and recall of our paragraph starts against the truth's, on aligned token streams."""
    our_stream, our_starts = paragraph_starts(ours)
    their_stream, their_starts = paragraph_starts(truth)
    matcher = difflib.SequenceMatcher(None, our_stream, their_stream, autojunk=False)
    to_theirs = {}
    for a, b, size in matcher.get_matching_blocks():
        for k in range(size):
            to_theirs[a + k] = b + k
    their_set = set(their_starts)
    mapped = [to_theirs[s] for s in our_starts if s in to_theirs]
    hits = sum(1 for m in mapped if any(m + d in their_set for d in (-1, 0, 1)))
    mapped_set = set(mapped)
    found = sum(1 for t in their_starts if any(t + d in mapped_set for d in (-1, 0, 1)))
    precision = hits / len(our_starts) if our_starts else 0.0
    recall = found / len(their_starts) if their_starts else 1.0
    return precision, recall


def stringify(node):
    if isinstance(node, dict):
        kind = node.get("t")
        if kind == "Str":
            return node["c"]
        if kind in ("Space", "SoftBreak", "LineBreak"):
            return " "
        if kind in ("Para", "Plain", "Header"):
            return stringify(node.get("c", [])) + "\n"
        return stringify(node.get("c", []))
    if isinstance(node, list):
        return "".join(stringify(item) for item in node)
    return ""


def pandoc_paragraphs(document):
    paragraphs = []

    def walk(blocks):
        for block in blocks:
            kind = block.get("t")
            if kind in ("Para", "Plain", "Header"):
                paragraphs.append(stringify(block["c"]))
            elif kind == "Table":
                continue
            elif isinstance(block.get("c"), list):
                inner = [b for b in block["c"] if isinstance(b, dict) and "t" in b]
                walk(inner)
    walk(document.get("blocks", []))
    return paragraphs


def pandoc_cells(document):
    cells = []

    def find(node):
        if isinstance(node, dict):
            if node.get("t") == "Table":
                collect(node["c"])
                return
            for value in node.values():
                find(value)
        elif isinstance(node, list):
            for item in node:
                find(item)

    def collect(node):
        # Cells are [attr, alignment, rowspan, colspan, blocks]; blocks hold the text.
        if isinstance(node, list):
            if len(node) == 5 and isinstance(node[2], int) and isinstance(node[3], int) and isinstance(node[4], list):
                cells.append(stringify(node[4]))
                return
            for item in node:
                collect(item)
        elif isinstance(node, dict):
            for value in node.values():
                collect(value)
    find(document.get("blocks", []))
    return cells


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("rtf")
    parser.add_argument("--pdf")
    parser.add_argument("--truth")
    parser.add_argument("--libreoffice", action="store_true")
    parser.add_argument("--min-agree", type=float)
    parser.add_argument("--min-f1", type=float)
    parser.add_argument("--max-glued", type=float)
    parser.add_argument("--min-paragraph-p", type=float)
    parser.add_argument("--min-paragraph-r", type=float)
    parser.add_argument("--min-cells", type=float)
    parser.add_argument("--min-pages", type=int)
    args = parser.parse_args()
    if shutil.which("unrtf") is None:
        print("skipped: unrtf is missing")
        return 77
    missed = []
    try:
        data = open(args.rtf, "rb").read()
    except OSError as error:
        print("error: %s" % error, file=sys.stderr)
        return 2
    if not groups_balance(data):
        missed.append("groups do not balance")
    texts = {"unrtf": unrtf_text(args.rtf)}
    has_pandoc = shutil.which("pandoc") is not None
    document = None
    if has_pandoc:
        # The text of pandoc's document model: its plain writer sets scripts in Unicode sub- and superscripts.
        document = json.loads(pandoc(args.rtf, "json"))
        texts["pandoc"] = stringify(document.get("blocks", []))
    work = tempfile.mkdtemp(prefix="kw_rtf_quality_")
    try:
        if args.libreoffice and shutil.which("soffice"):
            base = libreoffice(args.rtf, "txt:Text (encoded):UTF8", work)
            texts["libreoffice"] = reflow_quality.read_text(base + ".txt")
            if args.min_pages is not None:
                libreoffice(args.rtf, "pdf", work)
                info = subprocess.run(["pdfinfo", base + ".pdf"], check=True, capture_output=True).stdout.decode()
                pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
                print("LibreOffice's PDF: %d pages" % pages)
                if pages < args.min_pages:
                    missed.append("pages %d < %d" % (pages, args.min_pages))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    names = sorted(texts)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            agree = f1(tokens(narrowed(texts[a])), tokens(narrowed(texts[b])))
            print("%s and %s agree: word F1 %.4f" % (a, b, agree))
            if args.min_agree is not None and agree < args.min_agree:
                missed.append("%s and %s F1 %.4f < %.4f" % (a, b, agree, args.min_agree))
    ours = texts.get("pandoc", texts["unrtf"])
    if args.pdf:
        if shutil.which("pdftotext") is None or not os.path.exists(args.pdf):
            print("skipped: pdftotext or %s is missing" % args.pdf)
            return 77
        theirs = "\n".join(reflow_quality.oracle_pages(args.pdf, True))
        in_order = "\n".join(reflow_quality.oracle_pages(args.pdf, False))
        if not has_pandoc:
            # unrtf prints "?" beyond code page 1252: the oracle's text is read the same way.
            theirs, in_order = narrowed(theirs), narrowed(in_order)
        m = reflow_quality.measure(tokens(ours), tokens(theirs), tokens(in_order))
        print(reflow_quality.line("against pdftotext", m))
        score, glued, _, _ = reflow_quality.rates(m)
        if args.min_f1 is not None and score < args.min_f1:
            missed.append("F1 %.4f < %.4f" % (score, args.min_f1))
        if args.max_glued is not None and glued > args.max_glued:
            missed.append("glued %.4f > %.4f" % (glued, args.max_glued))
    truth = json.load(open(args.truth, encoding="utf-8")) if args.truth else None
    # unrtf prints a paragraph a line, and a table's cells as lines too: without pandoc its paragraphs count
    # only where the truth has no table.
    paragraphs = None
    if document is not None:
        paragraphs = pandoc_paragraphs(document)
    elif truth is not None and not truth.get("cells"):
        # unrtf ends a line at a line break (\line) as at a paragraph's end: its paragraphs come from a copy
        # without line breaks.
        joined = os.path.join(tempfile.mkdtemp(prefix="kw_rtf_quality_"), "joined.rtf")
        try:
            with open(joined, "wb") as out:
                out.write(re.sub(rb"(?<!\\)\\line(?![A-Za-z])( ?)", b" ", data))
            paragraphs = [line for line in unrtf_text(joined).splitlines() if tokens(line)]
        finally:
            shutil.rmtree(os.path.dirname(joined), ignore_errors=True)
    if truth is not None and paragraphs is not None:
        precision, recall = paragraph_scores(paragraphs, truth.get("paragraphs", []))
        print("paragraphs: precision %.3f, recall %.3f" % (precision, recall))
        if args.min_paragraph_p is not None and precision < args.min_paragraph_p:
            missed.append("paragraph precision %.3f < %.3f" % (precision, args.min_paragraph_p))
        if args.min_paragraph_r is not None and recall < args.min_paragraph_r:
            missed.append("paragraph recall %.3f < %.3f" % (recall, args.min_paragraph_r))
    if truth is not None and document is not None:
        if truth.get("cells"):
            ours_cells = collections.Counter(tuple(tokens(c)) for c in pandoc_cells(document))
            found = 0
            for cell in truth["cells"]:
                key = tuple(tokens(cell))
                if ours_cells[key] > 0:
                    ours_cells[key] -= 1
                    found += 1
            share = found / len(truth["cells"])
            print("cells: %d of %d found (%.3f)" % (found, len(truth["cells"]), share))
            if args.min_cells is not None and share < args.min_cells:
                missed.append("cells %.3f < %.3f" % (share, args.min_cells))
    for miss in missed:
        print("missed: " + miss)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
