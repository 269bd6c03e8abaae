#!/usr/bin/env python3
"""Prints the interactive form of a PDF as qpdf reads it (decrypting with the empty password).

First line: the AcroForm dictionary (the /T of every /Fields entry, /NeedAppearances, /SigFlags, /DA with its font
name replaced by the BaseFont /DR gives it, the BaseFonts of /DR) and the /Annots count of every page. Then one
line per widget in the order of qpdf's form listing (pages, then /Annots): page, field type, full name, /Ff, and,
when present, the field's /TU and the /V /DV /Opt /Q /MaxLen /DA it has or inherits from the fields above it
(the /DA's font as above), the widget's /AS, its appearance
states, /MK captions, action, and the fonts its appearance streams use (subset tags dropped). Last, every warning
qpdf gives while reading the form, as "WARNING ..." lines.

With --rects, only one line per widget: full name, /AS (or -) and the rectangle."""
import json
import subprocess
import sys

# PDFDocEncoding where it differs from Latin-1 (9F and AD are undefined).
PDF_DOC = {0x18: "\u02d8", 0x19: "\u02c7", 0x1A: "\u02c6", 0x1B: "\u02d9", 0x1C: "\u02dd", 0x1D: "\u02db",
           0x1E: "\u02da", 0x1F: "\u02dc", 0xA0: "\u20ac", 0x9F: "\ufffd", 0xAD: "\ufffd"}
PDF_DOC.update(zip(range(0x80, 0x9F), "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203a\u2212\u2030"
                   "\u201e\u201c\u201d\u2018\u2019\u201a\u2122\ufb01\ufb02\u0141\u0152\u0160\u0178\u017d"
                   "\u0131\u0142\u0153\u0161\u017e"))


def text_string(data):
    if data[:2] == b"\xfe\xff":
        return data[2:].decode("utf-16-be", "replace")
    return "".join(PDF_DOC.get(b, chr(b)) for b in data)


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
            return text_string(bytes.fromhex(value[2:]))
        if isinstance(value, list):
            return "|".join(str(text(v)) for v in value)
        return value

    def inherited(node, key):
        """The entry of the field or of the nearest field up its /Parent chain that has it."""
        seen = set()
        while isinstance(node, dict) and id(node) not in seen:
            if key in node:
                return node[key]
            seen.add(id(node))
            node = get(node.get("/Parent"))
        return None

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
        resources = get(xobject.get("/Resources", {}))
        fonts = get(resources.get("/Font", {})) if isinstance(resources, dict) else {}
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
        # The field is the widget when it is named (a field and its widget in one), else the widget's parent.
        owner = get(field["parent"]) if field["parent"] and "/T" not in widget else widget
        if rects:
            rect = " ".join("%g" % round(float(x), 2) for x in get(widget["/Rect"]))
            print("%s %s %s" % (field["fullname"], widget.get("/AS", "-"), rect))
            continue
        line = ["page%d" % field["pageposfrom1"], field["fieldtype"], field["fullname"], "Ff=%d" % field["fieldflags"]]
        for key in ("/TU", "/V", "/DV", "/Opt", "/Q", "/MaxLen"):
            value = owner.get(key) if key == "/TU" else inherited(owner, key)
            if value is not None:
                line.append("%s=%s" % (key[1:], text(value)))
        if inherited(owner, "/DA") is not None:
            line.append("DA=" + appearance_string(inherited(owner, "/DA"), fonts))
        if "/AS" in widget:
            line.append("AS=" + widget["/AS"])
        appearances = get(widget.get("/AP"))
        used = set()
        if isinstance(appearances, dict):
            states = []
            for kind in sorted(appearances):
                entry = get(appearances[kind])
                if isinstance(get(appearances[kind]), dict) and "/BBox" not in entry:
                    states.append(kind[1:] + "{" + ",".join(sorted(entry)) + "}")
                    for ref in entry.values():
                        stream_fonts(ref, used)
                else:
                    states.append(kind[1:])
                    stream_fonts(appearances[kind], used)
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
        if used:
            line.append("fonts=" + ",".join(sorted(used)))
        print(" ".join(str(p) for p in line))
    if rects:
        return
    for warning in out.stderr.decode("utf-8", "replace").splitlines():
        if "WARNING" in warning:
            print("WARNING" + warning.split("WARNING", 1)[1].replace(path, "file"))


if __name__ == "__main__":
    main(sys.argv[-1], "--rects" in sys.argv[1:-1])
