#!/usr/bin/env python3
"""Word F1 of PDFs written anew by kw_to_pdf against their sources, over a folder of PDFs.

pdf_rewrite_word_f1.py KW_TO_PDF CORPUS_DIR OUT_DIR

Converts every PDF of CORPUS_DIR into OUT_DIR (three at a time) and compares the words pdftotext finds in
the written file with those of the source (tests/export/pdf/text_retention.py's words and F1). One line
per file ("-" for a source without text), then the count, median, 10th percentile, number below 0.9 and
0.95, and the mean."""
import os
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "export", "pdf"))
import text_retention as tr  # noqa: E402


def one(tool, corpus, outdir, name):
    src, out = os.path.join(corpus, name), os.path.join(outdir, name)
    ref = tr.words(tr.pdftotext(src))
    if not ref:
        return name, None, "no text"
    try:
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        r = subprocess.run([tool, src, out], capture_output=True, timeout=900, env=env)
        if r.returncode != 0:
            return name, 0.0, r.stderr.decode(errors="replace").strip()[-60:]
    except subprocess.TimeoutExpired:
        return name, 0.0, "timeout"
    return name, tr.f1(tr.words(tr.pdftotext(out)), ref), ""


def main():
    tool, corpus, outdir = sys.argv[1:4]
    names = sorted(n for n in os.listdir(corpus) if n.lower().endswith(".pdf"))
    os.makedirs(outdir, exist_ok=True)
    with ThreadPoolExecutor(3) as ex:
        rows = list(ex.map(lambda n: one(tool, corpus, outdir, n), names))
    scores = []
    for name, score, error in rows:
        print("%-50s %s %s" % (name, "  -  " if score is None else "%.3f" % score, error))
        if score is not None:
            scores.append(score)
    if not scores:
        return
    scores.sort()
    p10 = scores[max(0, int(len(scores) * 0.1) - 1)]
    print("files %d median %.3f p10 %.3f below0.9 %d below0.95 %d mean %.3f" % (
        len(scores), statistics.median(scores), p10, sum(s < 0.9 for s in scores), sum(s < 0.95 for s in scores),
        sum(scores) / len(scores)))


if __name__ == "__main__":
    main()
