#!/usr/bin/python3
"""Builds the charstring fixtures of tests/fonts/kwvType1Glyphs_test.cpp.

Each fixture is a font file that FreeType reads as the oracle, plus a text dump of the same charstrings
as the interpreter receives them:

    kind type1|type2
    lenIV <n>                 (type1)
    gsubr <hex>               (type2, one line per global subroutine, in order)
    subr <hex>                (one line per local subroutine / Subrs entry, in order)
    glyph <name> <hex>

Type 1 charstrings and subroutines are decrypted but keep their lenIV leading bytes, as the Type 1 reader
hands them over. Needs python3-fonttools, t1utils and fonts-urw-base35 (scripts/setup.sh installs them).

Run from the repository root:  /usr/bin/python3 scripts/make_charstring_fixtures.py
"""

import os
import re
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.misc import eexec, psLib
from fontTools.misc.psCharStrings import T2CharString
from fontTools.cffLib import SubrsIndex
from fontTools.ttLib import TTFont

OUT = os.path.join("tests", "data", "fonts", "charstrings")
URW_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
URW_T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
# Glyphs with curves, several contours, hint masks and subroutine calls, and a few with hint replacement.
URW_GLYPHS = ["A", "B", "O", "Q", "a", "e", "g", "s", "ampersand", "at", "percent", "eight", "S", "dollar",
              "Aring", "ccedilla"]


def write_dump(path, kind, glyphs, subrs=(), gsubrs=(), len_iv=None):
    with open(path, "w") as out:
        out.write(f"kind {kind}\n")
        if len_iv is not None:
            out.write(f"lenIV {len_iv}\n")
        for data in gsubrs:
            out.write(f"gsubr {data.hex()}\n")
        for data in subrs:
            out.write(f"subr {data.hex()}\n")
        for name, data in glyphs:
            out.write(f"glyph {name} {data.hex()}\n")


def dump_cff(font_path, dump_path, names=None):
    font = TTFont(font_path)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    charstrings = top.CharStrings
    local = getattr(top.Private, "Subrs", None) or []

    def compiled(cs):
        cs.compile()
        return bytes(cs.bytecode)

    glyphs = [(n, compiled(charstrings[n])) for n in (names or charstrings.keys())]
    write_dump(dump_path, "type2", glyphs, [compiled(s) for s in local], [compiled(s) for s in cff.GlobalSubrs])


def urw_cff_subset():
    font = TTFont(URW_OTF)
    options = subset.Options()
    options.desubroutinize = False
    options.glyph_names = True
    options.notdef_outline = True
    options.name_IDs = []
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=URW_GLYPHS)
    subsetter.subset(font)
    path = os.path.join(OUT, "nimbus_sans_subset.otf")
    font.save(path)
    dump_cff(path, os.path.join(OUT, "nimbus_sans_subset.type2.txt"), URW_GLYPHS)


def t2(program):
    return T2CharString(program=program)


