#!/usr/bin/env python3
"""Writes tests/data/pdf/model/annotations.expect, the oracle expectations of the annotation corpus test:
every element of every page's /Annots in the corpus files that hold annotations, as qpdf --json reads it:

  file pdf/<name>
  annot <page from 1> <subtype or -> <left> <top> <right> <bottom> <flags> <colour or -> <date or ->
        the rectangle top-down in points: left and right as stored, top = H - /Rect[1], bottom = H - /Rect[3]
        with H the upper y of the page's crop box (media box without one, inherited boxes included);
        flags = /F & 0x3FF (0 without); colour = the three numbers of /C joined by commas; date = "D:" and
        the fourteen digits of /M (qpdf's text)
  title <the /T text>
  contents <the /Contents text>
        texts in UTF-8 with CR and LF written as \\r and \\n; empty when absent
  end

Numbers are written with three decimals at most, trailing zeros dropped.
Run: scripts/make_annotation_expect.py   (needs qpdf)
"""
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pdf", "model", "annotations.expect")
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")
FILES = ["annotation-button-widget.pdf", "annotation-choice-widget.pdf", "annotation-fileattachment.pdf",
         "annotation-highlight.pdf", "annotation-line.pdf", "annotation-text-widget.pdf", "textfields.pdf",
         "attachment.pdf", "doc_actions.pdf"]
SUBTYPES = ["Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight",
            "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound",
            "Movie", "Widget", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D"]


def num(value):
    text = "%.3f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def text_of(value):
    if not isinstance(value, str):
        return ""
    if value.startswith("u:"):
        value = value[2:]
    return value.replace("\r", "\\r").replace("\n", "\\n")


def main():
    lines = []
    for name in FILES:
        path = os.path.join(CORPUS, "pdf", name)
        data = json.loads(subprocess.run(["qpdf", "--json=2", path], check=True, capture_output=True).stdout)
        objects = data["qpdf"][1]

        def resolve(value):
            if isinstance(value, str) and value.endswith(" R"):
                return objects.get("obj:" + value, {}).get("value")
            return value

        def inherited(page, key):
            node = page
            for _ in range(32):
                if not isinstance(node, dict):
                    return None
                if key in node:
                    return resolve(node[key])
                node = resolve(node.get("/Parent"))
            return None

        lines.append("file pdf/" + name)
        for number, page_info in enumerate(data["pages"], 1):
            page = resolve(page_info["object"])
            box = inherited(page, "/CropBox") or inherited(page, "/MediaBox")
            top = max(box[1], box[3]) if box else 0
            annots = resolve(page.get("/Annots"))
            if not isinstance(annots, list):
                continue
            for element in annots:
                annot = resolve(element)
                if not isinstance(annot, dict):
                    continue
                subtype = annot.get("/Subtype", "")[1:] if isinstance(annot.get("/Subtype"), str) else ""
                rect = resolve(annot.get("/Rect"))
                rect = [resolve(v) for v in rect] if isinstance(rect, list) else [0, 0, 0, 0]
                flags = annot.get("/F") if isinstance(annot.get("/F"), int) else 0
                colour = resolve(annot.get("/C"))
                date = annot.get("/M")
                fields = [
                    "annot", str(number), subtype if subtype in SUBTYPES else "-",
                    num(rect[0]), num(top - rect[1]), num(rect[2]), num(top - rect[3]), str(flags & 0x3FF),
                    ",".join(num(c) for c in colour[:3]) if isinstance(colour, list) and len(colour) >= 3 else "-",
                    text_of(date)[:16] if isinstance(date, str) else "-",
                ]
                lines.append(" ".join(fields))
                lines.append("title " + text_of(annot.get("/T")))
                lines.append("contents " + text_of(annot.get("/Contents")))
        lines.append("end")
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
