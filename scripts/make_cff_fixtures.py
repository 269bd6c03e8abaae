#!/usr/bin/python3
"""Builds the fixtures of tests/fonts/kwvType1CFFHandler_test.cpp and kwvCIDHandler_test.cpp.

- cid_cff.cff: the CIDFontType0C program of /work/shared/corpus/pdf/cid_cff.pdf, extracted with qpdf.
- cid_fdselect0.cff, cid_fdselect3.cff: CID-keyed fonts written here byte by byte, with two font
  dictionaries whose local subroutines differ and an FDSelect of format 0 or 3. Font dictionary 0 holds
  the NimbusSans subset glyphs of tests/data/fonts/charstrings (with their local and global subroutines)
  at CIDs 30-45; font dictionary 1 holds synthetic glyphs at CIDs 392, 500 and 501 that call local
  subroutine 0, which draws something else in each dictionary.
- tables.txt: the standard strings, the predefined charsets and the Standard encoding, from fontTools.
- urw_dicts.txt: Top and Private DICT values and the charsets of URW OpenType-CFF fonts, from cffLib.

Needs python3-fonttools, qpdf and fonts-urw-base35. Run from the repository root:
    /usr/bin/python3 scripts/make_cff_fixtures.py
"""

import os
import struct
import subprocess
import sys

from fontTools import cffLib
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.misc.psCharStrings import T2CharString
from fontTools.ttLib import TTFont

OUT = os.path.join("tests", "data", "fonts", "cff")
CORPUS_PDF = "/work/shared/corpus/pdf/cid_cff.pdf"
CID_CFF_OBJECT = "13"
NIMBUS_SUBSET = os.path.join("tests", "data", "fonts", "charstrings", "nimbus_sans_subset.otf")
URW_DIR = "/usr/share/fonts/opentype/urw-base35"
URW_FONTS = ["NimbusSans-Regular", "NimbusRoman-Italic", "C059-Bold", "NimbusMonoPS-Regular",
             "StandardSymbolsPS", "D050000L", "URWBookman-Light"]


def extract_corpus_cff():
    data = subprocess.run(["qpdf", f"--show-object={CID_CFF_OBJECT}", "--filtered-stream-data", CORPUS_PDF],
                          check=True, capture_output=True).stdout
    with open(os.path.join(OUT, "cid_cff.cff"), "wb") as out:
        out.write(data)


# ---- a small CFF writer --------------------------------------------------------------------------------

def index(objects):
    if not objects:
        return b"\0\0"
    offsets = [1]
    for obj in objects:
        offsets.append(offsets[-1] + len(obj))
    off_size = 1 if offsets[-1] < 0x100 else 2 if offsets[-1] < 0x10000 else 4
    out = struct.pack(">HB", len(objects), off_size)
    for offset in offsets:
        out += offset.to_bytes(off_size, "big")
    return out + b"".join(objects)


def number(value):
    return b"\x1d" + struct.pack(">i", value)  # fixed size, so offsets can be patched in a second pass


def op(code):
    return bytes([12, code - 1200]) if code >= 1200 else bytes([code])


def dict_bytes(entries):
    return b"".join(b"".join(number(v) for v in values) + op(code) for code, values in entries)


def t2(program):
    cs = T2CharString(program=program)
    cs.compile()
    return bytes(cs.bytecode)


FD1_SUBR = [200, 0, "rlineto", 0, 200, "rlineto", -200, 0, "rlineto", "return"]
FD1_GLYPHS = [
    (392, [500, 100, 100, "rmoveto", -107, "callsubr", "endchar"]),
    (500, [500, 50, 0, "rmoveto", -107, "callsubr", 300, 300, "rmoveto", -107, "callsubr", "endchar"]),
    (501, [500, 0, 0, "rmoveto", 400, 0, "rlineto", 0, 400, "rlineto", "endchar"]),
]


