#!/bin/sh
# Rebuilds the DOC drawing fixtures of tests/readers/doc/kwDOCDrawings_test.cpp with the office suite (run on
# demand; the results are committed): a text-box document from tests/data/readers/drawings_textbox.rtf and
# an inline EMF picture (stored deflated by the office suite) from the corpus EMF.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/tests/data/readers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data/drawings_textbox.rtf" "$work/drawings_textbox.rtf"
emf="$root/../shared/corpus/emf/SimpleEMF_windows.emf"
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n'
  printf '\\pard Metafile: {\\pict\\emfblip\\picwgoal1440\\pichgoal1440 '
  od -An -v -tx1 "$emf" | tr -d ' \n'
  printf '} done.\\par\n}\n'
} > "$work/drawings_emf.rtf"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to doc:"MS Word 97" --outdir "$work" \
  "$work/drawings_textbox.rtf" "$work/drawings_emf.rtf" >/dev/null
cp "$work/drawings_textbox.doc" "$work/drawings_emf.doc" "$data/"
