#!/bin/sh
# Writes the positioned-text pages of tests/data/reflow/ from the text fixtures of tests/data/pdf/text/
# (scripts/make_text_fixtures.py) through the content extractor.
# usage: make_reflow_fixtures.sh KW_PDFTEXT   (build/asan/tests/pdf/tools/kw_pdftext)
set -e
tool=${1:?usage: make_reflow_fixtures.sh KW_PDFTEXT}
root=$(cd "$(dirname "$0")/.." && pwd)
for name in spacing rise-leading; do
  {
    echo "# tests/data/pdf/text/$name.pdf through kw_pdftext (scripts/make_reflow_fixtures.sh)"
    "$tool" "$root/tests/data/pdf/text/$name.pdf"
  } > "$root/tests/data/reflow/$name.ptext"
done
