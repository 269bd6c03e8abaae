#!/usr/bin/python3
"""Generates the constant tables of source/pdf/model: glyph lists, named encodings and standard-14 metrics.

Sources (Debian packages, installed here on demand; setup does not install them):
  aglfn              glyphlist.txt, zapfdingbats.txt
  ruby-prawn         the 14 Core14 AFM files (1997)
  python3-reportlab  WinAnsiEncoding, MacExpertEncoding; cross-checks of the other encodings
  python3-fonttools  the Mac OS Roman table

Writes kwvPDAdobeGlyphListTables.inc, kwvPDEncodingTables.inc, kwvPDBuiltInFontMapTables.inc and the NOTICE-*.txt
files beside them, and prints where the encodings differ from the reference tables. Fails when a count or a
cross-check does not hold. The Expert encoding is not generated: the model derives it from the CFF tables.
"""

import os
import re
import shutil
import subprocess
import sys

PACKAGES = ["aglfn", "ruby-prawn", "python3-reportlab", "python3-fonttools"]
AGL_DIR = "/usr/share/aglfn"
AFM_DIR = "/usr/share/ruby-prawn/fonts"
REPORTLAB_DIR = "/usr/lib/python3/dist-packages/reportlab/pdfbase"
FONTTOOLS_MACROMAN = "/usr/lib/python3/dist-packages/fontTools/encodings/MacRoman.py"
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source", "pdf", "model")

STANDARD_FONTS = [
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Symbol", "Times-Bold", "Times-BoldItalic", "Times-Italic", "Times-Roman", "ZapfDingbats",
]
# Mac OS Roman characters that the PDF table of MacRomanEncoding leaves out.
MAC_OS_ROMAN_EXTRA = {173: "notequal", 176: "infinity", 178: "lessequal", 179: "greaterequal", 182: "partialdiff",
                      183: "summation", 184: "product", 185: "pi", 186: "integral", 189: "Omega", 195: "radical",
                      197: "approxequal", 198: "Delta", 215: "lozenge"}
# Unicode values that show a Symbol glyph besides the glyph list's own value of its name.
SYMBOL_EXTRA = {0x00A0: 32, 0x00B7: 183, 0x0394: 68, 0x03A9: 87, 0x03BC: 109, 0x20AC: 160, 0x2215: 164}


def fail(message):
    sys.exit("gen_pdf_encodings: " + message)


def check(condition, message):
    if not condition:
        fail(message)


def ensure_packages():
    missing = [p for p in PACKAGES
               if not subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", p],
                                     capture_output=True, text=True).stdout.startswith("ii")]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)


def read_glyph_list(path):
    """name -> first code point, in file order; several code points per name keep the first."""
    entries = {}
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, values = line.split(";")
        check(name not in entries, "duplicate glyph name " + name)
        entries[name] = int(values.split()[0], 16)
    return entries


def read_afm(name):
    afm = {"codes": {}, "widths": {}}
    for line in open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1"):
        fields = line.split()
        if not fields:
            continue
        if fields[0] in ("Ascender", "Descender"):
            afm[fields[0]] = int(fields[1])
        elif fields[0] == "FontBBox":
            afm["FontBBox"] = [int(v) for v in fields[1:5]]
        elif fields[0] == "C":
            m = re.match(r"C (-?\d+) ; WX (\d+) ; N (\S+) ;", line)
            check(m is not None, "unreadable metrics line in %s: %s" % (name, line))
            code, width, glyph = int(m.group(1)), int(m.group(2)), m.group(3)
            check(glyph not in afm["widths"], "duplicate glyph %s in %s" % (glyph, name))
            afm["widths"][glyph] = width
            if code >= 0:
                afm["codes"][code] = glyph
    return afm


def read_python_table(path, variable):
    namespace = {}
    exec(open(path, encoding="latin-1").read(), namespace)
    table = list(namespace[variable])
    check(len(table) == 256, variable + " is not 256 entries")
    return ["" if n is None or n == ".notdef" else n for n in table]


def reportlab_table(kind, variable):
    return read_python_table(os.path.join(REPORTLAB_DIR, "_fontdata_enc_%s.py" % kind), variable)


def encoding_from_codes(codes, dropped):
    table = [""] * 256
    for code, glyph in codes.items():
        if code not in dropped:
            table[code] = glyph
    return table


