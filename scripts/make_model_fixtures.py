#!/usr/bin/env python3
"""Writes the page-tree fixtures of the document model tests into tests/data/pdf/model/ and the oracle
expectations tests/data/pdf/model/corpus.expect for those fixtures and every corpus PDF:

  file <dir>/<name>
  qpdf <object numbers of the pages in order>   ("qpdf -" when qpdf cannot list the pages)
  box <line>                                    pdfinfo -box page lines, paper names dropped
  info <key> <UTF-8 value>                      Title, Author, Subject, Keywords, Creator
  date <key> <day/month/year/ hour:minute:second>   for well-formed dates only
  meta <length> <crc32>                         the catalog's /Metadata, decoded by qpdf
  end

Run: scripts/make_model_fixtures.py   (needs qpdf and pdfinfo)
"""
import json
import os
import re
import subprocess
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "pdf", "model")
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")


def build_pdf(bodies):
    """Objects 1..n from bodies, object 1 the catalog; a classic table with offsets computed here."""
    out = b"%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(bodies):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    return out


def page(parent, extra=""):
    return "<< /Type /Page /Parent %d 0 R %s>>" % (parent, extra)


CATALOG = "<< /Type /Catalog /Pages 2 0 R >>"

FIXTURES = {
    # Attributes on the root, an intermediate node and the pages.
    "inheritance.pdf": [
        CATALOG,
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 612 792] /Rotate 180 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] "
        "/CropBox [10 10 290 390] /Rotate 90 >>",
        page(3),
        page(3, "/Rotate 270 /CropBox [0 0 200 200] /TrimBox [20 20 100 120]"),
        page(2, "/CropBox [-10 -10 700 900] /BleedBox [5 5 50 50]"),
    ],
    "wrong_count.pdf": [
        CATALOG,
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 5 /MediaBox [0 0 612 792] >>",
        page(2), page(2, "/Rotate 90"), page(2, "/Rotate -90"),
    ],
    "shared_kids.pdf": [
        CATALOG,
        "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
        page(2), page(2, "/MediaBox [0 0 100 100]"),
    ],
}


def deep_tree(levels):
    """A chain of nodes, each holding one page and the next node."""
    bodies = [CATALOG]
    for level in range(levels):
        node = 2 + 2 * level
        nxt = " %d 0 R" % (node + 2) if level + 1 < levels else ""
        media = " /MediaBox [0 0 612 792]" if level == 0 else ""
        rotate = " /Rotate 90" if level == levels // 2 else ""
        bodies.append("<< /Type /Pages /Kids [%d 0 R%s] /Count %d%s%s >>"
                      % (node + 1, nxt, levels - level, media, rotate))
        bodies.append(page(node))
    return bodies


FIXTURES["deep_tree.pdf"] = deep_tree(300)


def run(args):
    return subprocess.run(args, capture_output=True)


def qpdf_pages(path):
    result = run(["qpdf", "--json", "--json-key=pages", path])
    if result.returncode not in (0, 3):
        return None
    try:
        pages = json.loads(result.stdout)["pages"]
    except (ValueError, KeyError):
        return None
    return [p["object"].split()[0] for p in pages]


def pdfinfo_lines(path):
    result = run(["pdfinfo", "-box", "-f", "1", "-l", "1000000", path])
    if result.returncode != 0:
        return [], {}
    text = result.stdout.decode("utf-8", "replace")
    boxes = [re.sub(r" pts \(.*\)$", " pts", line) for line in text.splitlines() if line.startswith("Page")]
    info = {}
    for line in text.splitlines():
        match = re.match(r"^(Title|Author|Subject|Keywords|Creator):\s+(.*)$", line)
        if match:
            info[match.group(1)] = match.group(2)
    return boxes, info


def dates(path):
    result = run(["pdfinfo", "-rawdates", path])
    out = {}
    for line in result.stdout.decode("latin-1").splitlines():
        match = re.match(r"^(CreationDate|ModDate):\s+D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)", line)
        if not match:
            continue
        y, mo, d, h, mi, s = (int(v) for v in match.groups()[1:])
        if 1 <= mo <= 12 and 1 <= d <= 31 and h <= 23 and mi <= 59 and s <= 59:
            out[match.group(1)] = "%d/%d/%d/ %d:%d:%d" % (d, mo, y, h, mi, s)
    return out


def metadata(path):
    trailer = run(["qpdf", "--show-object=trailer", path]).stdout.decode("latin-1")
    root = re.search(r"/Root (\d+) 0 R", trailer)
    if not root:
        return None
    catalog = run(["qpdf", "--show-object=" + root.group(1), path]).stdout.decode("latin-1")
    meta = re.search(r"/Metadata (\d+) 0 R", catalog)
    if not meta:
        return None
    data = run(["qpdf", "--show-object=" + meta.group(1), "--filtered-stream-data", path])
    if data.returncode != 0:
        return None
    return "%d %d" % (len(data.stdout), zlib.crc32(data.stdout))


def record(name, path):
    lines = ["file " + name]
    pages = qpdf_pages(path)
    lines.append("qpdf " + (" ".join(pages) if pages is not None else "-"))
    boxes, info = pdfinfo_lines(path)
    lines += ["box " + line for line in boxes]
    lines += ["info %s %s" % item for item in sorted(info.items())]
    lines += ["date %s %s" % item for item in sorted(dates(path).items())]
    meta = metadata(path)
    if meta is not None:
        lines.append("meta " + meta)
    lines.append("end")
    return lines


def main():
    os.makedirs(DATA, exist_ok=True)
    for name, bodies in FIXTURES.items():
        with open(os.path.join(DATA, name), "wb") as out:
            out.write(build_pdf(bodies))
    lines = []
    for name in sorted(FIXTURES):
        lines += record("model/" + name, os.path.join(DATA, name))
    for sub in ("pdf", "jbig2"):
        folder = os.path.join(CORPUS, sub)
        for name in sorted(os.listdir(folder)):
            if name.lower().endswith(".pdf"):
                lines += record(sub + "/" + name, os.path.join(folder, name))
    with open(os.path.join(DATA, "corpus.expect"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