# Type 2 programs for the operators the URW fonts do not use. Coordinates stay small and distinct so a
# misplaced operand shows. Local subroutine 0 (biased -107) draws a line and calls global subroutine 1
# (biased -106); global subroutine 0 is a whole contour ending in endchar.
SYNTHETIC_T2 = {
    ".notdef": [500, "endchar"],
    "A": [600, 20, 0, "rmoveto", 280, 700, "rlineto", 280, -700, "rlineto", -60, "hlineto",
          -220, 630, "rlineto", -220, -630, "rlineto", "endchar"],
    "acute": [60, 560, "rmoveto", 80, 0, 100, 140, "rlineto", -60, "hlineto", "endchar"],
    # width, then endchar as an accented character; the accent sits at (170, 150) from the base.
    "Aacute": [600, 170, 150, 65, 194, "endchar"],
    "flexes": [100, 100, "rmoveto",
               30, 10, 40, 20, 30, 0, 30, 0, 40, -20, 30, -10, 50, "flex",
               20, 30, 10, 20, 20, 30, 20, "hflex",
               20, 10, 20, 20, 20, 10, 20, -10, 20, "hflex1",
               10, 20, 20, 30, 10, 10, 10, -10, 20, -30, 15, "flex1",
               -10, 40, 20, 30, 30, 20, 20, 10, 5, 30, -40, "flex1",
               0, -200, "rlineto", "endchar"],
    "curves": [50, 50, "rmoveto", 100, 20, 50, -30, "hlineto", 40, 60, 30, "vlineto",
               15, 30, 40, 20, 50, "vvcurveto",
               10, 40, 20, 30, 10, 50, 60, -20, 30, "hhcurveto",
               30, 40, 50, 60, 20, 30, 40, 50, 10, "vhcurveto",
               -30, -40, -50, -60, -20, -30, -40, -50, -10, "hvcurveto",
               10, 20, 30, 40, 50, 60, 5, 10, 20, 30, 40, 50, 60, 70, "rcurveline",
               10, 20, 30, 40, -10, -20, -30, -40, -50, -60, "rlinecurve", "endchar"],
    # Width on hstemhm (odd count), implicit vstem before the first hintmask (9 hints, 2 mask bytes),
    # a cntrmask, a second hintmask in the middle of the contour.
    "hinted": [550, 0, 50, 600, 50, "hstemhm", 30, 40, 400, 40, "vstemhm", 10, 20, 300, 20, 200, 20, 50, 10, 40, 10,
               "hintmask", b"\xff\x80", "cntrmask", b"\xff\x80",
               30, 0, "rmoveto", 400, 0, "rlineto", "hintmask", b"\x0f\x00", 0, 650, "rlineto",
               -400, 0, "rlineto", "endchar"],
    "subrs": [700, 100, 100, "rmoveto", -107, "callsubr", 200, 0, "rlineto", -107, "callgsubr"],
}
SYNTHETIC_T2_LOCAL = [[100, 300, "rlineto", -106, "callgsubr", "return"]]
SYNTHETIC_T2_GLOBAL = [
    [300, 300, "rmoveto", 50, 0, 0, 50, -50, 0, "rrcurveto", "endchar"],
    [50, -50, 50, "vlineto", "return"],
]


