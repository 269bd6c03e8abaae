#!/usr/bin/env bash
# compare_renders.sh [DIR]: draws every page of every PDF in DIR (default tests/data/pdf/render) with
# kw_pdfdraw and with two oracles at 96 dpi (pdftoppm on the crop box without annotations, mutool draw on a
# copy without /Annots), and compares with `compare -metric AE -fuzz 25%`. A page passes when its difference
# to the nearer oracle is at most max(0.5 % of its pixels, 1.5 x the oracles' difference to each other).
# Pages named in tests/data/pdf/render/expected-differences.txt ("file.pdf[:page] reason") report EXPECTED.
# KW_PDFDRAW names the tool (default build/asan/tests/pdf/tools/kw_pdfdraw). Exit 1 when a page fails,
# 77 when a tool is missing. KW_RENDER_PAGES=N checks about N pages of each longer file, spread over it (the
# first and the last among them), unless KW_FULL_ORACLES is set: ctest's corpus run stays lean, and
# scripts/run_full_oracles.sh draws every page.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/tests/data/pdf/render}
draw=${KW_PDFDRAW:-$root/build/asan/tests/pdf/tools/kw_pdfdraw}
expected=$root/tests/data/pdf/render/expected-differences.txt
max_pages=${KW_RENDER_PAGES:-0}
[[ -n ${KW_FULL_ORACLES:-} && ${KW_FULL_ORACLES} != 0 ]] && max_pages=0
for tool in pdftoppm pdfinfo mutool compare identify "$draw"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/strip.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); i++) doc.findPage(i).delete("Annots");
doc.save(scriptArgs[1]);
JS

size() { identify -format '%w %h' "$1"; }
# Differing pixels of two PNGs of one size.
ae() { compare -metric AE -fuzz 25% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }
is_expected() { [ -f "$expected" ] && grep -qE "^($1|$1:$2)( |$)" "$expected"; }

failed=0
for f in "$dir"/*.pdf; do
  name=$(basename "$f")
  pages=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  [ -n "$pages" ] || { echo "$name: oracles cannot read it"; continue; }
  mutool run "$work/strip.js" "$f" "$work/stripped.pdf" >/dev/null 2>&1 || cp "$f" "$work/stripped.pdf"
  step=1
  ((max_pages > 0 && pages > max_pages)) && step=$(((pages + max_pages - 1) / max_pages))
  for ((p = 1; p <= pages; p++)); do
    (((p - 1) % step == 0 || p == pages)) || continue
    pdftoppm -r 96 -cropbox -hide-annotations -png -singlefile -f "$p" -l "$p" "$f" "$work/poppler" 2>/dev/null
    mutool draw -q -r 96 -o "$work/mupdf.png" "$work/stripped.pdf" "$p" 2>/dev/null
    read -r w h < <(size "$work/poppler.png")
    read -r mw mh < <(size "$work/mupdf.png")
    [ "$mw $mh" = "$w $h" ] || convert "$work/mupdf.png" -resize "${w}x${h}!" "$work/mupdf.png"
    if ! "$draw" "$f" "$p" "$w" "$h" "$work/ours.png" 2>"$work/err"; then
      echo "$name:$p FAIL (not drawn: $(cat "$work/err"))"; failed=1; continue
    fi
    dp=$(ae "$work/ours.png" "$work/poppler.png")
    dm=$(ae "$work/ours.png" "$work/mupdf.png")
    doo=$(ae "$work/poppler.png" "$work/mupdf.png")
    near=$((dp < dm ? dp : dm))
    limit=$(awk -v n=$((w * h)) -v o="$doo" 'BEGIN { a = n * 0.005; b = o * 1.5; printf "%d", (a > b ? a : b) }')
    verdict=PASS
    if [ "$near" -gt "$limit" ]; then
      if is_expected "$name" "$p"; then verdict=EXPECTED; else verdict=FAIL; failed=1; fi
    fi
    echo "$name:$p $verdict ours-poppler $dp ours-mupdf $dm poppler-mupdf $doo limit $limit (${w}x${h})"
  done
done
exit $failed
