#!/usr/bin/env python3
"""Prints the interactive form of a PDF as qpdf reads it (decrypting with the empty password).

First line: the AcroForm dictionary (the /T of every /Fields entry, /NeedAppearances, /SigFlags, /DA with its
font name replaced by the BaseFont /DR gives it, the BaseFonts of /DR) and the /Annots count of every page.
Then one line per widget in the order of qpdf's form listing (pages, then /Annots): page, field type, full
name, /Ff, and, when present, the field's /TU /V /DV /Opt /Q /MaxLen, the widget's /AS, its appearance
states, /MK captions, action, and the fonts its appearance streams use (subset tags dropped). Last, every
warning qpdf gives while reading the form, as "WARNING ..." lines.

With --rects, only one line per widget: full name, /AS (or -) and the rectangle."""
import json
import subprocess
import sys


def main(path, rects=False):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", "--json-key=pages", path],
                         capture_output=True, check=False)
    doc = json.loads(out.stdout)
    objects = doc["qpdf"][1]

    def get(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) and ref.endswith(" R") else None
        if entry is None:
            return ref
        return entry.get("value", entry.get("stream", {}).get("dict"))

    def text(value):
        value = get(value)
        if isinstance(value, str) and value.startswith("u:"):
            return value[2:]
        if isinstance(value, str) and value.startswith("b:"):
            return bytes.fromhex(value[2:]).decode("latin-1")
        if isinstance(value, list):
            return "|".join(str(text(v)) for v in value)
        return value

    def base_font(font):
        name = str(get(font).get("/BaseFont", "?")) if isinstance(get(font), dict) else "?"
        name = name.lstrip("/")
        if len(name) > 7 and name[6] == "+" and name[:6].isupper():
            name = name[7:]
        return name

    def stream_fonts(ref, found):
        xobject = get(ref)
        if not isinstance(xobject, dict):
            return
        fonts = get(get(xobject.get("/Resources", {})).get("/Font", {})) if isinstance(get(xobject.get("/Resources", {})), dict) else {}
        for font in (fonts or {}).values():
            found.add(base_font(font))

    def appearance_string(da, fonts):
        words = str(text(da)).split()
        if words and words[0].startswith("/"):
            words[0] = "<" + (base_font(fonts[words[0]]) if words[0] in fonts else "missing") + ">"
        return " ".join(words)

    root = get(objects["trailer"]["value"]["/Root"])
    form = get(root.get("/AcroForm"))
    pages = [get(p["object"]) for p in doc["pages"]]
    counts = ",".join(str(len(get(p.get("/Annots", [])))) for p in pages)
    if isinstance(form, dict):
        names = [str(text(get(f).get("/T", "-"))) for f in get(form.get("/Fields", []))]
        resources = get(form.get("/DR", {}))
        fonts = get(resources.get("/Font", {})) if isinstance(resources, dict) else {}
        line = ["acroform", "Fields=" + ",".join(names)]
        for key in ("/NeedAppearances", "/SigFlags"):
            if key in form:
                value = form[key]
                line.append("%s=%s" % (key[1:], str(value).lower() if isinstance(value, bool) else value))
        if "/DA" in form:
            line.append("DA=" + appearance_string(form["/DA"], fonts))
        line.append("DR=" + ",".join(sorted(base_font(f) for f in fonts.values())))
        line.append("Annots=" + counts)
        if not rects:
            print(" ".join(line))
    else:
        fonts = {}
        if not rects:
            print("no acroform Annots=" + counts)

    for field in doc["acroform"]["fields"]:
        widget = get(field["annotation"]["object"])
        owner = get(field["parent"]) if field["parent"] else widget
        if rects:
            rect = " ".join("%g" % round(float(x), 2) for x in get(widget["/Rect"]))
            print("%s %s %s" % (field["fullname"], widget.get("/AS", "-"), rect))
            continue
        line = ["page%d" % field["pageposfrom1"], field["fieldtype"], field["fullname"], "Ff=%d" % field["fieldflags"]]
        for key in ("/TU", "/V", "/DV", "/Opt", "/Q", "/MaxLen"):
            if key in owner:
                line.append("%s=%s" % (key[1:], text(owner[key])))
        if "/DA" in owner:
            line.append("DA=" + appearance_string(owner["/DA"], fonts))
        if "/AS" in widget:
            line.append("AS=" + widget["/AS"])
        appearances = get(widget.get("/AP"))
        fonts = set()
        if isinstance(appearances, dict):
            states = []
            for kind in sorted(appearances):
                entry = get(appearances[kind])
                if isinstance(get(appearances[kind]), dict) and "/BBox" not in entry:
                    states.append(kind[1:] + "{" + ",".join(sorted(entry)) + "}")
                    for ref in entry.values():
                        stream_fonts(ref, fonts)
                else:
                    states.append(kind[1:])
                    stream_fonts(appearances[kind], fonts)
            line.append("AP=" + " ".join(states))
        mk = get(widget.get("/MK"))
        if isinstance(mk, dict):
            for key in ("/CA", "/RC", "/AC"):
                if key in mk:
                    line.append("%s=%s" % (key[1:], text(mk[key])))
        action = get(widget.get("/A"))
        if isinstance(action, dict):
            parts = ["A=" + str(action.get("/S"))]
            for key in ("/F", "/Flags", "/JS"):
                if key in action:
                    parts.append("%s=%s" % (key[1:], text(action[key])))
            line.append(" ".join(parts))
        if fonts:
            line.append("fonts=" + ",".join(sorted(fonts)))
        print(" ".join(str(p) for p in line))
    if rects:
        return
    for warning in out.stderr.decode("utf-8", "replace").splitlines():
        if "WARNING" in warning:
            print("WARNING" + warning.split("WARNING", 1)[1].replace(path, "file"))


if __name__ == "__main__":
    main(sys.argv[-1], "--rects" in sys.argv[1:-1])