def synthetic_cff():
    names = list(SYNTHETIC_T2)
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({})
    fb.setupCFF("KwCharstrings", {"FullName": "KwCharstrings"}, {n: t2(p) for n, p in SYNTHETIC_T2.items()}, {})
    cff = fb.font["CFF "].cff
    top = cff.topDictIndex[0]
    local = SubrsIndex()
    for program in SYNTHETIC_T2_LOCAL:
        local.append(t2(program))
    top.Private.Subrs = local
    for program in SYNTHETIC_T2_GLOBAL:
        cff.GlobalSubrs.append(t2(program))
    fb.setupHorizontalMetrics({n: (600, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "KwCharstrings", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    path = os.path.join(OUT, "type2_synthetic.otf")
    fb.save(path)
    dump_cff(path, os.path.join(OUT, "type2_synthetic.type2.txt"), names)


# A Type 1 font in t1asm source form. Subrs 0-3 are the standard flex and hint replacement entries;
# 4 replaces hints as some fonts do (through Subrs 3); 5 holds replacement hints; 6 draws.
T1_SUBRS = [
    "3 0 callothersubr pop pop setcurrentpoint return",
    "0 1 callothersubr return",
    "0 2 callothersubr return",
    "return",
    "3 1 3 callothersubr pop callsubr return",
    "0 40 hstem 100 50 vstem return",
    "200 0 rlineto 0 100 rlineto return",
]
T1_GLYPHS = {
    ".notdef": "0 500 hsbw endchar",
    "A": "20 600 hsbw 0 0 rmoveto 280 700 rlineto 280 -700 rlineto -60 0 rlineto -220 630 rlineto "
         "-220 -630 rlineto closepath endchar",
    "acute": "60 300 hsbw 0 560 rmoveto 80 0 rlineto 100 140 rlineto -60 0 rlineto closepath endchar",
    "grave": "40 300 hsbw 100 560 rmoveto 80 0 rlineto -100 140 rlineto -60 0 rlineto closepath endchar",
    # The composite's side bearing equals the base's, as fonts write it.
    "Aacute": "20 600 hsbw 60 170 150 65 194 seac",
    # A composite whose side bearing differs from the base's and whose asb is the accent's.
    "Agrave": "35 600 hsbw 40 210 130 65 193 seac",
    "flexed": "30 600 hsbw 0 0 rmoveto 500 0 rlineto 0 300 rlineto 1 callsubr "
              "-250 0 rmoveto 2 callsubr -80 0 rmoveto 2 callsubr -60 20 rmoveto 2 callsubr "
              "-110 0 rmoveto 2 callsubr -110 0 rmoveto 2 callsubr -60 -20 rmoveto 2 callsubr "
              "-80 0 rmoveto 2 callsubr 50 0 300 0 callsubr closepath endchar",
    "replaced": "50 600 hsbw 0 40 hstem 0 0 rmoveto 4 callsubr 0 50 hstem 300 0 rlineto "
                "5 1 3 callothersubr pop callsubr 0 200 rlineto -300 0 rlineto closepath endchar",
    # Two contours: the second rmoveto starts from the point where closepath left off.
    "twopaths": "10 600 hsbw dotsection 0 0 rmoveto 6 callsubr -200 0 rlineto closepath "
                "300 50 rmoveto 100 0 rlineto 0 50 rlineto closepath dotsection endchar",
    "scaled": "0 600 hsbw 0 0 rmoveto 100 0 rlineto 0 900 3 div rlineto closepath endchar",
}


def t1_source(name, subrs, glyphs):
    lines = ["%!PS-AdobeFont-1.0: " + name + " 001.000",
             "11 dict begin", "/FontInfo 2 dict dup begin", "/FullName (" + name + ") readonly def",
             "end readonly def", "/FontName /" + name + " def", "/PaintType 0 def", "/FontType 1 def",
             "/FontMatrix [0.001 0 0 0.001 0 0] readonly def", "/Encoding StandardEncoding def",
             "/FontBBox {-100 -300 1100 1000} readonly def", "/UniqueID 4999999 def", "currentdict end",
             "currentfile eexec", "dup /Private 8 dict dup begin",
             "/RD {string currentfile exch readstring pop} executeonly def",
             "/ND {noaccess def} executeonly def", "/NP {noaccess put} executeonly def",
             "/BlueValues [] def", "/MinFeature {16 16} def", "/password 5839 def",
             f"/Subrs {len(subrs)} array"]
    for i, body in enumerate(subrs):
        lines.append(f"dup {i} {{ {body} }} NP")
    lines += ["ND", f"2 index /CharStrings {len(glyphs)} dict dup begin"]
    for glyph, body in glyphs.items():
        lines.append(f"/{glyph} {{ {body} }} ND")
    lines += ["end", "end", "readonly put", "noaccess put", "dup /FontName get exch definefont pop",
              "mark currentfile closefile"]
    return "\n".join(lines) + "\n"


def assemble_t1(source, pfb_path):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as tmp:
        tmp.write(source)
    try:
        subprocess.run(["t1asm", "-b", tmp.name, pfb_path], check=True)
    finally:
        os.unlink(tmp.name)


def dump_t1(pfb_path, dump_path, names):
    from fontTools.t1Lib import readPFB
    data = readPFB(pfb_path)
    font = psLib.suckfont(data)
    len_iv = font["Private"].get("lenIV", 4)
    charstrings = font["CharStrings"]
    glyphs = [(n, eexec.decrypt(charstrings[n], 4330)[0]) for n in names]
    subrs = [eexec.decrypt(s, 4330)[0] for s in font["Private"]["Subrs"]]
    write_dump(dump_path, "type1", glyphs, subrs, len_iv=len_iv)


def synthetic_t1():
    path = os.path.join(OUT, "type1_synthetic.pfb")
    assemble_t1(t1_source("KwCharstringsT1", T1_SUBRS, T1_GLYPHS), path)
    dump_t1(path, os.path.join(OUT, "type1_synthetic.type1.txt"), list(T1_GLYPHS))


def urw_t1_subset():
    text = subprocess.run(["t1disasm", URW_T1], check=True, capture_output=True, text=True).stdout
    head, rest = text.split("/CharStrings", 1)
    head_line_start = head.rfind("\n") + 1
    prefix, charstring_line = head[:head_line_start], head[head_line_start:]
    body = rest.split("\n", 1)[1]
    blocks = re.findall(r"^/(\S+) \{\n(.*?)^\t\}ND\n", body, re.S | re.M)
    keep = {name: code for name, code in blocks if name in URW_GLYPHS or name == ".notdef"}
    tail = body[body.rfind("\t}ND\n") + len("\t}ND\n"):]
    out = [prefix, charstring_line + f"/CharStrings {len(keep)} dict dup begin\n"]
    for name, code in keep.items():
        out.append(f"/{name} {{\n{code}\t}}ND\n")
    out.append(tail)
    path = os.path.join(OUT, "nimbus_sans_subset.pfb")
    assemble_t1("".join(out), path)
    dump_t1(path, os.path.join(OUT, "nimbus_sans_subset.type1.txt"), list(keep))


def main():
    os.makedirs(OUT, exist_ok=True)
    urw_cff_subset()
    synthetic_cff()
    synthetic_t1()
    urw_t1_subset()
    return 0


if __name__ == "__main__":
    sys.exit(main())
