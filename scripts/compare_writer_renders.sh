#!/usr/bin/env bash
# Renders page 1 and 2 of every corpus PDF and of its full and incremental saves (made by the given save
# tool: <tool> <in> <out> full|inc) and reports the files whose pictures differ.
set -uo pipefail
tool=$1
corpus=${2:-$(dirname "$0")/../../shared/corpus/pdf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$corpus"/*.pdf; do
  name=$(basename "$f" .pdf)
  pdftoppm -r 20 -f 1 -l 2 "$f" "$work/in" 2>/dev/null || { echo "skip $name (input does not render)"; continue; }
  for mode in full inc; do
    if ! "$tool" "$f" "$work/$mode.pdf" "$mode" >/dev/null 2>&1; then echo "$name $mode: not saved"; continue; fi
    pdftoppm -r 20 -f 1 -l 2 "$work/$mode.pdf" "$work/$mode" 2>/dev/null
    if cmp -s <(cat "$work"/in-*.ppm) <(cat "$work/$mode"-*.ppm); then echo "$name $mode: same"; else echo "$name $mode: DIFFERS"; fi
    rm -f "$work/$mode"-*.ppm
  done
  rm -f "$work"/in-*.ppm
done
