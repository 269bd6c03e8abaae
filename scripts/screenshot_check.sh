#!/usr/bin/env bash
# Starts the viewer under a virtual X server with a picture, takes screenshots and checks that the page is
# drawn: the picture's red and blue quadrants must cover part of the screen, which the window itself never
# paints in those colours. Retries for up to 40 seconds while the viewer starts. ctest runs it (tests/app).
# Usage: scripts/screenshot_check.sh [viewer] [document] [screenshot.png]
# Defaults: build/release/app/lector, tests/data/documents/frames3_le.tif, build/screenshot.png.
# Needs xvfb (xvfb-run) and imagemagick (import, convert): scripts/packages/oracles.list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
viewer=${1:-$root/build/release/app/lector}
document=${2:-$root/tests/data/documents/frames3_le.tif}
shot=${3:-$root/build/screenshot.png}
[[ -x "$viewer" ]] || { echo "screenshot: no viewer at $viewer (run scripts/run.sh first)" >&2; exit 2; }
mkdir -p "$(dirname "$shot")"
rm -f "$shot"

# Runs inside the server: $1 viewer, $2 document, $3 screenshot.
inside='
  count() {  # pixels within a few percent of colour $1
    convert "$shot" -alpha off -fuzz 6% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format "%[fx:round(mean*w*h)]" info:
  }
  shot=$3
  QT_QPA_PLATFORM=xcb "$1" "$2" & pid=$!
  status=1
  while ((SECONDS < 40)); do
    sleep 1
    kill -0 $pid 2>/dev/null || { echo "screenshot: the viewer ended early" >&2; status=3; break; }
    import -window root "$shot" 2>/dev/null || continue
    red=$(count "#FF0000")
    blue=$(count "#0000FF")
    if ((red >= 2000 && blue >= 2000)); then status=0; break; fi
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "screenshot: $shot, red pixels ${red:-0}, blue pixels ${blue:-0}"
  exit $status
'
if xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c "$inside" _ "$viewer" "$document" "$shot"; then
  echo "screenshot: the page is drawn"
else
  echo "screenshot: the page is not drawn" >&2
  exit 1
fi
