#!/usr/bin/env python3
"""Prints the annotations and actions of a PDF as qpdf reads them (decrypting with the empty password).

One line per annotation: page (1-based), subtype, rectangle, contents, flags, action and, for attachments,
the embedded file's bytes; then the page actions and the catalog's document actions."""
import base64
import json
import subprocess
import sys


def main(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized", path],
                         capture_output=True, check=False)
    doc = json.loads(out.stdout)
    objects = doc["qpdf"][1]

    def get(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) and ref.endswith(" R") else None
        if entry is None:
            return ref
        return entry.get("value", entry.get("stream"))

    def text(value):
        value = get(value)
        if isinstance(value, str) and value.startswith("u:"):
            return value[2:]
        if isinstance(value, str) and value.startswith("b:"):
            # Byte strings (paths, URIs) are UTF-8.
            return bytes.fromhex(value[2:]).decode("utf-8", "replace")
        return value

    def action(a):
        a = get(a)
        if not isinstance(a, dict):
            return "-"
        kind = a.get("/S")
        parts = [kind]
        if "/D" in a:
            d = get(a["/D"])
            page_refs = [p["object"] for p in doc["pages"]]
            first = d[0]
            target = "page%d" % (page_refs.index(first) + 1) if first in page_refs else str(first)
            parts.append(" ".join([target] + [str(x) for x in d[1:]]))
        for key in ("/URI", "/N", "/F", "/JS", "/NewWindow"):
            if key in a:
                parts.append("%s=%s" % (key, text(a[key])))
        return " ".join(str(p) for p in parts)

    for number, page in enumerate(doc["pages"], 1):
        pobj = get(page["object"])
        for ref in get(pobj.get("/Annots", [])):
            an = get(ref)
            rect = " ".join("%g" % round(float(x), 1) for x in get(an["/Rect"]))
            line = ["page%d" % number, an.get("/Subtype", "?"), "[" + rect + "]", "C=" + str(text(an.get("/Contents", "")))]
            if "/F" in an:
                line.append("F=%s" % an["/F"])
            if "/A" in an:
                line.append("A=" + action(an["/A"]))
            if "/FS" in an:
                fs = get(an["/FS"])
                ef = get(get(fs["/EF"])["/F"])
                line.append("file=%s:%s" % (text(fs["/F"]), base64.b64decode(ef["data"]).decode("latin-1")))
            print(" ".join(line))
        aa = get(pobj.get("/AA"))
        if isinstance(aa, dict):
            for key in sorted(aa):
                print("page%d %s %s" % (number, key, action(aa[key])))
    root = get(doc["qpdf"][1]["trailer"]["value"]["/Root"])
    aa = get(root.get("/AA"))
    if isinstance(aa, dict):
        for key in sorted(aa):
            print("doc %s %s" % (key, action(aa[key])))


if __name__ == "__main__":
    main(sys.argv[1])