def count(table):
    return sum(1 for n in table if n)


def differences(table, reference):
    return [(c, reference[c], table[c]) for c in range(256) if table[c] != reference[c]]


def build_encodings(afms):
    enc = {}
    latin_codes = afms["Helvetica"]["codes"]
    for font in STANDARD_FONTS:
        if font not in ("Symbol", "ZapfDingbats"):
            check(afms[font]["codes"] == latin_codes, font + " codes differ from Helvetica's")
    enc["StandardEncoding"] = encoding_from_codes(latin_codes, ())
    enc["SymbolEncoding"] = encoding_from_codes(afms["Symbol"]["codes"], {160, 240})
    enc["ZapfDingbatsEncoding"] = encoding_from_codes(afms["ZapfDingbats"]["codes"], set(range(128, 142)))
    enc["WinAnsiEncoding"] = reportlab_table("winansi", "WinAnsiEncoding")
    enc["MacExpertEncoding"] = reportlab_table("macexpert", "MacExpertEncoding")

    mac = read_python_table(FONTTOOLS_MACROMAN, "MacRoman")
    mac = [""] * 32 + mac[32:]
    check(mac[127] == "DEL" and mac[202] == "nbspace", "unexpected Mac OS Roman names at 127 or 202")
    mac[127], mac[202] = "UL", "space"
    enc["MacRomanEncoding"] = mac

    expected = {"MacRomanEncoding": 224, "MacExpertEncoding": 165, "WinAnsiEncoding": 224,
                "StandardEncoding": 149, "SymbolEncoding": 188, "ZapfDingbatsEncoding": 188}
    for name, n in expected.items():
        check(count(enc[name]) == n, "%s has %d names, not %d" % (name, count(enc[name]), n))

    # Cross-checks against the reference tables; every difference must be one the tables are meant to have.
    reference_mac = reportlab_table("macroman", "MacRomanEncoding")
    allowed_mac = {**MAC_OS_ROMAN_EXTRA, 127: "UL", 240: "apple"}
    diffs = {
        "MacRomanEncoding": (differences(mac, reference_mac),
                             [(c, "", n) for c, n in sorted(allowed_mac.items())]),
        "StandardEncoding": (differences(enc["StandardEncoding"], reportlab_table("standard", "StandardEncoding")), []),
        "SymbolEncoding": (differences(enc["SymbolEncoding"], reportlab_table("symbol", "SymbolEncoding")),
                           [(160, "Euro", "")]),
        "ZapfDingbatsEncoding": (differences(enc["ZapfDingbatsEncoding"],
                                             reportlab_table("zapfdingbats", "ZapfDingbatsEncoding")),
                                 [(c, n, "") for c, n in sorted(afms["ZapfDingbats"]["codes"].items())
                                  if 128 <= c <= 141]),
    }
    for name, (found, allowed) in diffs.items():
        check(found == allowed, "%s differs from its reference: %s" % (name, found))
        for code, theirs, ours in found:
            print("%s %d: reference %r, table %r" % (name, code, theirs or "-", ours or "-"))
    return enc


def build_metrics(afms):
    fonts = []
    for font in STANDARD_FONTS:
        afm = afms[font]
        widths = dict(afm["widths"])
        table = font.replace("-", "")
        if font == "Courier-Bold":
            check(widths == afms["Courier"]["widths"], "Courier-Bold widths differ from Courier's")
            table = "Courier"
        if font == "Helvetica-Bold":
            check("dbldaggerumlaut" not in widths, "Helvetica-Bold already has dbldaggerumlaut")
            widths["dbldaggerumlaut"] = 556
        box = afm["FontBBox"]
        ascent = afm.get("Ascender", box[3])
        descent = afm.get("Descender", box[1])
        encoding = {"Symbol": "SymbolEncoding", "ZapfDingbats": "ZapfDingbatsEncoding"}.get(font, "StandardEncoding")
        encoding_name = "StandardEncoding" if encoding == "StandardEncoding" else "CustomEncoding"
        fonts.append({"name": font, "ascent": ascent, "descent": descent, "box": box, "encoding": encoding,
                      "encoding_name": encoding_name, "table": table, "widths": widths})
    expected = {"Symbol": 190, "ZapfDingbats": 202, "Helvetica-Bold": 316}
    for f in fonts:
        n = expected.get(f["name"], 315)
        check(len(f["widths"]) == n, "%s has %d widths, not %d" % (f["name"], len(f["widths"]), n))
    return fonts


