#!/usr/bin/env bash
# Starts the viewer under a virtual X server with a picture, takes screenshots and checks that the page is
# drawn: the picture's red and blue quadrants must cover part of the screen, which the window itself never
# paints in those colours. With the check "bookmarks" it checks instead that the navigation pane shows the
# Bookmarks tab and tree: dark text in the pane's tab strip and beside it, where the window shows neither
# without the pane (the window's place on the 1280x800 screen is fixed). With the check "highlight" it checks
# that a yellow (255, 237, 0) highlight annotation shows blended at 100/255 over the white page: the window
# never paints that pale yellow itself. With the check "formwidgets" it checks that the form widgets without
# a field background (radio items, list and combo inputs) show in the widget colour (166, 202, 240), which
# the window never paints itself. With the check "note" it finds the note icon of issue17069.pdf (its
# orange-yellow #FFD100), clicks it with xdotool and checks that a note window's yellow title bar shows.
# With the check "comments" it checks that the navigation pane shows the Comments page: its silver list
# (#C0C0C0) and the pale blue-white (#F4F7FC) comment panels on it, colours the window never paints otherwise.
# Retries for up to KW_SCREENSHOT_SECONDS (default 120) seconds while the viewer starts: an ASan build on a
# loaded machine may take a minute to show its first page. ctest runs it (tests/app).
# Usage: scripts/screenshot_check.sh [viewer] [document] [screenshot.png]
#        [quadrants|bookmarks|formfields|formwidgets|highlight|note|comments]
# Defaults: build/release/app/lector, tests/data/documents/frames3_le.tif, build/screenshot.png, quadrants.
# Needs xvfb (xvfb-run) and imagemagick (import, convert), and xdotool for "note": scripts/packages/oracles.list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
viewer=${1:-$root/build/release/app/lector}
document=${2:-$root/tests/data/documents/frames3_le.tif}
shot=${3:-$root/build/screenshot.png}
check=${4:-quadrants}
[[ -x "$viewer" ]] || { echo "screenshot: no viewer at $viewer (run scripts/run.sh first)" >&2; exit 2; }
mkdir -p "$(dirname "$shot")"
rm -f "$shot"

# Runs inside the server: $1 viewer, $2 document, $3 screenshot, $4 check.
inside='
  count() {  # pixels within a few percent of colour $1
    convert "$shot" -alpha off -fuzz 6% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format "%[fx:round(mean*w*h)]" info:
  }
  dark() {  # near-black pixels (not dark colours) in the region $1 (WxH+X+Y)
    convert "$shot" -crop "$1" +repage -alpha off -fuzz 40% -fill white +opaque black \
        -fuzz 0 -fill black +opaque white -negate -format "%[fx:round(mean*w*h)]" info:
  }
  seen() {
    if [[ $check == formfields ]]; then
      widget=$(count "#A6CAF0")
      field=$(count "#D4C6FF")
      found="widget colour pixels $widget, field background pixels $field"
      ((widget + field >= 2000))
    elif [[ $check == formwidgets ]]; then
      widget=$(count "#A6CAF0")
      found="widget colour pixels $widget"
      ((widget >= 400))
    elif [[ $check == bookmarks ]]; then
      tab=$(dark 22x80+294+100)
      tree=$(dark 200x50+320+92)
      found="tab text pixels $tab, tree text pixels $tree"
      ((tab >= 40 && tree >= 100))
    elif [[ $check == note ]]; then
      bar=$(count "#FFFF00")
      found="title bar pixels $bar"
      ((bar >= 3000)) && return 0
      # The bounds of the note icon (WxH+X+Y); its middle is clicked.
      box=$(convert "$shot" -alpha off -fuzz 8% -fill black +opaque "#FFD100" -fill white -opaque "#FFD100" \
          -format "%@" info:)
      if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
          ((BASH_REMATCH[1] >= 8 && BASH_REMATCH[1] <= 200 && BASH_REMATCH[2] >= 8 && BASH_REMATCH[2] <= 200)); then
        xdotool mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2)) click 1
        found="$found, note clicked at $box"
      fi
      return 1
    elif [[ $check == comments ]]; then
      list=$(count "#C0C0C0")
      # Near white: a tighter tolerance than count() keeps white and the window grey out.
      panels=$(convert "$shot" -alpha off -fuzz 1% -fill black +opaque "#F4F7FC" -fill white -opaque "#F4F7FC" \
          -format "%[fx:round(mean*w*h)]" info:)
      found="list pixels $list, comment panel pixels $panels"
      ((list >= 20000 && panels >= 3000))
    elif [[ $check == highlight ]]; then
      pale=$(count "#FFF89B")
      found="blended highlight pixels $pale"
      ((pale >= 500))
    else
      red=$(count "#FF0000")
      blue=$(count "#0000FF")
      found="red pixels $red, blue pixels $blue"
      ((red >= 2000 && blue >= 2000))
    fi
  }
  shot=$3
  check=$4
  found="nothing"
  QT_QPA_PLATFORM=xcb "$1" "$2" & pid=$!
  status=1
  while ((SECONDS < ${KW_SCREENSHOT_SECONDS:-120})); do
    sleep 1
    kill -0 $pid 2>/dev/null || { echo "screenshot: the viewer ended early" >&2; status=3; break; }
    import -window root "$shot" 2>/dev/null || continue
    if seen; then status=0; break; fi
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "screenshot: $shot, $found"
  exit $status
'
if xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c "$inside" _ "$viewer" "$document" "$shot" "$check"; then
  echo "screenshot: the $check check passes"
else
  echo "screenshot: the $check check fails" >&2
  exit 1
fi
