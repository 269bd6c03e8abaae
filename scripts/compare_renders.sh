#!/usr/bin/env bash
# compare_renders.sh [DIR|FILE]: draws every page of every PDF in DIR (default tests/data/pdf/render), or of
# the one PDF FILE, with
# kw_pdfdraw and with two oracles at 96 dpi (pdftoppm on the crop box without annotations, mutool draw on a
# copy without /Annots), and compares with `compare -metric AE -fuzz 25%`. A page passes when its difference
# to the nearer oracle is at most max(0.5 % of its pixels, 1.5 x the oracles' difference to each other).
# Pages named in tests/data/pdf/render/expected-differences.txt ("file.pdf[:page] reason") report EXPECTED.
# KW_PDFDRAW names the tool (default build/asan/tests/pdf/tools/kw_pdfdraw). Exit 1 when a page fails,
# 77 when a tool is missing. KW_RENDER_PAGES=N checks about N pages of each longer file, spread over it (the
# first and the last among them), unless KW_FULL_ORACLES is set: ctest's corpus run stays lean, and
# scripts/run_full_oracles.sh draws every page.
# KW_RENDER_ANNOTS=1: both oracles draw the annotations too (the folder's files hold only what the page
# drawing shows of them: values of fields whose appearances the viewer makes).
# Timing mode (KW_RENDER_TIMING=1): each page also reports the milliseconds each of the three tools took to
# draw it (one process each, in turn), and the end the sums and their ratios.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/tests/data/pdf/render}
draw=${KW_PDFDRAW:-$root/build/asan/tests/pdf/tools/kw_pdfdraw}
expected=$root/tests/data/pdf/render/expected-differences.txt
max_pages=${KW_RENDER_PAGES:-0}
annots=${KW_RENDER_ANNOTS:-0}
hide=-hide-annotations
[[ $annots != 0 ]] && hide=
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

timing=${KW_RENDER_TIMING:-0}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
sum_ours=0 sum_mupdf=0 sum_poppler=0
failed=0
files=("$dir"/*.pdf)
[ -f "$dir" ] && files=("$dir")
for f in "${files[@]}"; do
  name=$(basename "$f")
  pages=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  [ -n "$pages" ] || { echo "$name: oracles cannot read it"; continue; }
  if [[ $annots != 0 ]] || ! mutool run "$work/strip.js" "$f" "$work/stripped.pdf" >/dev/null 2>&1; then
    cp "$f" "$work/stripped.pdf"
  fi
  step=1
  ((max_pages > 0 && pages > max_pages)) && step=$(((pages + max_pages - 1) / max_pages))
  for ((p = 1; p <= pages; p++)); do
    (((p - 1) % step == 0 || p == pages)) || continue
    t0=$(now_ms)
    pdftoppm -r 96 -cropbox $hide -png -singlefile -f "$p" -l "$p" "$f" "$work/poppler" 2>/dev/null
    t1=$(now_ms)
    mutool draw -q -r 96 -o "$work/mupdf.png" "$work/stripped.pdf" "$p" 2>/dev/null
    t2=$(now_ms)
    read -r w h < <(size "$work/poppler.png")
    read -r mw mh < <(size "$work/mupdf.png")
    [ "$mw $mh" = "$w $h" ] || convert "$work/mupdf.png" -resize "${w}x${h}!" "$work/mupdf.png"
    t3=$(now_ms)
    if ! "$draw" "$f" "$p" "$w" "$h" "$work/ours.png" 2>"$work/err"; then
      echo "$name:$p FAIL (not drawn: $(cat "$work/err"))"; failed=1; continue
    fi
    t4=$(now_ms)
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
    if [[ $timing != 0 ]]; then
      echo "$name:$p ms ours $((t4 - t3)) mupdf $((t2 - t1)) poppler $((t1 - t0))"
      sum_ours=$((sum_ours + t4 - t3)) sum_mupdf=$((sum_mupdf + t2 - t1)) sum_poppler=$((sum_poppler + t1 - t0))
    fi
  done
done
if [[ $timing != 0 ]]; then
  awk -v o=$sum_ours -v m=$sum_mupdf -v p=$sum_poppler 'BEGIN {
    printf "total ms ours %d mupdf %d poppler %d ratio ours/mupdf %.2f ours/poppler %.2f\n", o, m, p,
      (m > 0 ? o / m : 0), (p > 0 ? o / p : 0) }'
fi
exit $failed
