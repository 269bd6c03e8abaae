#!/usr/bin/env bash
# image_page_timing.sh [DPI]: draws two generated image-heavy pages (five 2400 x 1600 soft-masked RGB images on a
# letter page; a 2480 x 3508 scan filling an A4 page) with kw_pdfdraw and with mutool draw, three runs each, and
# prints the median CPU time (user + system) and peak memory of each tool and their ratios.
# KW_PDFDRAW names our tool (default build/rel/tests/pdf/tools/kw_pdfdraw: time a Release build). Needs
# python3-reportlab (fixtures.list; it brings PIL), mutool and GNU time; exit 77 when one is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dpi=${1:-72}
draw=${KW_PDFDRAW:-$root/build/rel/tests/pdf/tools/kw_pdfdraw}
python=${PYTHON:-/usr/bin/python3}
for tool in mutool pdfinfo /usr/bin/time "$draw" "$python"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" - "$work" <<'PY' || { echo "missing reportlab or PIL"; exit 77; }
import random, sys
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
from PIL import Image, ImageDraw
work = sys.argv[1]
random.seed(1)
c = canvas.Canvas(work + "/soft_masked.pdf", pagesize=(612, 792))
for k in range(5):
    im = Image.new("RGBA", (2400, 1600))
    d = ImageDraw.Draw(im)
    for i in range(300):
        x, y = random.randrange(2400), random.randrange(1600)
        d.ellipse([x, y, x + random.randrange(50, 400), y + random.randrange(50, 400)],
                  fill=(random.randrange(256), random.randrange(256), random.randrange(256), random.randrange(60, 256)))
    c.drawImage(ImageReader(im), 36 + (k % 2) * 280, 36 + (k // 2) * 240, width=260, height=173, mask="auto")
c.showPage()
c.save()
c = canvas.Canvas(work + "/scan.pdf", pagesize=(612, 792))
im = Image.new("1", (2480, 3508), 1)
d = ImageDraw.Draw(im)
for i in range(4000):
    x, y = random.randrange(2480), random.randrange(3508)
    d.rectangle([x, y, x + random.randrange(5, 40), y + random.randrange(5, 30)], fill=0)
c.drawImage(ImageReader(im), 0, 0, width=612, height=792)
c.showPage()
c.save()
PY
# Median of three runs: "milliseconds kilobytes".
measure() {
  for i in 1 2 3; do
    /usr/bin/time -f '%U %S %M' "$@" >/dev/null 2>"$work/time" || true
    tail -1 "$work/time" | awk '{ printf "%d %d\n", ($1 + $2) * 1000, $3 }'
  done | sort -n | sed -n 2p
}
sum_ours=0 sum_mutool=0 mem_ours=0 mem_mutool=0
for f in "$work"/soft_masked.pdf "$work"/scan.pdf; do
  read -r w h < <(pdfinfo "$f" | awk -v d="$dpi" '/^Page size/ { printf "%d %d\n", $3 * d / 72 + 0.5, $5 * d / 72 + 0.5 }')
  read -r ours_ms ours_kb < <(measure "$draw" "$f" 1 "$w" "$h" "$work/ours.png")
  read -r mutool_ms mutool_kb < <(measure mutool draw -q -r "$dpi" -o "$work/mutool.png" "$f" 1)
  echo "$(basename "$f") ours ${ours_ms} ms $((ours_kb / 1024)) MB, mutool ${mutool_ms} ms $((mutool_kb / 1024)) MB"
  sum_ours=$((sum_ours + ours_ms)) sum_mutool=$((sum_mutool + mutool_ms))
  mem_ours=$((mem_ours + ours_kb)) mem_mutool=$((mem_mutool + mutool_kb))
done
awk -v a="$sum_ours" -v b="$sum_mutool" -v c="$mem_ours" -v d="$mem_mutool" \
  'BEGIN { printf "total ours/mutool: time %.2f, memory %.2f\n", b ? a / b : 0, d ? c / d : 0 }'
