#!/usr/bin/env python3
"""Counts what a DOCX file defines: count_docx_definitions.py FILE.

Prints "paragraph N", "character N", "table N", "numbering N" (styles by type, the first style of an id
counting; a style without id is "Normal"), "abstract N" and "concrete N" (list definitions, the first of an
id counting; a list whose level override names an abstract definition that is not there does not count).
"""
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def related(z, source, rel_type):
    """The part that the source part's relationship of that type names (the last one), or None."""
    folder, name = posixpath.split(source)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in z.namelist():
        return None
    target = None
    for r in ET.fromstring(z.read(rels)).iter(PR + "Relationship"):
        if r.get("Type") == rel_type and r.get("TargetMode") != "External":
            t = r.get("Target", "")
            target = t.lstrip("/") if t.startswith("/") else posixpath.normpath(posixpath.join(folder, t))
    return target if target in z.namelist() else None


def main():
    counts = {k: 0 for k in ("paragraph", "character", "table", "numbering", "abstract", "concrete")}
    with zipfile.ZipFile(sys.argv[1]) as z:
        main_part = related(z, "", REL + "officeDocument")
        styles = main_part and related(z, main_part, REL + "styles")
        if styles:
            seen = set()
            for s in ET.fromstring(z.read(styles)).findall(W + "style"):
                kind = s.get(W + "type")
                if kind not in ("paragraph", "character", "table", "numbering"):
                    continue
                sid = s.get(W + "styleId") or "Normal"
                if sid not in seen:
                    seen.add(sid)
                    counts[kind] += 1
        numbering = main_part and related(z, main_part, REL + "numbering")
        if numbering:
            root = ET.fromstring(z.read(numbering))
            abstract = set()
            for a in root.findall(W + "abstractNum"):
                abstract.add(int(a.get(W + "abstractNumId", "-1")))
            concrete = set()
            for n in root.findall(W + "num"):
                ref = n.find(W + "abstractNumId")
                aid = int(ref.get(W + "val", "0")) if ref is not None else 0
                overrides = [o for o in n.findall(W + "lvlOverride") if o.find(W + "lvl") is not None]
                if overrides and aid not in abstract:
                    continue
                concrete.add(int(n.get(W + "numId", "-1")))
            counts["abstract"], counts["concrete"] = len(abstract), len(concrete)
    for key, value in counts.items():
        print(key, value)


if __name__ == "__main__":
    main()
