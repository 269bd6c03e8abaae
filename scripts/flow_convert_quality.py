#!/usr/bin/env python3
"""Converts word-processing files (DOCX, DOC, RTF) with kw_convert to RTF and to plain text and reports, per
file, how much of the source's text arrives.

  text    word F1 of our plain text ("Page N" lines left out) against the reference text of the source
          (tests/data/word/refs/corpus/KIND/NAME.ref, the office suite's text of the source);
  unrtf   word F1 of unrtf --text of our RTF against the same reference;
  pandoc  word F1 of pandoc's plain text of our RTF (when pandoc is installed);
  tables  outer tables pandoc finds in our RTF / in the source (DOCX and RTF sources; "-" for DOC);
  office  with --libreoffice: word F1 of pdftotext of the office suite's PDF of our RTF (headers and
          footers included, as in the reference) against the reference;
  size    with --libreoffice: the page size of the office suite's PDF of our RTF equals that of its PDF of
          the source ("ok"), else both sizes.
Words are case-folded runs of letters and digits (other characters above U+007F that are neither blank nor
punctuation count as letters), as the word readers' corpus test counts them.

usage: flow_convert_quality.py KW_CONVERT [--refs DIR] [--libreoffice] [--min-f1 X] [--floors FILE] FILE|DIR...
A folder stands for its files. --floors names a file of lines "KIND/NAME MIN_F1" (# starts a comment): the
least F1 of each file named there, of the text and (where pandoc is installed) of the RTF's text through unrtf or pandoc, the better. Exit 1 when a file with a floor fails to convert or falls
below it, or any file below --min-f1; 77 when unrtf or every input is missing.
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata


def words(text):
    out = collections.Counter()
    word = []
    for c in text + " ":
        cat = unicodedata.category(c)
        if c.isalnum() or (ord(c) >= 0x80 and not c.isspace() and not cat.startswith("P")):
            word.append(c.lower())
        elif word:
            out["".join(word)] += 1
            word = []
    return out


def f1(ours, ref):
    a, b = words(ours), words(ref)
    common = sum((a & b).values())
    na, nb = sum(a.values()), sum(b.values())
    if na == 0 and nb == 0:
        return 1.0
    if common == 0:
        return 0.0
    p, r = common / na, common / nb
    return 2 * p * r / (p + r)


def reference(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("pages ") or line.startswith("time_ms ") or line.startswith("--- page "):
                continue
            lines.append(line)
    return "".join(lines)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=600, **kw)


def pandoc_tables(path, fmt):
    if not shutil.which("pandoc"):
        return None
    res = run(["pandoc", "-f", fmt, "-t", "json", path])
    if res.returncode != 0:
        return None
    count = 0

    def walk(node):
        nonlocal count
        if isinstance(node, dict):
            if node.get("t") == "Table":
                # Nested tables are written into their cell's text: only the outer ones count.
                count += 1
                return
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    walk(json.loads(res.stdout))
    return count


def office_pdf(path, tmp):
    """The page size and the text of the office suite's PDF of path."""
    out = os.path.join(tmp, "lo")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(tmp, "home"))
    run(["soffice", "--headless", "--norestore", "--convert-to", "pdf", "--outdir", out, path], env=env)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    if not os.path.exists(pdf):
        return None, ""
    info = run(["pdfinfo", pdf]).stdout.decode("utf-8", "replace")
    text = run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).stdout.decode("utf-8", "replace")
    os.remove(pdf)
    m = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info)
    return ((round(float(m.group(1))), round(float(m.group(2)))) if m else None), text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convert")
    ap.add_argument("files", nargs="+")
    ap.add_argument("--refs", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                                    "data", "word", "refs", "corpus"))
    ap.add_argument("--libreoffice", action="store_true")
    ap.add_argument("--min-f1", type=float, default=0)
    ap.add_argument("--floors")
    a = ap.parse_args()
    if not shutil.which("unrtf"):
        print("skipped: unrtf is missing")
        return 77
    files = []
    for path in a.files:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, n) for n in os.listdir(path))
        elif os.path.exists(path):
            files.append(path)
    if not files:
        print("skipped: no input (the corpus is missing)")
        return 77
    floors = {}
    if a.floors:
        with open(a.floors) as f:
            for line in f:
                fields = line.split("#")[0].split()
                if len(fields) == 2:
                    floors[fields[0]] = float(fields[1])
    failed = False
    if not shutil.which("pandoc"):
        print("pandoc is missing: the RTF's text is reported, and only the plain text is held to the floors")
    print("%-44s %6s %6s %6s %6s %7s %s" % ("file", "text", "unrtf", "pandoc", "office", "tables", "size"))
    with tempfile.TemporaryDirectory(prefix="kw_flow_quality_") as tmp:
        for path in files:
            name = os.path.basename(path)
            ext = os.path.splitext(name)[1].lower()
            kind = {".docx": "docx", ".dotx": "docx", ".doc": "doc", ".rtf": "rtf"}.get(ext)
            ref_path = os.path.join(a.refs, kind or "", name + ".ref")
            rtf = os.path.join(tmp, "out.rtf")
            txt = os.path.join(tmp, "out.txt")
            r1 = run([a.convert, path, rtf])
            r2 = run([a.convert, path, txt])
            if r1.returncode != 0 or r2.returncode != 0:
                msg = (r1.stderr or r2.stderr).decode("utf-8", "replace").strip()
                print("%-44s %s" % (name[:44], "not converted: " + msg))
                # A file with a floor must convert; the others are reported.
                if "%s/%s" % (kind, name) in floors:
                    failed = True
                continue
            if not os.path.exists(ref_path):
                print("%-44s %s" % (name[:44], "no reference"))
                continue
            ref = reference(ref_path)
            with open(txt, "rb") as f:
                data = f.read()
            text = data.decode("utf-8-sig") if data.startswith(b"\xef\xbb\xbf") else data.decode("cp1252", "replace")
            text = "\n".join(l for l in text.splitlines() if not re.fullmatch(r"Page \d+", l))
            f_text = f1(text, ref)
            # unrtf prints Latin-1 and "?" for every character beyond it: the reference is read the same way.
            unrtf = run(["unrtf", "--text", rtf], cwd=tmp).stdout.decode("latin-1")
            unrtf = "\n".join(l for l in unrtf.splitlines() if not l.startswith("###"))
            unrtf = re.sub(r"pict\d+\.[a-z]+", " ", unrtf)  # the names of the picture files it writes
            f_unrtf = f1(unrtf, "".join(c if ord(c) < 256 else "?" for c in ref))
            f_pandoc = "-"
            if shutil.which("pandoc"):
                res = run(["pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf])
                f_pandoc = "%.4f" % f1(res.stdout.decode("utf-8", "replace"), ref) if res.returncode == 0 else "err"
            ours_t = pandoc_tables(rtf, "rtf")
            src_t = pandoc_tables(path, "docx" if kind == "docx" else "rtf") if kind in ("docx", "rtf") else None
            tables = "%s/%s" % ("-" if ours_t is None else ours_t, "-" if src_t is None else src_t)
            size = ""
            f_office = "-"
            if a.libreoffice and shutil.which("soffice"):
                (ours_s, office_text), (src_s, _) = office_pdf(rtf, tmp), office_pdf(path, tmp)
                size = "ok" if ours_s == src_s and ours_s else "%s vs %s" % (ours_s, src_s)
                f_office = "%.4f" % f1(office_text, ref)
            print("%-44s %6.4f %6.4f %6s %6s %7s %s" % (name[:44], f_text, f_unrtf, f_pandoc, f_office, tables, size))
            floor = max(a.min_f1, floors.get("%s/%s" % (kind, name), 0))
            # The RTF's text through the better of its two readers. unrtf alone misreads list-number templates
            # and glues picture names to text, so without pandoc only the plain text is held to the floor.
            f_rtf = max(f_unrtf, float(f_pandoc) if f_pandoc not in ("-", "err") else 0)
            if f_pandoc == "-":
                f_rtf = 1.0
            if f_text + 1e-9 < floor or f_rtf + 1e-9 < floor:
                print("  below the floor %.2f" % floor)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
