#!/usr/bin/env python3
"""Figures of the PDF to plain text and RTF conversions over a folder of PDFs, against pdftotext.

Per file: kw_convert f.pdf out.txt and out.rtf; word F1 and in-order share of the text
(scripts/reflow_quality.py, pdftotext -raw and its reading order); the paragraph ratio, the RTF's
paragraphs (non-empty lines of unrtf --text) over pdftotext's (blocks between blank lines). Prints one line
per file and the medians; files of fewer than 20 oracle words are left out of the medians.

usage: pdf_text_figures.py KW_CONVERT FOLDER [--out FILE.tsv]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reflow_quality  # noqa: E402


def oracle_paragraphs(pdf):
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, timeout=600).stdout
    text = out.decode("utf-8", "replace").replace("\f", "\n\n")
    return sum(1 for block in re.split(r"\n\s*\n", text) if reflow_quality.tokens(block))


def rtf_paragraphs(rtf):
    out = subprocess.run(["unrtf", "--text", rtf], capture_output=True, timeout=600).stdout
    lines = out.decode("utf-8", "replace").splitlines()
    return sum(1 for line in lines if not line.startswith("###") and reflow_quality.tokens(line))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("convert")
    parser.add_argument("folder")
    parser.add_argument("--out")
    args = parser.parse_args()
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(args.folder)):
            if not name.lower().endswith(".pdf"):
                continue
            pdf = os.path.join(args.folder, name)
            txt = os.path.join(tmp, "out.txt")
            rtf = os.path.join(tmp, "out.rtf")
            for path in (txt, rtf):
                if os.path.exists(path):
                    os.remove(path)
            try:
                subprocess.run([args.convert, pdf, txt], capture_output=True, timeout=600)
                subprocess.run([args.convert, pdf, rtf], capture_output=True, timeout=600)
                in_order = reflow_quality.oracle_pages(pdf, False)
                raw = reflow_quality.oracle_pages(pdf, True)
            except (subprocess.SubprocessError, OSError):
                continue
            if not os.path.exists(txt):
                rows.append((name, 0, 0.0, 0.0, 0.0))
                continue
            pages = list(range(1, len(raw) + 1))
            try:
                ours = reflow_quality.split_ours(reflow_quality.read_text(txt), pages)
            except ValueError:
                ours = {n: "" for n in pages}
            total = {}
            for number in pages:
                m = reflow_quality.measure(reflow_quality.tokens(ours.get(number, "")),
                                           reflow_quality.tokens(raw[number - 1]),
                                           reflow_quality.tokens(in_order[number - 1] if number - 1 < len(in_order)
                                                                 else ""))
                for key, value in m.items():
                    total[key] = total.get(key, 0) + value
            for key in ("ours", "theirs", "common", "glued", "split", "lcs", "ordered"):
                total.setdefault(key, 0)
            f1, _, _, order = reflow_quality.rates(total)
            theirs = oracle_paragraphs(pdf)
            mine = rtf_paragraphs(rtf) if os.path.exists(rtf) else 0
            ratio = mine / theirs if theirs else 0.0
            rows.append((name, total["theirs"], f1, order, ratio))
            print("%-40s words %6d  F1 %.4f  order %.4f  paragraphs %.2f" % rows[-1], flush=True)
    counted = [r for r in rows if r[1] >= 20]
    if counted:
        print("files %d (of %d with 20 words or more): median F1 %.4f, median order %.4f, median paragraph ratio "
              "%.2f, paragraph ratio > 2: %d" % (
                  len(counted), len(rows), statistics.median(r[2] for r in counted),
                  statistics.median(r[3] for r in counted), statistics.median(r[4] for r in counted),
                  sum(1 for r in counted if r[4] > 2)))
    if args.out:
        with open(args.out, "w") as f:
            for r in rows:
                f.write("%s\t%d\t%.4f\t%.4f\t%.2f\n" % r)
    return 0


if __name__ == "__main__":
    sys.exit(main())
