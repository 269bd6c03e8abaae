#!/usr/bin/env python3
"""Writes tests/data/pdf/model/navigation.expect, the oracle expectations of the dates, file specs,
actions and destinations tests for every corpus PDF:

  file pdf/<name>
  date <object> <key> <year> <month> <day> <hour> <minute> <second> <raw text>
        every well-formed /M, /CreationDate and /ModDate string of an indirect dictionary (qpdf --json);
        the fields a date leaves out read month and day 1, time 0
  outline <page from 1, 0 for none> <kind or -> <numbers of the view, null as 0>
        every outline item depth first, with the destination qpdf resolves ("dest", "destpageposfrom1")
  bookmark <level from 1> <1 open, 0 closed> <title>
        the same items in the same order: depth, open state from /Count and title (UTF-8, to the line end)
  named <page> <kind> <numbers> <name>       every named destination (pdfinfo -dests)
  attach <size> <crc32> <name>               every embedded file (pdfdetach -list, -save)
  end

Run: scripts/make_navigation_expect.py   (needs qpdf, pdfinfo and pdfdetach)
"""
import json
import os
import re
import subprocess
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pdf", "model", "navigation.expect")
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")
DATE = re.compile(r"^D:(\d{4})(\d\d)?(\d\d)?(\d\d)?(\d\d)?(\d\d)?([Z+-].*)?$")
DATE_KEYS = ("/M", "/CreationDate", "/ModDate")


def run(args):
    return subprocess.run(args, capture_output=True, check=False).stdout.decode("utf-8", "replace")


def number(value):
    if value is None:
        return "0"
    return ("%.4f" % value).rstrip("0").rstrip(".") if isinstance(value, float) else str(value)


def dates(objects):
    lines = []
    for key in sorted(objects, key=lambda k: int(k.split()[0].split(":")[1]) if k.startswith("obj:") else 0):
        if not key.startswith("obj:"):
            continue
        value = objects[key].get("value")
        if not isinstance(value, dict):
            continue
        for date_key in DATE_KEYS:
            text = value.get(date_key)
            if not isinstance(text, str) or not text.startswith("u:"):
                continue
            match = DATE.match(text[2:])
            if match:
                # A missing month or day is 1, a missing time 0.
                fields = [int(g) if g else (1 if i in (1, 2) else 0) for i, g in enumerate(match.groups()[:6])]
                lines.append("date %s %s %s %s" % (key[4:].split()[0], date_key[1:], " ".join(map(str, fields)), text[2:]))
    return lines


def outlines(items, lines, level=1):
    for item in items:
        dest = item.get("dest")
        if isinstance(dest, list) and len(dest) > 1 and isinstance(dest[1], str):
            page = item.get("destpageposfrom1") or 0
            lines.append("outline %d %s %s" % (page, dest[1][1:], " ".join(number(v) for v in dest[2:])))
        else:
            lines.append("outline 0 -")
        title = item.get("title", "").replace("\r", " ").replace("\n", " ")
        lines.append("bookmark %d %d %s" % (level, 1 if item.get("open") else 0, title))
        outlines(item.get("kids", []), lines, level + 1)


def named(path):
    lines = []
    for line in run(["pdfinfo", "-dests", path]).splitlines()[1:]:
        match = re.match(r"^\s*(\d+)\s+\[\s*(\w+)\s*([^\]]*)\]\s+\"(.*)\"$", line)
        if match:
            page, kind, numbers, name = match.groups()
            values = " ".join("0" if v == "null" else number(float(v)) for v in numbers.split())
            lines.append("named %s %s %s %s" % (page, kind, values, name))
    return lines


def attachments(path):
    lines = []
    listed = run(["pdfdetach", "-list", path]).splitlines()[1:]
    with tempfile.TemporaryDirectory() as folder:
        for index, line in enumerate(listed, 1):
            name = line.split(": ", 1)[1]
            target = os.path.join(folder, "%d.bin" % index)
            subprocess.run(["pdfdetach", "-save", str(index), "-o", target, path], capture_output=True, check=False)
            data = open(target, "rb").read() if os.path.exists(target) else b""
            lines.append("attach %d %d %s" % (len(data), zlib.crc32(data), name))
    return lines


def main():
    out = []
    folder = os.path.join(CORPUS, "pdf")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        out.append("file pdf/" + name)
        try:
            document = json.loads(run(["qpdf", "--json", "--json-key=qpdf", "--json-key=outlines", path]))
            out += dates(document["qpdf"][1])
            outline_lines = []
            outlines(document.get("outlines", []), outline_lines)
            out += outline_lines
        except (ValueError, KeyError, IndexError):
            pass
        out += named(path)
        out += attachments(path)
        out.append("end")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
