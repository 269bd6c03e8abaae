#!/usr/bin/env python3
"""Lists what a DOCX package's relationships name: ooxml_package_oracle.py FILE...

For each file, one line per role (main, core, styles, numbering, theme, settings): the role, the resolved part
name and its inflated size in bytes, "-" when the package has no relationship of that role; or one line
"error not-a-zip". The package tests compare their own listing of the corpus with this one.

Rules: the last relationship of a type wins; relationships without an Id are skipped; targets resolve against
the folder of their source part (absolute ones from the root), "." and ".." folded, %-escapes decoded;
entries are found without regard to ASCII case; a main part at the archive root has no relationships.
"""
import posixpath
import sys
import urllib.parse
import zipfile
from xml.dom import minidom

R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CORE = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"
PART_ROLES = [("styles", R + "styles"), ("numbering", R + "numbering"), ("theme", R + "theme"),
              ("settings", R + "settings")]


def resolve(folder, target):
    if not target:
        return ""
    segments = [] if target.startswith("/") else [s for s in folder.split("/") if s]
    for piece in target.split("/"):
        piece = urllib.parse.unquote(piece)
        if piece in ("", "."):
            continue
        if piece == "..":
            if segments:
                segments.pop()
            continue
        segments.append(piece)
    return "/".join(segments)


class Package:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = {}
        for info in self.zip.infolist():
            self.names.setdefault(info.filename.lower(), info.filename)

    def read(self, name):
        real = self.names.get(name.lower())
        return self.zip.read(real) if real is not None else None

    def relations(self, entry, folder):
        data = self.read(entry)
        if data is None:
            return []
        out = []
        for node in minidom.parseString(data).documentElement.childNodes:
            if node.nodeType != node.ELEMENT_NODE or not node.getAttribute("Id"):
                continue
            external = node.getAttribute("TargetMode") == "External"
            target = node.getAttribute("Target")
            out.append((node.getAttribute("Type"), target if external else resolve(folder, target), external))
        return out

    def part_relations(self, name):
        pieces = [p for p in name.split("/") if p]
        if len(pieces) < 2:
            return []
        folder = "/".join(pieces[:-1])
        return self.relations(folder + "/_rels/" + pieces[-1] + ".rels", folder)


def last_of_type(relations, rtype):
    found = [r for r in relations if r[0] == rtype]
    return found[-1] if found else None


def listing(path):
    try:
        package = Package(path)
    except zipfile.BadZipFile:
        return ["error not-a-zip"]
    lines = []

    def line(role, relation):
        if relation is None:
            lines.append(f"{role} -")
        elif relation[2]:
            lines.append(f"{role} {relation[1]} 0")
        else:
            data = package.read(relation[1]) if relation[1] else None
            lines.append(f"{role} {relation[1]} {len(data) if data is not None else 0}")

    package_relations = package.relations("_rels/.rels", "")
    main = last_of_type(package_relations, R + "officeDocument")
    if main is not None and main[2]:
        main = None
    line("main", main)
    line("core", last_of_type(package_relations, CORE))
    part_relations = package.part_relations(main[1]) if main is not None else []
    for role, rtype in PART_ROLES:
        line(role, last_of_type(part_relations, rtype))
    return lines


def main():
    for path in sys.argv[1:]:
        print("file " + posixpath.basename(path))
        for text in listing(path):
            print(text)


if __name__ == "__main__":
    main()
