#!/usr/bin/env python3
"""Writes tests/data/pdf/model/annotation_subtypes.expect, the oracle expectations of the annotation subtype
corpus test: the entries of their own kind of every annotation in the corpus files below that is neither a note
nor a widget, as qpdf --json reads them:

  file pdf/<name>
  annot <page from 1> <subtype>
  <key> <value>          one line per entry of the subtype, in this order:
      Line            l <x1,y1,x2,y2>, le <beginning,ending> (None for a missing name), ic <r,g,b or ->,
                      ll <number or ->
      Caret           sy <P or None> (None without /Sy)
      FileAttachment  icon <name of /Name, Graph without a known one>, filename <the file spec's /UF, else /F, or
                      the string>, subject <the /Subj text>, iconcolour <r,g,b or ->, author <the /T text>
      Link            highlight <the /H name, I without one>, dest <page from 1 of an array /Dest, or ->
      FreeText        intent <FreeTextCallout, FreeTextTypeWriter (either spelling) or ->, quadding <0, 1 or 2>
  end

Numbers are written with three decimals at most, trailing zeros dropped; texts in UTF-8.
Run: scripts/make_annotation_subtypes_expect.py   (needs qpdf)
"""
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pdf", "model", "annotation_subtypes.expect")
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")
FILES = ["annotation-line.pdf", "annotation-highlight.pdf", "annotation-fileattachment.pdf", "issue17069.pdf",
         "issue17215.pdf", "alphatrans.pdf", "mixedfonts.pdf", "standard_fonts.pdf"]
LINE_ENDINGS = ["Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "None", "Butt", "ROpenArrow",
                "RClosedArrow", "Slash"]


def num(value):
    text = ("%.3f" % value).rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def text_of(value):
    if not isinstance(value, str):
        return ""
    return value[2:] if value.startswith("u:") else value


def name_of(value):
    return value[1:] if isinstance(value, str) and value.startswith("/") else None


def numbers(value, count):
    if not isinstance(value, list) or len(value) < count:
        return "-"
    return ",".join(num(v) for v in value[:count])


def describe(subtype, annot, resolve, page_numbers):
    if subtype == "Line":
        ends = resolve(annot.get("/LE"))
        ends = ends if isinstance(ends, list) else []
        styles = [name_of(ends[i]) if i < len(ends) else None for i in range(2)]
        ll = annot.get("/LL")
        return [("l", numbers(resolve(annot.get("/L")), 4)),
                ("le", ",".join(s if s in LINE_ENDINGS else "None" for s in styles)),
                ("ic", numbers(resolve(annot.get("/IC")), 3)),
                ("ll", num(ll) if isinstance(ll, (int, float)) else "-")]
    if subtype == "Caret":
        return [("sy", "P" if name_of(annot.get("/Sy")) == "P" else "None")]
    if subtype == "FileAttachment":
        icon = name_of(annot.get("/Name"))
        spec = resolve(annot.get("/FS"))
        if isinstance(spec, dict):
            file_name = text_of(spec.get("/UF") or spec.get("/F"))
        else:
            file_name = text_of(spec)
        return [("icon", icon if icon in ("Graph", "PaperClip", "PushPin", "Tag") else "Graph"),
                ("filename", file_name), ("subject", text_of(annot.get("/Subj"))),
                ("iconcolour", numbers(resolve(annot.get("/C")), 3)), ("author", text_of(annot.get("/T")))]
    if subtype == "Link":
        dest = resolve(annot.get("/Dest"))
        page = page_numbers.get(dest[0]) if isinstance(dest, list) and dest else None
        return [("highlight", name_of(annot.get("/H")) or "I"), ("dest", str(page) if page else "-")]
    if subtype == "FreeText":
        intent = name_of(annot.get("/IT"))
        intent = "FreeTextTypeWriter" if intent in ("FreeTextTypeWriter", "FreeTextTypewriter") else intent
        quadding = annot.get("/Q")
        return [("intent", intent if intent in ("FreeTextCallout", "FreeTextTypeWriter") else "-"),
                ("quadding", str(quadding) if quadding in (1, 2) else "0")]
    return []


def main():
    lines = []
    for name in FILES:
        path = os.path.join(CORPUS, "pdf", name)
        data = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True).stdout)
        objects = data["qpdf"][1]

        def resolve(value):
            if isinstance(value, str) and value.endswith(" R"):
                return objects.get("obj:" + value, {}).get("value")
            return value

        page_numbers = {info["object"]: number for number, info in enumerate(data["pages"], 1)}
        lines.append("file pdf/" + name)
        for number, page_info in enumerate(data["pages"], 1):
            annots = resolve(resolve(page_info["object"]).get("/Annots"))
            for element in annots if isinstance(annots, list) else []:
                annot = resolve(element)
                subtype = name_of(annot.get("/Subtype")) if isinstance(annot, dict) else None
                if subtype is None or subtype in ("Text", "Widget"):
                    continue
                lines.append("annot %d %s" % (number, subtype))
                lines.extend("%s %s" % pair for pair in describe(subtype, annot, resolve, page_numbers))
        lines.append("end")
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
