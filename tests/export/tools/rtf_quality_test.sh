#!/bin/sh
# Converts a PDF to RTF with kw_convert and holds the RTF to aims through the readers at hand
# (scripts/rtf_quality.py: unrtf always, pandoc and LibreOffice when installed).
# usage: rtf_quality_test.sh KW_CONVERT FILE.pdf [rtf_quality.py options]
# Exit 77 when the PDF, unrtf or python3 is missing.
set -e
convert=${1:?usage}
pdf=${2:?usage}
shift 2
root=$(cd "$(dirname "$0")/../../.." && pwd)
if [ ! -f "$pdf" ]; then echo "skipped: $pdf is missing (no corpus)"; exit 77; fi
if ! command -v unrtf > /dev/null || ! command -v python3 > /dev/null; then
  echo "skipped: unrtf or python3 is missing"; exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kw_rtf_quality_XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$convert" "$pdf" "$dir/out.rtf"
python3 "$root/scripts/rtf_quality.py" "$dir/out.rtf" --pdf "$pdf" "$@"
