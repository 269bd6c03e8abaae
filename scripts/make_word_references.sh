#!/usr/bin/env bash
# Regenerates committed reference files of the word-processing readers: make_word_references.sh [sprm|text]
# (both without an argument).
#   sprm: the Word 97-2003 files of tests/data/readers/sprm: small DOCX documents written with python-docx,
#         converted to DOC by LibreOffice. Both are committed; the tests read the DOC files and compare what
#         the property modifiers give with the values written into the DOCX sources.
#   text: tests/data/word/refs/NAME.txt, the plain text of corpus DOCX documents, which the body-reader
#         tests compare word by word with what the reader gives.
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