def symbol_reverse(symbol, agl):
    reverse = {}
    for code, glyph in enumerate(symbol):
        if not glyph:
            continue
        check(glyph in agl, "Symbol glyph %s is not in the glyph list" % glyph)
        value = agl[glyph]
        check(value not in reverse, "two Symbol codes show U+%04X" % value)
        reverse[value] = code
    for value, code in SYMBOL_EXTRA.items():
        check(reverse.get(value, code) == code, "U+%04X already shows code %d" % (value, reverse.get(value, -1)))
        reverse[value] = code
    return sorted(reverse.items())


HEADER = "// Generated by scripts/gen_pdf_encodings.py from %s; do not edit. Licence and changes: %s.\n\n"


def c_string(s):
    return '"' + s + '"'


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write(text)


def write_glyph_lists(agl, zapf, reverse):
    lines = [HEADER % ("the aglfn package's glyphlist.txt and zapfdingbats.txt (first code point of each name)",
                       "NOTICE-glyph-lists.txt")]
    for var, entries in (("kAdobeGlyphListTable", agl), ("kZapfDingbatsGlyphListTable", zapf)):
        lines.append("inline constexpr TGlyphList %s[] = {\n" % var)
        for name in sorted(entries):
            lines.append("    {%s, 0x%04X},\n" % (c_string(name), entries[name]))
        lines.append("};\n\n")
    lines.append("// Unicode value -> code of the Symbol font, sorted by value.\n")
    lines.append("inline constexpr TSymbolCode kUnicodeToSymbolTable[] = {\n")
    for i in range(0, len(reverse), 6):
        lines.append("   " + "".join(" {0x%04X, %d}," % pair for pair in reverse[i:i + 6]) + "\n")
    lines.append("};\n")
    write(os.path.join(OUT_DIR, "kwvPDAdobeGlyphListTables.inc"), "".join(lines))


def write_encodings(enc):
    lines = [HEADER % ("the Core14 AFM codes (Standard, Symbol, ZapfDingbats), reportlab (WinAnsi, MacExpert) "
                       "and fontTools (Mac OS Roman)", "NOTICE-encodings.txt")]
    for name in ("MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding", "StandardEncoding", "SymbolEncoding",
                 "ZapfDingbatsEncoding"):
        lines.append("inline constexpr TEncodingNames k%sNames = {\n" % name)
        for row in range(0, 256, 8):
            lines.append("    /* %3d */ %s,\n" % (row, ", ".join(c_string(n) for n in enc[name][row:row + 8])))
        lines.append("};\n\n")
    write(os.path.join(OUT_DIR, "kwvPDEncodingTables.inc"), "".join(lines).rstrip("\n") + "\n")


def write_metrics(fonts):
    lines = [HEADER % ("the 14 Core14 AFM files (1997) of the ruby-prawn package", "NOTICE-core14-metrics.txt")]
    written = set()
    for f in fonts:
        if f["table"] in written:
            continue
        written.add(f["table"])
        lines.append("inline constexpr TkwBuiltInFontWidths k%sWidths[] = {\n" % f["table"])
        items = sorted(f["widths"].items())
        for i in range(0, len(items), 6):
            lines.append("   " + "".join(" {%s, %d}," % (c_string(n), w) for n, w in items[i:i + 6]) + "\n")
        lines.append("};\n\n")
    lines.append("inline constexpr TBuiltInFontRecord kBuiltInFontTable[] = {\n")
    for f in fonts:
        box = f["box"]
        lines.append('    {"%s", %d, %d, {%d, %d, %d, %d}, TEncodingKind::%s, "%s", k%sWidths},\n'
                     % (f["name"], f["ascent"], f["descent"], box[0], box[1], box[2], box[3],
                        f["encoding"][:-len("Encoding")], f["encoding_name"], f["table"]))
    lines.append("};\n")
    write(os.path.join(OUT_DIR, "kwvPDBuiltInFontMapTables.inc"), "".join(lines))