def build_cid(fdselect_format):
    font = TTFont(NIMBUS_SUBSET)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    order = top.charset
    charstrings = []
    for name in order:
        cs = top.CharStrings[name]
        cs.compile()
        charstrings.append(bytes(cs.bytecode))
    gsubrs = []
    for cs in cff.GlobalSubrs:
        cs.compile()
        gsubrs.append(bytes(cs.bytecode))
    subrs0 = []
    for cs in top.Private.Subrs:
        cs.compile()
        subrs0.append(bytes(cs.bytecode))
    cids = [0] + list(range(30, 30 + len(order) - 1))
    fd = [0] * len(order)
    for cid, program in FD1_GLYPHS:
        cids.append(cid)
        charstrings.append(t2(program))
        fd.append(1)
    subrs1 = [t2(FD1_SUBR)]
    n = len(charstrings)

    strings = [b"Adobe", b"Identity", b"KwCID"]
    charset = b"\2" + struct.pack(">HH", 30, len(order) - 2) + struct.pack(">HH", 392, 0) + \
        struct.pack(">HH", 500, 1)
    if fdselect_format == 0:
        fdselect = b"\0" + bytes(fd)
    else:
        fdselect = b"\3" + struct.pack(">H", 2) + struct.pack(">HB", 0, 0) + \
            struct.pack(">HB", len(order), 1) + struct.pack(">H", n)

    def layout(offsets):
        top_dict = dict_bytes([
            (1230, [391, 392, 0]), (1234, [2000]), (5, [-200, -300, 1200, 1000]),
            (15, [offsets["charset"]]), (1237, [offsets["fdselect"]]), (1236, [offsets["fdarray"]]),
            (17, [offsets["charstrings"]]),
        ])
        head = b"\1\0\4\4" + index([b"KwCID"]) + index([top_dict]) + index(strings) + index(gsubrs)
        body = {}
        pos = len(head)
        parts = []
        for key, data in (("charset", charset), ("fdselect", fdselect), ("charstrings", index(charstrings))):
            body[key] = pos
            parts.append(data)
            pos += len(data)
        privates = []
        for subrs in (subrs0, subrs1):
            private = dict_bytes([(19, [0])])
            private = dict_bytes([(19, [len(private)])])  # Subrs right after the Private DICT
            privates.append((private, index(subrs)))
        private_offsets = []
        for private, subrs in privates:
            private_offsets.append((len(private), pos))
            parts.append(private + subrs)
            pos += len(private) + len(subrs)
        font_dicts = [dict_bytes([(1238, [393]), (18, [size, offset])]) for size, offset in private_offsets]
        body["fdarray"] = pos
        parts.append(index(font_dicts))
        return head + b"".join(parts), body

    offsets = {"charset": 0, "fdselect": 0, "fdarray": 0, "charstrings": 0}
    data, offsets = layout(offsets)
    data, check = layout(offsets)
    assert check == offsets
    with open(os.path.join(OUT, f"cid_fdselect{fdselect_format}.cff"), "wb") as out:
        out.write(data)


# ---- values from fontTools -----------------------------------------------------------------------------

def write_tables():
    with open(os.path.join(OUT, "tables.txt"), "w") as out:
        for sid, name in enumerate(cffLib.cffStandardStrings):
            out.write(f"string {sid} {name}\n")
        for kind, names in (("isoadobe", cffLib.cffISOAdobeStrings), ("expert", cffLib.cffIExpertStrings),
                            ("expertsubset", cffLib.cffExpertSubsetStrings)):
            for glyph, name in enumerate(names[1:], 1):
                out.write(f"charset {kind} {glyph} {name}\n")
        for code, name in enumerate(StandardEncoding):
            if name != ".notdef":
                out.write(f"standard {code} {name}\n")


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def deltas(values):
    out, last = [], 0
    for v in values:
        out.append(v - last)
        last = v
    return out


def write_dicts():
    with open(os.path.join(OUT, "urw_dicts.txt"), "w") as out:
        for name in URW_FONTS:
            path = os.path.join(URW_DIR, name + ".otf")
            cff = TTFont(path)["CFF "].cff
            top = cff.topDictIndex[0]
            raw = top.rawDict
            priv = top.Private.rawDict
            out.write(f"font {name}\n")
            out.write(f"name {cff.fontNames[0]}\n")
            for key in ("version", "Notice", "Copyright", "FullName", "FamilyName", "Weight"):
                if key in raw:
                    out.write(f"top {key} {raw[key]}\n")
            for key in ("ItalicAngle", "UnderlinePosition", "UnderlineThickness", "PaintType", "UniqueID",
                        "StrokeWidth", "isFixedPitch"):
                out.write(f"topnum {key} {float(getattr(top, key, 0) or 0)!r}\n")
            out.write(f"list FontMatrix {numbers(top.FontMatrix)}\n")
            out.write(f"list FontBBox {numbers(top.FontBBox)}\n")
            for key in ("BlueValues", "OtherBlues", "FamilyBlues", "FamilyOtherBlues", "StemSnapH", "StemSnapV"):
                if key in priv:
                    out.write(f"private {key} {numbers(deltas(priv[key]))}\n")
            for key in ("BlueScale", "BlueShift", "BlueFuzz", "StdHW", "StdVW", "LanguageGroup"):
                out.write(f"privnum {key} {float(getattr(top.Private, key, 0) or 0)!r}\n")
            out.write(f"glyphs {len(top.charset)}\n")
            encoding = top.Encoding if isinstance(top.Encoding, str) else "custom"
            out.write(f"encoding {encoding}\n")
            if not isinstance(top.Encoding, str):
                for code, glyph in enumerate(top.Encoding):
                    if glyph != ".notdef":
                        out.write(f"code {code} {glyph}\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    extract_corpus_cff()
    build_cid(0)
    build_cid(3)
    write_tables()
    write_dicts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
