#!/usr/bin/env bash
# Installs what is missing, builds the viewer (Release) and opens it with the file given, if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only the viewer and what it links; scripts/test.sh builds the tests.
cmake --build "$build" --parallel "$(nproc)" --target lector

exec "$build/app/lector" "$@"