def copyright_paragraph(path, license_name):
    """The indented text of 'License: name' in a Debian copyright file."""
    text = open(path, encoding="utf-8").read()
    m = re.search(r"^License:\s*%s\s*\n((?: .*\n)+)" % re.escape(license_name), text, re.M | re.I)
    check(m is not None, "no %s licence text in %s" % (license_name, path))
    return "".join(l[1:] if l.strip() != "." else "\n" for l in m.group(1).splitlines(keepends=True))


def afm_notice_line():
    for line in open(os.path.join(AFM_DIR, "Helvetica.afm"), encoding="latin-1"):
        if line.startswith("Comment Copyright"):
            return line[len("Comment "):].strip()
    fail("no copyright line in Helvetica.afm")


def write_notices():
    agl_notice = []
    for line in open(os.path.join(AGL_DIR, "glyphlist.txt"), encoding="ascii"):
        if not line.startswith("#"):
            break
        agl_notice.append(line[2:] if line.startswith("# ") else line[1:])
    write(os.path.join(OUT_DIR, "NOTICE-glyph-lists.txt"),
          "kwvPDAdobeGlyphListTables.inc is derived from glyphlist.txt and zapfdingbats.txt of the Adobe Glyph\n"
          "List (Debian package aglfn): each name keeps its first code point, and the entries are sorted.\n"
          "The notice of those files follows.\n\n" + "".join(agl_notice))

    write(os.path.join(OUT_DIR, "NOTICE-core14-metrics.txt"),
          "kwvPDBuiltInFontMapTables.inc, and the StandardEncoding, Symbol and ZapfDingbats tables of\n"
          "kwvPDEncodingTables.inc, are derived from the 14 Core14 AFM files (Debian package ruby-prawn):\n"
          + afm_notice_line() + "\n\n"
          "Modifications: only the widths, codes, bounding boxes, ascenders and descenders are kept, sorted by\n"
          "glyph name; Symbol and ZapfDingbats take their bounding box top and bottom as ascent and descent;\n"
          "the Helvetica-Bold table adds dbldaggerumlaut with width 556; the Symbol encoding omits codes 160 and\n"
          "240, the ZapfDingbats encoding codes 128 to 141.\n\n"
          "The licence paragraph that accompanies the AFM files follows, unmodified.\n\n"
          + copyright_paragraph("/usr/share/doc/ruby-prawn/copyright", "Adobe-fonts"))

    reportlab = open("/usr/share/doc/python3-reportlab/copyright", encoding="utf-8").read()
    m = re.search(r"#{20,}\n(.*?)#{20,}", reportlab, re.S)
    check(m is not None, "no licence block in the reportlab copyright file")
    reportlab_text = "".join(re.sub(r"^#\s?", "", l).replace("\t", "  ") + "\n"
                             for l in m.group(1).splitlines())
    write(os.path.join(OUT_DIR, "NOTICE-encodings.txt"),
          "kwvPDEncodingTables.inc is derived from: the WinAnsiEncoding and MacExpertEncoding tables of ReportLab\n"
          "(Debian package python3-reportlab); the Mac OS Roman table of fontTools (Debian package\n"
          "python3-fonttools), with UL at 127 and space at 202; and the Core14 AFM files (see\n"
          "NOTICE-core14-metrics.txt).\n\n"
          "ReportLab:\n" + reportlab_text + "\n"
          "fontTools: Copyright 1996- Just van Rossum <just@letterror.com> and contributors.\n\n"
          + copyright_paragraph("/usr/share/doc/python3-fonttools/copyright", "Expat"))


def main():
    ensure_packages()
    agl = read_glyph_list(os.path.join(AGL_DIR, "glyphlist.txt"))
    zapf = read_glyph_list(os.path.join(AGL_DIR, "zapfdingbats.txt"))
    check(len(agl) == 4281, "glyphlist.txt has %d names" % len(agl))
    check(len(zapf) == 201, "zapfdingbats.txt has %d names" % len(zapf))
    afms = {font: read_afm(font) for font in STANDARD_FONTS}
    enc = build_encodings(afms)
    fonts = build_metrics(afms)
    reverse = symbol_reverse(enc["SymbolEncoding"], agl)
    write_glyph_lists(agl, zapf, reverse)
    write_encodings(enc)
    write_metrics(fonts)
    write_notices()


if __name__ == "__main__":
    main()
