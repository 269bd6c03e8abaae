#!/usr/bin/env bash
# Regenerates committed reference files of the word-processing readers:
# make_word_references.sh [sprm|text|fixtures|rtftables|corpus] (sprm and text without an argument).
#   sprm: the Word 97-2003 files of tests/data/readers/sprm: small DOCX documents written with python-docx,
#         converted to DOC by LibreOffice. Both are committed; the tests read the DOC files and compare what
#         the property modifiers give with the values written into the DOCX sources.
#   text: tests/data/word/refs/NAME.txt, the plain text of corpus DOCX documents, which the body-reader
#         tests compare word by word with what the reader gives.
#   fixtures: tests/data/word/highlight_red_blue.docx (72-point text highlighted red, then blue; the
#         screenshot check opens it) and tests/data/word/hundred_pages.docx (a 100-page document for the
#         word benchmark), written with python-docx.
#   rtftables: tests/data/word/rtf_table_*.rtf, tables written with python-docx and saved as RTF by the
#         office suite; corpus then adds their references as fixtures.
#   corpus: tests/data/word/refs/corpus/, the references of the WordCorpus test for every corpus DOCX, DOTX,
#         DOC and RTF file and every tests/data/word DOCX and rtf_*.rtf fixture (scripts/
#         make_rtf_section_fixtures.py also writes the latter with their references alone), all converted to
#         PDF in one office-suite run:
#         KIND/NAME.ref holds "pages N", "time_ms T" (the run's time divided by the number of files) and each
#         page's text after a line "--- page I" (pdftotext); KIND/NAME.second.txt the text of a second reader
#         (pandoc for DOCX, antiword for DOC, unrtf --text for RTF); fonts.txt what fc-match answers for the
#         faces documents ask for most, so a reference machine without metric-compatible faces is noticed. A
#         file the suite cannot convert gets "pages 0" and no text.
#   rtfwriter: tests/data/rtf/written/NAME.rtf, the RTF writer's reference documents as the fixture tool
#         (kw_rtf_writer_fixtures, built in ${KW_BUILD_DIR:-build/asan}) writes them, and tests/data/rtf/refs/
#         what other readers make of them: NAME.pandoc.txt (-t plain), NAME.pandoc.json, NAME.soffice.txt
#         (the office suite's UTF-8 text) and NAME.soffice.pdfinfo (pdfinfo of its PDF: pages and sizes);
#         versions.txt names the readers. kw_rtf_writer_tests compares them with the text written.
#         Also NAME.soffice.html (the office suite's HTML: run formats, line spacing) and
#         NAME.pandoc.digest.txt, pandoc's blocks one a line: "P text", "T RxC", "R cell | cell".
#         NAME.soffice.layout.txt: pdftotext -layout of the office suite's PDF (pages, columns side by side).
#         NAME.soffice.pdfimages: pdfimages -list of that PDF, for documents with pictures (sizes shown).
# LibreOffice and pandoc are large and never installed by setup: this script installs them on demand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

if [ "$what" = all ] || [ "$what" = text ]; then
  corpus=${KW_CORPUS_DIR:-/work/shared/corpus}
  refs="$root/tests/data/word/refs"
  mkdir -p "$refs"
  command -v pandoc >/dev/null || $sudo apt-get install -y --no-install-recommends pandoc
  for name in FieldCodes FldSimple Styles heading123 WithTabs DiffFirstPageHeadFoot ThreeColHeadFoot; do
    pandoc -f docx -t plain --wrap=none "$corpus/docx/$name.docx" -o "$refs/$name.txt"
  done
fi
if [ "$what" = fixtures ]; then
  command -v soffice >/dev/null && /usr/bin/python3 -c "import docx" 2>/dev/null ||
    $sudo apt-get install -y --no-install-recommends python3-docx
  /usr/bin/python3 - "$root/tests/data/word" <<'PY'
import datetime
import sys
from docx import Document
from docx.enum.text import WD_COLOR_INDEX
from docx.shared import Pt

out = sys.argv[1]
doc = Document()
p = doc.add_paragraph()
for text, colour in (("RED", WD_COLOR_INDEX.RED), (" BLUE", WD_COLOR_INDEX.BLUE)):
    run = p.add_run(text)
    run.font.size = Pt(72)
    run.font.highlight_color = colour
doc.core_properties.created = doc.core_properties.modified = datetime.datetime(2024, 1, 1)
doc.save(f"{out}/highlight_red_blue.docx")

words = "layout page column section header footer border text paragraph measure".split()
doc = Document()
doc.sections[0].header.paragraphs[0].text = "Hundred pages"
for i in range(765):
    doc.add_paragraph(f"Paragraph {i + 1}: " + " ".join(words[(i + w) % len(words)] for w in range(60)))
