#!/usr/bin/env bash
# Runs the oracle comparisons over every font, glyph and file they cover; an ordinary test run (CI) checks a
# spread sample of them. Needs a build of scripts/test.sh (build/asan) or the folder of another build as $1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/asan"}
export KW_FULL_ORACLES=1 QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 3600 \
  -R 'TkwType1pfbUrwTest|UrwFontsMatchFontToolsAndFreeType|RealFontsMatchTheOracle|JBIG2ImagesMatchAnOracle|compare_renders_corpus'
