#!/bin/sh
# Converts a PDF to plain text with kw_convert and holds the text to aims against pdftotext
# (scripts/reflow_quality.py). With "ptext" the source is the .ptext that scripts/bbox_to_ptext.py makes
# from pdftotext's word boxes of the PDF, not the PDF itself.
# usage: reflow_quality_test.sh KW_CONVERT FILE.pdf pdf|ptext [reflow_quality.py options]
# Exit 77 when the PDF, pdftotext or python3 is missing.
set -e
convert=${1:?usage}
pdf=${2:?usage}
mode=${3:?usage}
shift 3
root=$(cd "$(dirname "$0")/../../.." && pwd)
if [ ! -f "$pdf" ]; then echo "skipped: $pdf is missing (no corpus)"; exit 77; fi
if ! command -v pdftotext > /dev/null || ! command -v python3 > /dev/null; then
  echo "skipped: pdftotext or python3 is missing"; exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kw_reflow_quality_XXXXXX")
trap 'rm -rf "$dir"' EXIT
source=$pdf
if [ "$mode" = ptext ]; then
  python3 "$root/scripts/bbox_to_ptext.py" "$pdf" "$dir/source.ptext"
  source=$dir/source.ptext
fi
"$convert" "$source" "$dir/out.txt"
python3 "$root/scripts/reflow_quality.py" "$dir/out.txt" "$pdf" "$@"