doc.save(f"{out}/hundred_pages.docx")
PY
  exit 0
fi

if [ "$what" = corpus ]; then
  corpus=${KW_CORPUS_DIR:-/work/shared/corpus}
  refs="$root/tests/data/word/refs/corpus"
  command -v soffice >/dev/null || $sudo apt-get install -y --no-install-recommends libreoffice-writer-nogui
  command -v pandoc >/dev/null || $sudo apt-get install -y --no-install-recommends pandoc
  command -v antiword >/dev/null && command -v unrtf >/dev/null || "$root/scripts/setup.sh"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/in" "$tmp/out" "$tmp/home"
  # KIND__NAME in one folder: names repeat across kinds (the same document as DOCX and DOC).
  for f in "$corpus"/docx/*.docx "$corpus"/docx/*.dotx "$corpus"/doc/*.doc "$corpus"/rtf/*.rtf \
           "$root"/tests/data/word/*.docx "$root"/tests/data/word/rtf_*.rtf; do
    [ -e "$f" ] || continue
    case "$f" in "$root"/*) kind=fixtures ;; *) kind=$(basename "$(dirname "$f")") ;; esac
    cp "$f" "$tmp/in/${kind}__$(basename "$f")"
  done
  count=$(ls "$tmp/in" | wc -l)
  start=$(date +%s%N)
  HOME="$tmp/home" soffice --headless --norestore --convert-to pdf --outdir "$tmp/out" "$tmp"/in/* >/dev/null 2>&1 || true
  per_file=$(( ($(date +%s%N) - start) / 1000000 / count ))
  rm -rf "$refs"
  for f in "$tmp"/in/*; do
    key=$(basename "$f")
    kind=${key%%__*}
    name=${key#*__}
    mkdir -p "$refs/$kind"
    pdf="$tmp/out/${key%.*}.pdf"
    pages=0
    [ -s "$pdf" ] && pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    {
      echo "pages ${pages:-0}"
      echo "time_ms $per_file"
      for ((i = 1; i <= ${pages:-0}; i++)); do
        echo "--- page $i"
        pdftotext -enc UTF-8 -f "$i" -l "$i" "$pdf" - 2>/dev/null | tr -d '\f'
      done
    } > "$refs/$kind/$name.ref"
    # The pictures of each page ("PAGE:COUNT"; pages without any left out), for the drawing checks.
    [ -s "$pdf" ] && echo "$kind/$name$(pdfimages -list "$pdf" 2>/dev/null | awk 'NR > 2 && $3 == "image" {
        if ($1 != last && last != "") printf " %s:%d", last, n
        if ($1 != last) n = 0
        n++; last = $1 } END { if (last != "") printf " %s:%d", last, n }')" >> "$refs/images.txt"
    case "$name" in
      *.docx|*.dotx) pandoc -f docx -t plain --wrap=none "$f" -o "$refs/$kind/$name.second.txt" 2>/dev/null || true ;;
      *.doc) antiword -w 0 "$f" > "$refs/$kind/$name.second.txt" 2>/dev/null || true ;;
      # unrtf writes the pictures it meets into the working folder.
      *.rtf) (cd "$tmp" && unrtf --text "$f" 2>/dev/null) | sed '/^###/d' > "$refs/$kind/$name.second.txt" || true ;;
    esac
    [ -s "$refs/$kind/$name.second.txt" ] || rm -f "$refs/$kind/$name.second.txt"
  done
  for face in Calibri Cambria "Times New Roman" Arial; do
    echo "$face: $(fc-match "$face")"
  done > "$refs/fonts.txt"
  echo "soffice: $(soffice --version 2>/dev/null | head -1)" >> "$refs/fonts.txt"
  exit 0
fi

if [ "$what" = rtftables ]; then
  # tests/data/word/rtf_table_*.rtf: tables written with python-docx (merged and shaded cells, a nested
  # table, a table over several pages) and saved as RTF by the office suite, so that rows come as its
  # writer gives them.
  command -v soffice >/dev/null || $sudo apt-get install -y --no-install-recommends libreoffice-writer-nogui
  /usr/bin/python3 -c "import docx" 2>/dev/null || $sudo apt-get install -y --no-install-recommends python3-docx
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/home"
  /usr/bin/python3 - "$tmp" <<'PY'
import sys
from docx import Document
from docx.enum.table import WD_CELL_VERTICAL_ALIGNMENT
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Twips

out = sys.argv[1]


def fill(table, label):
    table.style = table.part.document.styles["Table Grid"]
    for r, row in enumerate(table.rows):
        for c, cell in enumerate(row.cells):
            cell.text = label.format(r=r, c=c)


def shade(cell, colour):
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:color"), "auto")
    shd.set(qn("w:fill"), colour)
    cell._tc.get_or_add_tcPr().append(shd)


# Merged cells across and down, a shaded cell, a centred cell and fixed widths.
doc = Document()
doc.add_paragraph("Before the table")
table = doc.add_table(rows=4, cols=3)
fill(table, "r{r}c{c}")
for row in table.rows:
    for c, cell in enumerate(row.cells):
        cell.width = Twips(2000 + 500 * c)
table.cell(0, 0).merge(table.cell(0, 1)).text = "wide heading"
table.cell(1, 2).merge(table.cell(3, 2)).text = "tall cell"
shade(table.cell(1, 0), "FFFF00")
table.cell(2, 1).vertical_alignment = WD_CELL_VERTICAL_ALIGNMENT.CENTER
doc.add_paragraph("After the table")
doc.save(f"{out}/rtf_table_merges.docx")

# A table nested in the second cell of an outer row, between paragraphs of that cell.
doc = Document()
doc.add_paragraph("Outer table follows")
fill(doc.add_table(rows=2, cols=2), "outer {r}{c}")
host = doc.tables[0].cell(0, 1)
fill(host.add_table(rows=2, cols=2), "inner {r}{c}")
host.add_paragraph("after inner")
doc.add_paragraph("Closing paragraph")
doc.save(f"{out}/rtf_table_nested.docx")

# Ninety rows: the table runs over several pages.
doc = Document()
fill(doc.add_table(rows=90, cols=3), "row {r} column {c}")
doc.add_paragraph("End of the long table")
doc.save(f"{out}/rtf_table_long.docx")
PY
  HOME="$tmp/home" soffice --headless --norestore --convert-to rtf --outdir "$root/tests/data/word" \
    "$tmp"/rtf_table_*.docx >/dev/null 2>&1
  exit 0
fi

if [ "$what" = rtfwriter ]; then
  build=${KW_BUILD_DIR:-$root/build/asan}
  written="$root/tests/data/rtf/written"
  refs="$root/tests/data/rtf/refs"
  command -v soffice >/dev/null || $sudo apt-get install -y --no-install-recommends libreoffice-writer-nogui
  command -v pandoc >/dev/null || $sudo apt-get install -y --no-install-recommends pandoc
  cmake --build "$build" -j 3 --target kw_rtf_writer_fixtures >/dev/null
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/home" "$tmp/out"
  rm -rf "$written" "$refs"
  mkdir -p "$written" "$refs"
  "$(find "$build" -name kw_rtf_writer_fixtures -type f -perm -u+x | head -1)" "$written"
  HOME="$tmp/home" soffice --headless --norestore --convert-to "txt:Text (encoded):UTF8" --outdir "$tmp/out" \
    "$written"/*.rtf >/dev/null 2>&1
  HOME="$tmp/home" soffice --headless --norestore --convert-to pdf --outdir "$tmp/out" "$written"/*.rtf \
    >/dev/null 2>&1
  HOME="$tmp/home" soffice --headless --norestore --convert-to "html:HTML (StarWriter)" --outdir "$tmp/out" \
    "$written"/*.rtf >/dev/null 2>&1
  for f in "$written"/*.rtf; do
    name=$(basename "$f" .rtf)
    pandoc -f rtf -t plain --wrap=none "$f" -o "$refs/$name.pandoc.txt"
    pandoc -f rtf -t json "$f" -o "$refs/$name.pandoc.json"
    /usr/bin/python3 - "$refs/$name.pandoc.json" > "$refs/$name.pandoc.digest.txt" <<'PY'
import json
import re
import sys

CONTAINERS = ("Emph", "Underline", "Strong", "Strikeout", "Superscript", "Subscript", "SmallCaps")


def inlines(items):
    out = []
    for item in items:
        kind, content = item["t"], item.get("c")
        if kind == "Str":
            out.append(content)
        elif kind in ("Space", "SoftBreak", "LineBreak"):
            out.append(" ")
        elif kind in CONTAINERS:
            out.append(inlines(content))
        elif kind in ("Span", "Quoted", "Link", "Image"):
            out.append(inlines(content[1]))
    return "".join(out)


def norm(text):
    return re.sub(r"[ \t\r\n\f]+", " ", text).strip(" ")


def blocks(items):
    lines = []
    for block in items:
        kind, content = block["t"], block.get("c")
        if kind in ("Para", "Plain"):
            lines.append("P " + norm(inlines(content)))
        elif kind == "Table":
            head, bodies, foot = content[3], content[4], content[5]
            rows = list(head[1])
            for body in bodies:
                rows += body[2] + body[3]
            rows += foot[1]
            lines.append("T %dx%d" % (len(rows), len(content[2])))
            for row in rows:
                cells = [" / ".join(line[2:] for line in blocks(cell[4])) for cell in row[1]]
                lines.append("R " + " | ".join(cells))
        elif kind == "Div":
            lines += blocks(content[1])
        else:
            lines.append("B " + kind)
    return lines


with open(sys.argv[1], encoding="utf-8") as f:
    print("\n".join(blocks(json.load(f)["blocks"])))
PY
    cp "$tmp/out/$name.html" "$refs/$name.soffice.html"
    cp "$tmp/out/$name.txt" "$refs/$name.soffice.txt"
    pages=$(pdfinfo "$tmp/out/$name.pdf" | awk '/^Pages:/ {print $2}')
    pdfinfo -f 1 -l "$pages" "$tmp/out/$name.pdf" | grep -E '^(Pages|Page +[0-9]+ size):' > "$refs/$name.soffice.pdfinfo"
    pdftotext -layout "$tmp/out/$name.pdf" "$refs/$name.soffice.layout.txt"
    if [ "$(pdfimages -list "$tmp/out/$name.pdf" | wc -l)" -gt 2 ]; then
      pdfimages -list "$tmp/out/$name.pdf" > "$refs/$name.soffice.pdfimages"
    fi
  done
  {
    echo "pandoc: $(pandoc --version | head -1)"
    echo "soffice: $(soffice --version 2>/dev/null | head -1)"
  } > "$refs/versions.txt"
  exit 0
fi

[ "$what" = all ] || [ "$what" = sprm ] || exit 0

out="$root/tests/data/readers/sprm"
mkdir -p "$out"

if ! command -v soffice >/dev/null || ! /usr/bin/python3 -c "import docx" 2>/dev/null; then
  $sudo apt-get install -y --no-install-recommends libreoffice-writer-nogui python3-docx
fi

/usr/bin/python3 - "$out" <<'PY'
import sys
from docx import Document
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_LINE_SPACING
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, Twips

out = sys.argv[1]

# Runs that switch off the bold, italic and underline of their paragraph style.
doc = Document()
style = doc.styles.add_style("Strong Para", WD_STYLE_TYPE.PARAGRAPH)
style.font.bold = True
style.font.italic = True
style.font.underline = True
p = doc.add_paragraph(style="Strong Para")
p.add_run("styled ")
run = p.add_run("plain")
run.bold = False
run.italic = False
run.underline = False
doc.save(f"{out}/toggles.docx")

# Exact 12-point and at-least 18-point line spacing, and double spacing.
doc = Document()
p = doc.add_paragraph("exact")
p.paragraph_format.line_spacing_rule = WD_LINE_SPACING.EXACTLY
p.paragraph_format.line_spacing = Pt(12)
p = doc.add_paragraph("at least")
p.paragraph_format.line_spacing_rule = WD_LINE_SPACING.AT_LEAST
p.paragraph_format.line_spacing = Pt(18)
p = doc.add_paragraph("double")
p.paragraph_format.line_spacing_rule = WD_LINE_SPACING.DOUBLE
doc.save(f"{out}/spacing.docx")

# Paragraph borders of half a point (top) and three points (bottom).
doc = Document()
p = doc.add_paragraph("bordered")
pbdr = OxmlElement("w:pBdr")
for side, size in (("top", "4"), ("bottom", "24")):
    e = OxmlElement(f"w:{side}")
    e.set(qn("w:val"), "single")
    e.set(qn("w:sz"), size)
    e.set(qn("w:space"), "1")
    e.set(qn("w:color"), "FF0000")
    pbdr.append(e)
p._p.get_or_add_pPr().append(pbdr)
doc.save(f"{out}/borders.docx")

# A table of 13 columns, each 600 twips wide (grid and cells), with half-point borders.
doc = Document()
table = doc.add_table(rows=2, cols=13)
table.style = doc.styles["Table Grid"]
table.autofit = False
for col in table._tbl.tblGrid.findall(qn("w:gridCol")):
    col.set(qn("w:w"), "600")
for row in table.rows:
    for cell in row.cells:
        cell.width = Twips(600)
        cell.text = "x"
doc.add_paragraph("after")
doc.save(f"{out}/table13.docx")

# A table half the text width wide.
doc = Document()
table = doc.add_table(rows=1, cols=2)
tblpr = table._tbl.tblPr
for e in tblpr.findall(qn("w:tblW")):
    tblpr.remove(e)
tblw = OxmlElement("w:tblW")
tblw.set(qn("w:w"), "2500")
tblw.set(qn("w:type"), "pct")
tblpr.append(tblw)
table.cell(0, 0).text = "half"
doc.add_paragraph("after")
doc.save(f"{out}/percent.docx")
PY

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$out"
for f in *.docx; do
  HOME="$tmp" soffice --headless --norestore --convert-to doc:"MS Word 97" --outdir "$out" "$f" >/dev/null 2>&1
done
