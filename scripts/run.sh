#!/usr/bin/env bash
# Installs what is missing, makes a Release build and opens the viewer with the file given, if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"

viewer="$build/app/lector"
if [[ -x "$viewer" ]]; then
  exec "$viewer" "$@"
fi
echo "run: the library is built; the viewer is not built yet"
