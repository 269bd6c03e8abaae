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
# The keyboard checks use colour_pages.pdf (red, blue, green and yellow pages, each lower than the screen),
# copied into a new folder beside a shell script. With "pagedown" xdotool presses Page Down once the red
# page shows: the page view must have the focus (in the folder tree the key would select the script), and
# one screen further down no red may be left. With "typedpage" it clicks into the page box, types 4 and
# Return: the yellow last page must show, and neither red nor blue. With "hiddenfields" (hidden_fields.pdf) the red square
# must show and, two seconds later, the form widget colours must cover the one shown field only: the other
# three fields are Hidden or NoView. With "message" the document must fail to open and
# exactly one window named after the file must show (the message), and no other window.
# Retries for up to 40 seconds while the viewer starts. ctest runs it (tests/app).
# Usage: scripts/screenshot_check.sh [viewer] [document] [screenshot.png]
#        [quadrants|bookmarks|formfields|formwidgets|highlight|note|comments|pagedown|typedpage|hiddenfields|message]
# Defaults: build/release/app/lector, tests/data/documents/frames3_le.tif, build/screenshot.png, quadrants.
# Needs xvfb (xvfb-run) and imagemagick (import, convert), and xdotool for "note", "pagedown", "typedpage" and
# "message": scripts/packages/oracles.list.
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
    elif [[ $check == pagedown || $check == typedpage ]]; then
      red=$(count "#FF0000")
      blue=$(count "#0000FF")
      yellow=$(count "#FFFF00")
      found="$found; red pixels $red, blue pixels $blue, yellow pixels $yellow"
      if [[ $stage == pressed ]]; then
        # Page 4 lies at the end of the column: the view shows it below page 3, without page 2.
        if [[ $check == typedpage ]]; then ((red == 0 && blue == 0 && yellow >= 20000)); else ((red == 0 && blue >= 20000)); fi
        return
      fi
      ((red >= 20000)) || return 1
      sleep 1
      if [[ $check == pagedown ]]; then
        xdotool key Next
      else
        # The page box: the edit box right of the first two buttons of the frame tool bar (the window
        # has a fixed place on the screen).
        xdotool mousemove 414 34 click 1
        sleep 0.5
        xdotool type 4
        xdotool key Return
      fi
      stage=pressed
      found="keys sent"
      return 1
    elif [[ $check == hiddenfields ]]; then
      red=$(count "#FF0000")
      widget=$(count "#A6CAF0")
      field=$(count "#D4C6FF")
      found="red pixels $red, widget colour pixels $widget, field background pixels $field"
      ((red >= 2000)) || return 1
      if [[ $stage != settled ]]; then stage=settled; sleep 2; return 1; fi
      # The shown field covers about 12000 pixels, each hidden one as many again.
      ((widget + field >= 2000 && widget + field <= 20000))
    elif [[ $check == message ]]; then
      name=$(basename "$document")
      named=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | wc -l)
      found="windows named $name: $named"
      ((named == 1))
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
  document=$2
  stage=start
  found="nothing"
  if [[ $check == pagedown || $check == typedpage ]]; then
    # A script beside the document: the file the tree would select after it.
    folder=$(mktemp -d)
    cp "$document" "$folder/colour_pages.pdf"
    printf "#!/bin/sh\necho hello\n" > "$folder/zz_script.sh"
    document=$folder/colour_pages.pdf
  fi
  QT_QPA_PLATFORM=xcb "$1" "$document" & pid=$!
  status=1
  while ((SECONDS < 40)); do
    sleep 1
    kill -0 $pid 2>/dev/null || { echo "screenshot: the viewer ended early" >&2; status=3; break; }
    import -window root "$shot" 2>/dev/null || continue
    if seen; then status=0; break; fi
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [[ -n ${folder:-} ]] && rm -rf "$folder"
  echo "screenshot: $shot, $found"
  exit $status
'
if xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c "$inside" _ "$viewer" "$document" "$shot" "$check"; then
  echo "screenshot: the $check check passes"
else
  echo "screenshot: the $check check fails" >&2
  exit 1
fi
