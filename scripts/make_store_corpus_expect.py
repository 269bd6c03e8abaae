#!/usr/bin/env python3
"""Writes tests/data/pdf/store/corpus.expect: for each corpus PDF that `qpdf --check` accepts, one line
"<dir>/<file> <object numbers> <catalog /Pages reference>" as qpdf sees them (count of object numbers in its JSON,
reference as "n g", or "-" when /Pages is not a reference), so that the store test compares against qpdf
without running it.
Run: scripts/make_store_corpus_expect.py
"""
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pdf", "store", "corpus.expect")
CORPUS = os.path.join(ROOT, "..", "..", "shared", "corpus")


def expect_line(path):
    if subprocess.run(["qpdf", "--check", path], capture_output=True).returncode != 0:
        return None
    run = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", path],
                         capture_output=True)
    objects = json.loads(run.stdout)["qpdf"][1]
    trailer = objects["trailer"]["value"]
    root = objects.get("obj:" + trailer["/Root"], {}).get("value", {})
    pages = root.get("/Pages")
    ref = " ".join(pages.split()[:2]) if isinstance(pages, str) and pages.endswith(" R") else "-"
    # An object number can appear under two generations; the store keeps one object per number.
    count = len({key.split()[0] for key in objects if key.startswith("obj:")})
    return "%d %s" % (count, ref)


def main():
    lines = []
    for sub in ("pdf", "jbig2"):
        folder = os.path.join(CORPUS, sub)
        for name in sorted(os.listdir(folder)):
            if name.lower().endswith(".pdf"):
                line = expect_line(os.path.join(folder, name))
                if line is not None:
                    lines.append("%s/%s %s\n" % (sub, name, line))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
