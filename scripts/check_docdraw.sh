#!/bin/sh
# Checks kw_docdraw's exit codes and that it draws something: check_docdraw.sh KW_DOCDRAW DATA_DIR.
# Each document type draws a page with non-white pixels into a PNG of the asked size.
set -u
tool=$1
data=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0

expect() {  # expect CODE ARGS...
  want=$1
  shift
  "$tool" "$@" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: kw_docdraw $* exited $got, expected $want"
    fail=1
  fi
}

expect 1
expect 1 "$data/word/rtf_columns.rtf" 1 100 100
expect 1 "$data/word/rtf_columns.rtf" 0 100 100 "$out/x.png"
expect 1 "$data/word/rtf_columns.rtf" 1 -5 100 "$out/x.png"
expect 1 "$data/word/rtf_columns.rtf" 1 100 1x "$out/x.png"
expect 2 "$data/word/does_not_exist.docx" 1 100 100 "$out/x.png"
expect 2 "$data/word/rtf_columns.rtf" 999 100 100 "$out/x.png"

for file in word/highlight_red_blue.docx word/rtf_columns.rtf readers/story_items.doc documents/quad24.png \
            pdf/render/caps-joins.pdf; do
  png="$out/$(basename "$file").png"
  expect 0 "$data/$file" 1 170 220 "$png"
  [ -s "$png" ] || { echo "FAIL: no PNG for $file"; fail=1; continue; }
  # The PNG header holds the size; a page drawn white only compresses to very few bytes.
  size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  if [ "$size" != "0 0 0 170 0 0 0 220" ]; then
    echo "FAIL: $file: PNG size bytes $size"
    fail=1
  fi
  if [ "$(wc -c <"$png")" -lt 300 ]; then
    echo "FAIL: $file: the page looks blank"
    fail=1
  fi
done
exit $fail
