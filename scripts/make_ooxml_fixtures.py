#!/usr/bin/env python3
"""Writes one OOXML package fixture: make_ooxml_fixtures.py NAME OUTPUT, or the files of a folder under their
relative names: make_ooxml_fixtures.py --folder FOLDER OUTPUT.

The package tests call this at test time; nothing it makes is committed (the deflate bomb inflates to 300 MiB).
"""
import os
import sys
import zipfile

R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"
MAIN = R + "officeDocument"
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def rels(*items):
    """items: (id, type, target, extra attributes); None leaves an attribute out."""
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
           '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    for rid, rtype, target, extra in items:
        attrs = ""
        if rid is not None:
            attrs += f' Id="{rid}"'
        if rtype is not None:
            attrs += f' Type="{rtype}"'
        if target is not None:
            attrs += f' Target="{target}"'
        out.append(f"<Relationship{attrs}{extra}/>")
    out.append("</Relationships>")
    return "\n".join(out)


def doc(text):
    return f'<?xml version="1.0"?><w:document {W}><w:body><w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:body></w:document>'


def main_rels(target="word/document.xml"):
    return rels(("rId1", MAIN, target, ""), ("rId2", PKG, "docProps/core.xml", ""))


def part_rels():
    return rels(("rId1", R + "styles", "styles.xml", ""), ("rId2", R + "numbering", "numbering.xml", ""),
                ("rId3", R + "theme", "theme/theme1.xml", ""), ("rId4", R + "settings", "settings.xml", ""),
                ("rId5", R + "image", "media/image1.png", ""), ("rId6", R + "header", "header1.xml", ""))


def standard_parts():
    return {"word/styles.xml": "<w:styles/>", "word/numbering.xml": "<w:numbering/>",
            "word/theme/theme1.xml": "<a:theme/>", "word/settings.xml": "<w:settings/>",
            "word/media/image1.png": b"\x89PNG\r\n\x1a\n", "docProps/core.xml": "<cp:coreProperties/>",
            "word/header1.xml": "<w:hdr/>"}


def fixtures():
    f = {}
    # The later of two officeDocument relationships names the main part.
    f["two_main"] = {"_rels/.rels": rels(("rId1", MAIN, "word/first.xml", ""), ("rId2", MAIN, "word/document.xml", "")),
                     "word/first.xml": doc("first"), "word/document.xml": doc("second")}
    # A relationship without Id is ignored; one without Target is kept with an empty target.
    f["incomplete_rels"] = {"_rels/.rels": rels(("rId1", MAIN, "word/document.xml", ""),
                                                (None, MAIN, "word/ignored.xml", ""),
                                                ("rId3", PKG, None, "")),
                            "word/document.xml": doc("kept"), "word/ignored.xml": doc("ignored")}
    # Absolute, "..", "." and %-escaped targets; external targets that must not be fetched.
    f["resolved_targets"] = {
        "_rels/.rels": rels(("rId1", MAIN, "/word/document.xml", ""), ("rId2", PKG, "/docProps/../docProps/core.xml", "")),
        "word/document.xml": doc("absolute"),
        "word/_rels/document.xml.rels": rels(
            ("rId1", R + "styles", "../word/styles.xml", ""), ("rId2", R + "numbering", "/word/numbering.xml", ""),
            ("rId3", R + "theme", "./theme/./theme1.xml", ""), ("rId4", R + "settings", "set%20tings.xml", ""),
            ("rId5", R + "image", "media/image1.png", ' TargetMode="External"'),
            ("rId6", R + "hyperlink", "file:///etc/passwd", ' TargetMode="External"'),
            ("rId7", R + "image", "../../../media/image2.png", ""), ("rId8", R + "image", "media/%00x.png", ""),
            ("rId9", R + "header", "header1.xml", ' TargetMode="External"')),
        "word/styles.xml": "<w:styles/>", "word/numbering.xml": "<w:numbering/>",
        "word/theme/theme1.xml": "<a:theme/>", "word/set tings.xml": "<w:settings/>",
        "word/media/image1.png": b"must not be read", "media/image2.png": b"image2", "docProps/core.xml": "<cp:core/>",
        "word/header1.xml": "<w:hdr/>"}
    # Entry names in other capitals than the relationship targets.
    upper = {"_RELS/.RELS": main_rels(), "WORD/DOCUMENT.XML": doc("upper"),
             "WORD/_RELS/DOCUMENT.XML.RELS": part_rels()}
    upper.update({k.upper(): v for k, v in standard_parts().items()})
    f["upper_case"] = upper
    # A main part at the archive root has no part relationships, even with a relationships entry beside it.
    f["root_main"] = {"_rels/.rels": rels(("rId1", MAIN, "document.xml", "")), "document.xml": doc("root"),
                      "_rels/document.xml.rels": rels(("rId1", R + "styles", "styles.xml", "")),
                      "styles.xml": "<w:styles/>"}
    # Package relationships in UTF-16 with a byte-order mark.
    f["utf16_rels"] = {"_rels/.rels": "\ufeff".encode("utf-16-le") + main_rels().replace(
        'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-le"), "word/document.xml": doc("utf16")}
    # A complete small package.
    full = {"_rels/.rels": main_rels(), "word/document.xml": doc("full"), "word/_rels/document.xml.rels": part_rels(),
            "word/_rels/header1.xml.rels": rels(("rId1", R + "image", "media/image1.png", ""))}
    full.update(standard_parts())
    f["full"] = full
    # No package relationships at all.
    f["no_rels"] = {"word/document.xml": doc("orphan")}
    # The main part inflates to 300 MiB of zeros (about 300 KB stored); made only when asked for.
    f["bomb"] = lambda: {"_rels/.rels": main_rels(), "word/document.xml": bytes(300 << 20)}
    # Two entries of 1 KiB for the archive's inflation limits.
    f["two_kib"] = {"a.bin": b"a" * 1024, "b.bin": b"b" * 1024}
    return f


def write_bad_crc(output):
    """A stored entry whose bytes no longer match its checksum."""
    with zipfile.ZipFile(output, "w", zipfile.ZIP_STORED) as z:
        z.writestr("c.bin", b"checksum" * 16)
    data = bytearray(open(output, "rb").read())
    data[data.index(b"checksum") + 3] ^= 0xFF
    open(output, "wb").write(bytes(data))


def write_folder(folder, output):
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as z:
        for base, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(base, name)
                z.write(path, os.path.relpath(path, folder))


def main():
    name, output = sys.argv[1], sys.argv[2]
    if name == "--folder":
        write_folder(sys.argv[2], sys.argv[3])
        return
    if name == "bad_crc":
        write_bad_crc(output)
        return
    entries = fixtures()[name]
    if callable(entries):
        entries = entries()
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as z:
        for entry, data in entries.items():
            z.writestr(entry, data.encode("utf-8") if isinstance(data, str) else data)


if __name__ == "__main__":
    main()
