#!/usr/bin/env python3
"""How much of their text corpus files keep when kw_to_pdf writes them as PDF.

text_retention.py KW_TO_PDF CORPUS_DIR REFS_DIR [KIND/NAME ...]

For each corpus PDF, DOCX, DOTX, RTF and DOC file (or the ones named), converts it with kw_to_pdf and
compares the words pdftotext finds in the result with the reference: pdftotext of the source for a PDF, the
committed page texts of the word-processing references (REFS_DIR/KIND/NAME.ref) otherwise. Words are runs of
letters and digits, case-folded, counted with repetition; the figure is their F1. One line per file, then
the lowest and the mean. Exit code 0; files that fail to convert are listed with their error."""
import os
import subprocess
import sys
import tempfile

KINDS = {"pdf": (".pdf",), "docx": (".docx", ".dotx"), "rtf": (".rtf",), "doc": (".doc",)}


def words(text):
    counts = {}
    word = []
    for c in text + " ":
        if c.isalnum() or (ord(c) >= 0x80 and not c.isspace() and not _is_punct(c)):
            word.append(c.lower())
        elif word:
            w = "".join(word)
            counts[w] = counts.get(w, 0) + 1
            word = []
    return counts


def _is_punct(c):
    import unicodedata
    return unicodedata.category(c).startswith("P")


def f1(ours, theirs):
    common = sum(min(n, theirs.get(w, 0)) for w, n in ours.items())
    a, b = sum(ours.values()), sum(theirs.values())
    if a == 0 and b == 0:
        return 1.0
    if common == 0:
        return 0.0
    p, r = common / a, common / b
    return 2 * p * r / (p + r)


def pdftotext(path):
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True, timeout=300)
    return out.stdout.decode("utf-8", "replace")


def reference_text(kind, name, source, refs):
    if kind == "pdf":
        return pdftotext(source)
    ref = os.path.join(refs, kind, name + ".ref")
    if not os.path.exists(ref):
        return None
    text = []
    in_page = False
    with open(ref, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("--- page "):
                in_page = True
                continue
            if in_page:
                text.append(line)
    return "".join(text)


def main():
    tool, corpus, refs = sys.argv[1:4]
    wanted = set(sys.argv[4:])
    rows = []
    with tempfile.TemporaryDirectory(prefix="kw_text_retention_") as tmp:
        for kind, suffixes in KINDS.items():
            folder = os.path.join(corpus, kind)
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                key = kind + "/" + name
                if not name.lower().endswith(suffixes) or (wanted and key not in wanted):
                    continue
                source = os.path.join(folder, name)
                reference = reference_text(kind, name, source, refs)
                if reference is None:
                    continue
                out = os.path.join(tmp, "out.pdf")
                if os.path.exists(out):
                    os.remove(out)
                try:
                    run = subprocess.run([tool, source, out], capture_output=True, timeout=600)
                    error = run.stderr.decode("utf-8", "replace").strip().splitlines()
                    ok = run.returncode == 0
                except subprocess.TimeoutExpired:
                    ok, error = False, ["timed out"]
                if not ok:
                    # Nothing to keep when the reference has no words either (an unreadable source).
                    score = 1.0 if not words(reference) else 0.0
                    rows.append((key, score, (error[-1] if error else "failed")[:60]))
                else:
                    rows.append((key, f1(words(pdftotext(out)), words(reference)), ""))
                print("%-70s %6.3f  %s" % rows[-1], flush=True)
    if rows:
        scores = [r[1] for r in rows]
        print("files %d, lowest %.3f, mean %.3f, below 0.95: %d" %
              (len(rows), min(scores), sum(scores) / len(scores), sum(1 for s in scores if s < 0.95)))


if __name__ == "__main__":
    main()
