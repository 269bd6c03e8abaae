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
# With the check "cjk" it checks that blue (#0000FF) text of one repeated flat CJK character (U+4E00) is drawn
# by a face that has it: the blue pixels lie in a long flat band, where the missing-glyph boxes of a face
# without it would be as tall as the text. With the check "password" it finds the password dialog and checks
# that its message is whole: dark text inside the dialog, none in a strip along its left and right edges (where
# a cut message runs out), the dialog within the screen. With the check "unsupported" it checks that a file no
# password opens gives one message window and no password dialog: the message is dismissed with Return, and
# for 4 seconds after it no further message or password dialog shows while the main window does (the
# screenshot with the message is kept beside the last one, its name ending in "-message"). With the
# check "autosize" it clicks into the upper one of the two automatically sized text fields of
# autosize-form.pdf, types "MMMM" and clicks into the other field, then checks that the text the first one
# paints on its field background (#D4C6FF) is at least 45 % of the field's height and centred in it within 15 %.
# The keyboard checks use colour_pages.pdf (red, blue, green and yellow pages, each lower than the screen),
# copied into a new folder beside a shell script. With "pagedown" xdotool presses Page Down once the red
# page shows: the page view must have the focus (in the folder tree the key would select the script), and
# one screen further down no red may be left. With "typedpage" it clicks into the page box, types 4 and
# Return: the yellow last page must show, and neither red nor blue. With "hiddenfields" (hidden_fields.pdf) the red square
# must show and, two seconds later, the form widget colours must cover the one shown field only: the other
# three fields are Hidden or NoView. With "message" the document must fail to open and
# exactly one window named after the file must show (the message), and no other window.
# With "inheritedform" (inherited-form.pdf) the five check boxes whose field type comes from their parent
# field must show as form widgets (squares of the field background) and the first must show a check mark
# once clicked. With "multiwidget" (multi-widget-form.pdf, whose check box and text field each show through a
# widget on pages 1, 2 and 4) the three check boxes (squares of the field background) and the three text
# fields (wide boxes of the widget or field colour) must show; the first box is clicked, "MMMM" typed into the
# first text field and Tab pressed: then every box must show a check mark and every text field dark text.
# With "statusboxes" (status-form.pdf, whose check box "c1_04" shows through four widgets with the "on"
# names S, MJ, HoH and S) the second box is clicked: it alone must show a check mark; then the first is
# clicked: it and the fourth (the same "on" name) must show one, the second and third none. With "fieldzoom"
# (status-form.pdf) the text of the prefilled field "Name" (11 pt in a 24 pt high field: "Lucía" stands
# about a third of the field's height) must stand 25 to 45 % of the field's height, before and after
# Ctrl+minus twice, and keep its share of the height within a sixth. With "formkeys" (status-form.pdf) "XYZW"
# is typed into "Name" and Escape pressed: the field must show its background again with the ink it had before
# (inside the focus mark along its edge); then Tab and Space must tick the first box (and the fourth, which shares its "on" name) and leave the second as it was. With "zoombox"
# (colour_pages.pdf) the zoom box is clicked and 50 typed with Return, then Ctrl+A, 25 and Return: the red
# page must be half as wide as at 50 %; then Ctrl+A, 99999 and Return must leave it so. With
# "passwordcancel" (quadrants-password.pdf) the password dialog is cancelled with Escape: no message may show,
# and the view must show dark text (it says that the document was not opened) within 5 seconds.
# With "choicezoom" (combo-form.pdf) the value of the combo box ("Spain" in 11 pt in a 24 pt high box) must
# stand 30 to 55 % of the box's height, clear of its top and bottom, at the first zoom, at 150 % and at 72 %
# (typed into the zoom box), its share of the height the same within a sixth. With "focusboxes"
# (three-boxes.pdf) the second of three check boxes is clicked, Tab pressed: the third must show the focus
# mark (more ink than the first along its edge, none in its middle, where a tick has some); Space must tick the third and leave the first; after
# Ctrl+plus twice Space must clear the third again, which still shows the mark.
# With "formwheel" (tall-form.pdf) the pointer stands on the drop-down "Job" for three wheel steps, then on
# the multi-line field "Other" for three more: each step must move the field's lower edge up at least 40 pixels, and the
# drop-down must keep its ink (its value) within 15 %. With "formlines" (tall-form.pdf) the value of "Other",
# whose lines end with carriage returns, must show on three rows. With "scrollback" (tall-form.pdf) the view
# is zoomed to 200 % and, once settled, scrolled twelve steps down and back beside the fields: it must be
# pixel-equal to what it showed before.
# With "radiobuttons" (radio-no-parent.pdf, two radio buttons that are fields of their own) both buttons must
# show in the widget colour, and a click on the empty left one must give it its dot (more ink) and take the
# right one's away: the buttons are one group.
# With "radiokids" (radio-kids.pdf, two radio groups whose four kid widgets name no page) the four buttons
# must show in the widget colour over the red marks the page draws in the middle of their rectangles, no red
# left in sight, and a click on each must give it its dot.
# With "listrows" (list-form.pdf) the list of several selections must show its stored first and third rows
# selected (not in the widget colour along a line in its right part); Ctrl+click on the fourth row must add it,
# Ctrl+click on the first take it away, and a plain click on the second leave that one alone selected. With
# "editframe" (list-form.pdf) the text field is clicked at 100, 50 and 200 % (typed into the zoom box): its
# focused input must show dark pixels along its edge, within the focus mark's thickness (1.5 points, at
# least 2 pixels), at least half of that band all round.
# With the check "text" it checks that a page of dark text (tests/data/export/rtf/screen.txt) shows: near-black
# pixels in the page area right of the folder tree and below the tool bars, which the window leaves blank.
# Retries for up to KW_SCREENSHOT_SECONDS (default 120) seconds while the viewer starts: an ASan build on a
# loaded machine may take a minute to show its first page. ctest runs it (tests/app).
# Usage: scripts/screenshot_check.sh [viewer] [document] [screenshot.png]
#        [quadrants|bookmarks|formfields|formwidgets|highlight|note|comments|cjk|password|unsupported|autosize|
#         pagedown|typedpage|hiddenfields|message|inheritedform|multiwidget|treesilence|dacolours|text|
#         statusboxes|fieldzoom|formkeys|zoombox|passwordcancel|choicezoom|focusboxes|formwheel|formlines|
#         scrollback|radiobuttons|radiokids|listrows|editframe]
# Defaults: build/release/app/lector, tests/data/documents/frames3_le.tif, build/screenshot.png, quadrants.
# Needs xvfb (xvfb-run), imagemagick (import, convert) and xdotool (the wait for the display; the clicks and
# keys of "note", "password", "unsupported", "autosize", "pagedown", "typedpage", "message", "inheritedform",
# "multiwidget", "treesilence", "statusboxes", "fieldzoom", "formkeys", "zoombox", "passwordcancel",
# "choicezoom", "focusboxes", "formwheel", "scrollback", "radiobuttons", "radiokids", "listrows" and
# "editframe"):
# scripts/packages/oracles.list.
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
  box_of() {  # the bounding box (WxH+X+Y) of the pixels within a few percent of colour $1
    convert "$shot" -alpha off -fuzz 6% -fill black +opaque "$1" -fill white -opaque "$1" -format "%@" info:
  }
  parts_of() {  # the regions (W H X Y) of colour $1, 100 pixels or more
    convert "$shot" -alpha off -fuzz 6% -fill black +opaque "$1" -fill white -opaque "$1" \
        -define connected-components:verbose=true -define connected-components:area-threshold=100 \
        -connected-components 4 null: |
        grep -E "^ *[0-9]+: " | grep -vE "(\(0,0,0\)|gray\(0\)|black)\$" |
        sed -E "s/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*/\1 \2 \3 \4/"
  }
  form_parts() {  # the regions (W H X Y) of the field and widget colours, 100 pixels or more, top to bottom
    convert "$shot" -alpha off -fuzz 6% -fill "#D4C6FF" -opaque "#A6CAF0" -fill black +opaque "#D4C6FF" \
        -fill white -opaque "#D4C6FF" -define connected-components:verbose=true \
        -define connected-components:area-threshold=100 -connected-components 4 null: |
        grep -E "^ *[0-9]+: " | grep -vE "(\(0,0,0\)|gray\(0\)|black)\$" |
        sed -E "s/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*/\1 \2 \3 \4/" | sort -k4 -n
  }
  inks() {  # the near-black pixels of each region (W H X Y lines on stdin), on one line
    local w h x y out=""
    while read -r w h x y; do out="$out $(dark "${w}x${h}+${x}+${y}")"; done
    echo $out
  }
  zoom_to() {  # types zoom $1 (percent) into the zoom box, the edit box right of the first two buttons of
    # the frame'\''s second tool bar, and moves the pointer off the page
    xdotool mousemove 418 68 click 1
    sleep 0.5
    xdotool key ctrl+a
    xdotool type "$1"
    xdotool key Return
    xdotool mousemove 1200 700
    sleep 1.5
  }
  windows() {  # visible windows as "id x y width height" lines
    local id
    for id in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      echo "$id $X $Y $WIDTH $HEIGHT"
    done
  }
  seen() {  # 0: the check passes, 1: not yet, 2: it fails for good
    if [[ $check == cjk ]]; then
      blue=$(count "#0000FF")
      box=$(box_of "#0000FF")
      found="blue pixels $blue in $box"
      [[ $box =~ ^([0-9]+)x([0-9]+)\+ ]] || return 1
      ((blue >= 300 && BASH_REMATCH[1] >= 8 * BASH_REMATCH[2]))
    elif [[ $check == password ]]; then
      local id
      id=$(xdotool search --onlyvisible --name "^Password" 2>/dev/null | head -n 1)
      [[ -n $id ]] || { found="no password dialog"; return 1; }
      eval "$(xdotool getwindowgeometry --shell "$id")"
      text=$(dark "${WIDTH}x${HEIGHT}+${X}+${Y}")
      left=$(dark "4x${HEIGHT}+${X}+${Y}")
      right=$(dark "4x${HEIGHT}+$((X + WIDTH - 4))+${Y}")
      found="dialog ${WIDTH}x${HEIGHT}+${X}+${Y}, text pixels $text, at the left edge $left, at the right edge $right"
      ((text >= 300 && left == 0 && right == 0 && X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 800))
    elif [[ $check == unsupported ]]; then
      if [[ -n $(xdotool search --onlyvisible --name "^Password" 2>/dev/null) ]]; then
        found="a password dialog"
        return 2
      fi
      local id x y w h messages=0 main=0 message=""
      while read -r id x y w h; do
        if ((w >= 1000)); then main=1; elif ((w >= 100 && h >= 60)); then messages=$((messages + 1)); message=$id; fi
      done < <(windows)
      if ((dismissed == 0)); then
        ((messages == 1)) || { found="no message yet"; return 1; }
        cp "$shot" "${shot%.png}-message.png"
        xdotool windowfocus --sync "$message" key Return 2>/dev/null || xdotool key Return
        dismissed=$SECONDS
        found="one message, dismissed"
        return 1
      fi
      if ((messages > 0)); then
        found="another message after the first"
        return 2
      fi
      found="one message, then the main window ($main) for $((SECONDS - dismissed)) seconds"
      ((main == 1 && SECONDS - dismissed >= 4))
    elif [[ $check == autosize ]]; then
      if ((typed == 0)); then
        # The two fields show in the widget or the field colour; the upper one is clicked.
        local boxes
        boxes=$(convert "$shot" -alpha off -fuzz 6% -fill "#D4C6FF" -opaque "#A6CAF0" -fill black \
            +opaque "#D4C6FF" -fill white -opaque "#D4C6FF" -define connected-components:verbose=true \
            -define connected-components:area-threshold=400 -connected-components 4 null: |
            grep -E "^ *[0-9]+: " | grep -vE "(\(0,0,0\)|gray\(0\)|black)\$" |
            sed -E "s/^ *[0-9]+: ([0-9x+]+) .*/\1/" | sort -t+ -k3 -n)
        field=$(head -n 1 <<<"$boxes")
        other=$(sed -n 2p <<<"$boxes")
        found="fields: $(echo $boxes)"
        [[ $other =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
        local otherx=$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) othery=$((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
        [[ $field =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
        xdotool mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2)) click 1
        sleep 1
        xdotool type --delay 50 MMMM
        # Into the other field: the first one leaves its input and paints what was typed.
        xdotool mousemove $otherx $othery click 1
        typed=1
        return 1
      fi
      [[ $field =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
      local fw=${BASH_REMATCH[1]} fh=${BASH_REMATCH[2]} fx=${BASH_REMATCH[3]} fy=${BASH_REMATCH[4]}
      # The typed text: near-black pixels inside the field once it shows its background again.
      back=$(convert "$shot" -crop "${fw}x${fh}+${fx}+${fy}" +repage -alpha off -fuzz 6% -fill black \
          +opaque "#D4C6FF" -fill white -opaque "#D4C6FF" -format "%[fx:round(mean*w*h)]" info:)
      text=$(convert "$shot" -crop "${fw}x${fh}+${fx}+${fy}" +repage -alpha off -fuzz 40% -fill white \
          +opaque black -fuzz 0 -fill black +opaque white -negate -format "%@" info:)
      found="field $field, background pixels $back, text box $text"
      ((back >= 200)) || return 1
      [[ $text =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
      local th=${BASH_REMATCH[2]} ty=${BASH_REMATCH[4]}
      local centre=$((2 * ty + th - fh))  # twice the offset of the middle of the text from that of the field
      ((100 * th >= 45 * fh && 100 * ${centre#-} <= 30 * fh))
    elif [[ $check == formfields ]]; then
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
    elif [[ $check == inheritedform ]]; then
      if [[ $stage == clicked ]]; then
        local ink
        ink=$(dark "${bw}x${bh}+${bx}+${by}")
        found="$found; dark pixels in the first box: $first_ink before the click, $ink after"
        ((ink >= first_ink + 20))
        return
      fi
      # The check boxes: squares of the field background, top to bottom.
      local boxes count
      boxes=$(convert "$shot" -alpha off -fuzz 6% -fill black +opaque "#D4C6FF" -fill white -opaque "#D4C6FF" \
          -define connected-components:verbose=true -define connected-components:area-threshold=100 \
          -connected-components 4 null: | grep -E "^ *[0-9]+: " | grep -vE "(\(0,0,0\)|gray\(0\)|black)\$" |
          sed -E "s/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*/\1 \2 \3 \4/" |
          awk '\''$1 < 60 && $2 < 60'\'' | sort -k4 -n)
      count=$(grep -c . <<<"$boxes" || true)
      found="check boxes: $count"
      ((count == 5)) || return 1
      read -r bw bh bx by <<<"$(head -n 1 <<<"$boxes")"
      first_ink=$(dark "${bw}x${bh}+${bx}+${by}")
      sleep 1
      xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
      xdotool mousemove 1200 700
      stage=clicked
      return 1
    elif [[ $check == multiwidget ]]; then
      if [[ $stage == typed ]]; then
        # Each region: kind, width, height, left, top and its dark pixels before the clicks.
        local kind w h x y before ink short=0
        found="dark pixels before and after:"
        while read -r kind w h x y before; do
          ink=$(dark "${w}x${h}+${x}+${y}")
          found="$found $kind ${w}x${h}+${x}+${y} $before/$ink"
          ((ink >= before + (kind == 1 ? 20 : 40))) || short=1
        done <<<"$regions"
        ((short == 0))
        return
      fi
      # The boxes (small squares inside their outline) and the text fields (wide), each top to bottom.
      local all boxes texts
      all=$(convert "$shot" -alpha off -fuzz 6% -fill "#D4C6FF" -opaque "#A6CAF0" -fill black +opaque "#D4C6FF" \
          -fill white -opaque "#D4C6FF" -define connected-components:verbose=true \
          -define connected-components:area-threshold=100 -connected-components 4 null: |
          grep -E "^ *[0-9]+: " | grep -vE "(\(0,0,0\)|gray\(0\)|black)\$" |
          sed -E "s/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*/\1 \2 \3 \4/" | sort -k4 -n)
      boxes=$(awk '\''$1 < 60 && $2 < 60'\'' <<<"$all")
      texts=$(awk '\''$1 >= 100 && $1 >= 3 * $2'\'' <<<"$all")
      found="check boxes: $(grep -c . <<<"$boxes" || true), text fields: $(grep -c . <<<"$texts" || true)"
      [[ $(grep -c . <<<"$boxes") == 3 && $(grep -c . <<<"$texts") == 3 ]] || return 1
      if [[ $stage != settled ]]; then stage=settled; return 1; fi
      local bw bh bx by
      regions=$(
        while read -r bw bh bx by; do echo "1 $bw $bh $bx $by $(dark "${bw}x${bh}+${bx}+${by}")"; done <<<"$boxes"
        while read -r bw bh bx by; do echo "2 $bw $bh $bx $by $(dark "${bw}x${bh}+${bx}+${by}")"; done <<<"$texts"
      )
      read -r bw bh bx by <<<"$(head -n 1 <<<"$boxes")"
      xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
      sleep 0.5
      read -r bw bh bx by <<<"$(head -n 1 <<<"$texts")"
      xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
      sleep 1
      xdotool type --delay 50 MMMM
      xdotool key Tab
      xdotool mousemove 1200 700
      stage=typed
      return 1
    elif [[ $check == statusboxes ]]; then
      if [[ $stage == start || $stage == settled ]]; then
        # The four boxes, left to right.
        regions=$(form_parts | awk '\''$1 < 60 && $2 < 60'\'' | sort -k3 -n)
        found="check boxes: $(grep -c . <<<"$regions" || true)"
        [[ $(grep -c . <<<"$regions") == 4 ]] || return 1
        if [[ $stage == start ]]; then stage=settled; return 1; fi
        before=($(inks <<<"$regions"))
        local bw bh bx by
        read -r bw bh bx by <<<"$(sed -n 2p <<<"$regions")"
        xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
        xdotool mousemove 1200 700
        stage=second
        sleep 1
        return 1
      fi
      local now ticks="" i
      now=($(inks <<<"$regions"))
      for i in 0 1 2 3; do
        if ((now[i] >= before[i] + 20)); then ticks="${ticks}x"; elif ((now[i] <= before[i] + 10)); then ticks="${ticks}-"; else ticks="${ticks}?"; fi
      done
      found="ink before ${before[*]}, now ${now[*]}: $ticks"
      if [[ $stage == second ]]; then
        [[ $ticks == "-x--" ]] || return 2
        local bw bh bx by
        read -r bw bh bx by <<<"$(sed -n 1p <<<"$regions")"
        xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
        xdotool mousemove 1200 700
        stage=first
        sleep 1
        return 1
      fi
      [[ $ticks == "x--x" ]] || return 2
    elif [[ $check == fieldzoom ]]; then
      local part fw fh fx fy text th
      part=$(form_parts | awk '\''$1 >= 100 && $1 >= 3 * $2'\'' | head -n 1)
      read -r fw fh fx fy <<<"$part"
      [[ -n $part ]] || { found="no text field"; return 1; }
      text=$(convert "$shot" -crop "${fw}x${fh}+${fx}+${fy}" +repage -alpha off -fuzz 40% -fill white \
          +opaque black -fuzz 0 -fill black +opaque white -negate -format "%@" info:)
      [[ $text =~ ^([0-9]+)x([0-9]+)\+ ]] || { found="no text in the field ${fw}x${fh}"; return 1; }
      th=${BASH_REMATCH[2]}
      found="field ${fw}x${fh}, text ${text}${first_h:+ (at first: field height $first_h, text height $first_t)}"
      if [[ $stage == start ]]; then stage=settled; return 1; fi
      if [[ $stage == settled ]]; then
        first_h=$fh first_t=$th
        ((100 * th >= 25 * fh && 100 * th <= 45 * fh)) || return 2
        xdotool key ctrl+minus
        sleep 0.5
        xdotool key ctrl+minus
        stage=zoomed
        sleep 1
        return 1
      fi
      # The field must have shrunk; its text with it.
      ((100 * fh <= 85 * first_h)) || return 1
      ((100 * th >= 25 * fh && 100 * th <= 45 * fh)) || return 2
      local share=$((1000 * th / fh)) first_share=$((1000 * first_t / first_h))
      local diff=$((share - first_share))
      ((6 * ${diff#-} <= first_share))
    elif [[ $check == choicezoom ]]; then
      local part fw fh fx fy text th ty share diff
      part=$(form_parts | awk '\''$1 >= 100 && $1 >= 3 * $2'\'' | head -n 1)
      [[ -n $part ]] || { found="no combo box"; return 1; }
      read -r fw fh fx fy <<<"$part"
      # The value: near-black pixels in the left half of the box (the drop-down arrow stands at the right).
      text=$(convert "$shot" -crop "$((fw / 2))x${fh}+${fx}+${fy}" +repage -alpha off -fuzz 40% -fill white \
          +opaque black -fuzz 0 -fill black +opaque white -negate -format "%@" info:)
      [[ $text =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { found="no text in the box ${fw}x${fh}"; return 1; }
      th=${BASH_REMATCH[2]} ty=${BASH_REMATCH[4]}
      found="$found; box ${fw}x${fh}, text ${text}"
      if [[ $stage == start ]]; then stage=settled; return 1; fi
      share=$((1000 * th / fh))
      # "Spain" in 11 pt stands about 10 pt high in the 24 pt box, clear of its top and bottom.
      ((share >= 300 && share <= 550 && ty >= 1 && ty + th < fh)) || return 2
      if [[ $stage == settled ]]; then
        first_h=$fh first_t=$th
        zoom_to 150
        stage=larger found="at first: box height $fh, text height $th"
        return 1
      fi
      diff=$((share - 1000 * first_t / first_h))
      ((6 * ${diff#-} <= share)) || return 2
      if [[ $stage == larger ]]; then
        ((2 * fh >= 3 * first_h - 6)) || return 1
        zoom_to 72
        stage=smaller found="$found; at 150 %: box height $fh, text height $th"
        return 1
      fi
      ((100 * fh <= 80 * first_h)) || return 1
    elif [[ $check == focusboxes ]]; then
      local parts now marks="" i
      # The three boxes, left to right, and the ink of each.
      parts=$(form_parts | awk '\''$1 < 80 && $2 < 80'\'' | sort -k3 -n)
      [[ $(grep -c . <<<"$parts") == 3 ]] || { found="check boxes: $(grep -c . <<<"$parts" || true)"; return 1; }
      now=($(inks <<<"$parts"))
      # The ink of the middle quarter of each box: a tick has some, the focus mark along the edge none.
      local middle=($(awk '\''{ print int($1 / 2), int($2 / 2), $3 + int($1 / 4), $4 + int($2 / 4) }'\'' <<<"$parts" | inks))
      local bw bh bx by
      read -r bw bh bx by <<<"$(sed -n 1p <<<"$parts")"
      # Each box against the first, which is neither ticked nor focused after the start: x ticked (ink in
      # the middle, a fortieth of the box or more), o the focus mark alone (a dashed frame: a quarter of the
      # side or more), - neither.
      for i in 0 1 2; do
        local more=$((now[i] - now[0]))
        if ((i > 0 && 40 * (middle[i] - middle[0]) >= bw * bh)); then marks="${marks}x"; elif ((i > 0 && 4 * more >= bw)); then marks="${marks}o"; else marks="${marks}-"; fi
      done
      found="$history$stage: boxes ${bw}x${bh}, ink ${now[*]} ($marks)"
      if [[ $stage == start ]]; then stage=settled; return 1; fi
      history="$found; "
      case $stage in
        settled)
          [[ $marks == "---" ]] || return 2
          read -r bw bh bx by <<<"$(sed -n 2p <<<"$parts")"
          xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
          xdotool mousemove 1200 700
          stage=clicked
          ;;
        clicked)
          [[ $marks == "-x-" ]] || return 2
          xdotool key Tab
          stage=tabbed
          ;;
        tabbed)
          # The focus went on to the third box, which shows the mark.
          [[ $marks == "-xo" ]] || return 2
          xdotool key space
          stage=spaced
          ;;
        spaced)
          [[ $marks == "-xx" ]] || return 2
          first_h=$(sed -n 1p <<<"$parts" | cut -d" " -f2)
          xdotool key ctrl+plus
          sleep 0.5
          xdotool key ctrl+plus
          stage=zoomed
          ;;
        zoomed)
          # Larger, the third box keeps the focus: Space clears it, and the mark shows.
          ((4 * bh >= 5 * first_h)) || { history=${history%"$found; "}; return 1; }
          [[ $marks == "-xx" ]] || return 2
          xdotool key space
          stage=cleared
          ;;
        cleared)
          [[ $marks == "-xo" ]]
          return
          ;;
      esac
      sleep 1
      return 1
    elif [[ $check == formkeys ]]; then
      if [[ $stage == start || $stage == settled ]]; then
        local parts
        parts=$(form_parts)
        field=$(awk '\''$1 >= 100 && $1 >= 3 * $2'\'' <<<"$parts" | head -n 1)
        regions=$(awk '\''$1 < 60 && $2 < 60'\'' <<<"$parts" | sort -k3 -n)
        found="text field: ${field:-none}, check boxes: $(grep -c . <<<"$regions" || true)"
        [[ -n $field && $(grep -c . <<<"$regions") == 4 ]] || return 1
        if [[ $stage == start ]]; then stage=settled; return 1; fi
        before=($(inks <<<"$regions"))
        local fw fh fx fy
        read -r fw fh fx fy <<<"$field"
        # The text inside the dotted mark a focused field shows along its edge.
        inner="$((fw - 8)) $((fh - 8)) $((fx + 4)) $((fy + 4))"
        first_ink=$(inks <<<"$inner")
        xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
        sleep 1
        xdotool type --delay 50 XYZW
        xdotool key Escape
        xdotool mousemove 1200 700
        stage=escaped
        sleep 1
        return 1
      fi
      if [[ $stage == escaped ]]; then
        local fw fh fx fy back ink
        read -r fw fh fx fy <<<"$field"
        back=$(convert "$shot" -crop "${fw}x${fh}+${fx}+${fy}" +repage -alpha off -fuzz 6% -fill black \
            +opaque "#D4C6FF" -fill white -opaque "#D4C6FF" -format "%[fx:round(mean*w*h)]" info:)
        ink=$(inks <<<"$inner")
        found="after Escape: field background pixels $back of $((fw * fh)), ink $ink (before $first_ink)"
        ((2 * back >= fw * fh && 4 * ink >= 3 * first_ink && 4 * ink <= 5 * first_ink)) || return 2
        xdotool key Tab
        sleep 0.5
        xdotool key space
        stage=spaced
        sleep 1
        return 1
      fi
      local now ticks="" i
      now=($(inks <<<"$regions"))
      for i in 0 1 2 3; do
        if ((now[i] >= before[i] + 20)); then ticks="${ticks}x"; elif ((now[i] <= before[i] + 10)); then ticks="${ticks}-"; else ticks="${ticks}?"; fi
      done
      found="after Tab and Space: box ink before ${before[*]}, now ${now[*]}: $ticks"
      [[ $ticks == "x--x" ]] || return 2
    elif [[ $check == zoombox ]]; then
      local box width=0
      box=$(box_of "#FF0000")
      [[ $box =~ ^([0-9]+)x([0-9]+)\+ ]] && width=${BASH_REMATCH[1]}
      found="$found; red page $box"
      if [[ $stage == start ]]; then
        ((width >= 200)) || return 1
        # The zoom box: the edit box right of the first two buttons of the frame'\''s second tool bar.
        xdotool mousemove 418 68 click 1
        sleep 0.5
        xdotool type 50
        xdotool key Return
        stage=half
        sleep 1.5
        return 1
      fi
      if [[ $stage == half ]]; then
        half=$width
        xdotool key ctrl+a
        xdotool type 25
        xdotool key Return
        stage=quarter
        sleep 1.5
        return 1
      fi
      local diff=$((2 * width - half))
      ((width > 0 && 100 * ${diff#-} <= 3 * half)) || return 2
      if [[ $stage == quarter ]]; then
        quarter=$width
        xdotool key ctrl+a
        xdotool type 99999
        xdotool key Return
        stage=refused
        sleep 1.5
        return 1
      fi
      ((width == quarter)) || return 2
    elif [[ $check == passwordcancel ]]; then
      local id x y w h messages=0
      if [[ $stage == start ]]; then
        id=$(xdotool search --onlyvisible --name "^Password" 2>/dev/null | head -n 1)
        [[ -n $id ]] || { found="no password dialog"; return 1; }
        xdotool windowfocus --sync "$id" key Escape 2>/dev/null || xdotool key Escape
        stage=cancelled moved=$SECONDS
        sleep 1
        return 1
      fi
      if [[ -n $(xdotool search --onlyvisible --name "^Password" 2>/dev/null) ]]; then
        found="the password dialog still shows"
        ((SECONDS - moved <= 5)) && return 1
        return 2
      fi
      while read -r id x y w h; do
        if ((w < 1000 && w >= 100 && h >= 60)); then messages=$((messages + 1)); fi
      done < <(windows)
      ((messages == 0)) || { found="a message after the cancel"; return 2; }
      local ink
      ink=$(dark 840x640+310+110)
      found="text pixels in the view after the cancel: $ink"
      ((ink >= 100)) && return 0
      ((SECONDS - moved <= 5)) && return 1
      return 2
    elif [[ $check == dacolours ]]; then
      red=$(count "#FF0000")
      blue=$(count "#0000FF")
      found="red text pixels $red, blue text pixels $blue"
      ((red >= 150 && blue >= 50))
    elif [[ $check == treesilence ]]; then
      local id x y w h messages=0
      while read -r id x y w h; do
        if ((w < 1000 && w >= 100 && h >= 60)); then messages=$((messages + 1)); fi
      done < <(windows)
      if [[ $stage == start ]]; then
        red=$(count "#FF0000")
        found="red pixels $red"
        ((red >= 20000)) || return 1
        local row
        row=$(box_of "#308CC6")
        [[ $row =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { found="no marked row in the tree"; return 1; }
        if [[ $row != "$field" ]]; then field=$row other=0 found="the marked row moves"; return 1; fi
        other=$((other + 1))
        ((other >= 3)) || return 1
        xdotool mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2)) click 1
        sleep 1
        xdotool key Down
        stage=archive moved=$SECONDS found="on the archive"
        return 1
      fi
      if [[ $stage == damaged ]]; then
        found="messages on the damaged file: $messages"
        ((messages <= 1)) || return 2
        ((messages == 1))
        return
      fi
      ((messages == 0)) || { found="a message on the $stage"; return 2; }
      ((SECONDS - moved >= 3)) || return 1
      xdotool key Down
      if [[ $stage == archive ]]; then stage=script; else stage=damaged; fi
      moved=$SECONDS found="on the $stage"
      return 1
    elif [[ $check == formwheel ]]; then
      # One wheel step at a time over the drop-down "Job" (the leftmost part in the widget colour), then
      # over the multi-line field "Other" (the largest in the field colour).
      wheel_part() {  # W H X Y of the drop-down ($1 = 1) or the field
        if (($1)); then
          parts_of "#A6CAF0" | sort -k3 -n | head -n 1
        else
          parts_of "#D4C6FF" | awk '\''{ print $0, $1 * $2 }'\'' | sort -k5 -nr | head -n 1
        fi
      }
      local part ink
      if ((typed > 0)); then
        # The step before moved its part up; the drop-down kept what it shows.
        part=$(wheel_part $((typed <= 3)))
        [[ $part =~ ^([0-9]+)\ ([0-9]+)\ ([0-9]+)\ ([0-9]+) ]] || { found="step $typed: the part left the view"; return 2; }
        ink=$(dark "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+${BASH_REMATCH[3]}+${BASH_REMATCH[4]}")
        # Its lower edge: the upper one stops at the top of the view.
        local bottom=$((BASH_REMATCH[4] + BASH_REMATCH[2]))
        found="step $typed: part ending at $bottom after $first_t, ink $ink after $first_ink"
        # A slow build may take a while to draw the step.
        if ((first_t - bottom < 40)); then ((SECONDS - moved <= 5)) && return 1; return 2; fi
        if ((typed <= 3 && (100 * ink < 85 * first_ink || 100 * ink > 115 * first_ink))); then return 2; fi
        ((typed == 6)) && return 0
      fi
      part=$(wheel_part $((typed < 3)))
      [[ $part =~ ^([0-9]+)\ ([0-9]+)\ ([0-9]+)\ ([0-9]+) ]] || { found="no part to turn the wheel over"; return 1; }
      local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
      if ((typed == 0)); then
        # The page settles: the same part twice.
        [[ $part == "$field" ]] || { field=$part found="the form settles"; return 1; }
      fi
      ((h >= 12)) || { found="the part left the view before step $((typed + 1))"; return 2; }
      first_t=$((y + h)) first_ink=$(dark "${w}x${h}+${x}+${y}") typed=$((typed + 1)) moved=$SECONDS
      xdotool mousemove $((x + w / 2)) $((y + h / 2))
      sleep 0.3
      xdotool click 5
      xdotool mousemove 1270 790
      sleep 1.5
      found="wheel step $typed at $x,$y"
      return 1
    elif [[ $check == formlines ]]; then
      # The multi-line field "Other" (the largest part in the field colour): its value shows on three rows.
      local part
      part=$(parts_of "#D4C6FF" | awk '\''{ print $0, $1 * $2 }'\'' | sort -k5 -nr | head -n 1)
      [[ $part =~ ^([0-9]+)\ ([0-9]+)\ ([0-9]+)\ ([0-9]+) ]] || { found="no field"; return 1; }
      local rows
      rows=$(convert "$shot" -crop "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+${BASH_REMATCH[3]}+${BASH_REMATCH[4]}" +repage \
          -alpha off -fuzz 40% -fill white +opaque black -fuzz 0 -fill black +opaque white -negate \
          -scale "1x${BASH_REMATCH[2]}!" -depth 8 txt:- | tail -n +2 |
          awk '\''{ dark = ($0 !~ /gray\(0\)|#000000/); if (dark && !last) runs++; last = dark } END { print runs + 0 }'\'')
      found="field $part: rows of text $rows"
      ((rows == 3))
    elif [[ $check == scrollback ]]; then
      # Scrolled far down and back beside the fields, the view is pixel-equal.
      local view=860x660+300+100 now differ
      now=${shot%.png}-view.png
      convert "$shot" -crop $view +repage "$now"
      if [[ $stage == start ]]; then
        # At 200 %, once the first page shows, the view settles: the same twice, with the fields shown.
        if ((typed == 0)); then
          (($(count "#D4C6FF") >= 1000)) || { found="no fields"; return 1; }
          zoom_to 200
          typed=1
        fi
        if (($(count "#D4C6FF") < 5000)); then
          # Down to the fields, the pointer in the left margin of the page.
          xdotool mousemove 340 400 click 5 mousemove 1270 790
          sleep 1
          found="scrolling to the fields"
          return 1
        fi
        differ=$( [[ -f $history ]] && compare -metric AE "$now" "$history" null: 2>&1 || true)
        if [[ $differ != 0 || $(count "#D4C6FF") -lt 1000 ]]; then
          history=${shot%.png}-before.png
          cp "$now" "$history"
          found="the view settles"
          return 1
        fi
        xdotool mousemove 340 400
        for _ in $(seq 12); do xdotool click 5; sleep 0.1; done
        sleep 1
        for _ in $(seq 12); do xdotool click 4; sleep 0.1; done
        xdotool mousemove 1270 790
        sleep 1.5
        stage=back
        return 1
      fi
      differ=$(compare -metric AE "$now" "$history" null: 2>&1 || true)
      found="pixels that differ after scrolling back: $differ"
      [[ $differ == 0 ]] || return 2
    elif [[ $check == radiobuttons ]]; then
      # Two radio buttons in the widget colour; a click on the empty left one gives it its dot. A click on
      # the empty page then takes the focus (and its mark) away.
      local parts ink
      if [[ $stage == start ]]; then
        # The outer ring of each (the circle of an empty button parts its middle from it).
        parts=$(parts_of "#A6CAF0" | awk '\''$1 >= 20'\'' | sort -k3 -n)
        found="buttons: $(echo $parts)"
        [[ $(grep -c . <<<"$parts") == 2 ]] || return 1
        field=$(head -n 1 <<<"$parts")
        other=$(sed -n 2p <<<"$parts")
        read -r w h x y <<<"$other"
        other_ink=$(dark "${w}x${h}+${x}+${y}")
        read -r w h x y <<<"$field"
        first_ink=$(dark "${w}x${h}+${x}+${y}") stage=clicked
        xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
        sleep 0.5
        xdotool mousemove 1100 650 click 1 mousemove 1270 790
        sleep 1
        return 1
      fi
      read -r w h x y <<<"$field"
      ink=$(dark "${w}x${h}+${x}+${y}")
      read -r w h x y <<<"$other"
      local other_now
      other_now=$(dark "${w}x${h}+${x}+${y}")
      found="$found; ink of the clicked button $ink, $first_ink before; of the other $other_now, $other_ink before"
      ((ink >= first_ink + 20)) || return 1
      # The buttons are one group: the other one lost its dot.
      ((other_now + 20 <= other_ink)) || return 2
    elif [[ $check == radiokids ]]; then
      # Four radio buttons in the widget colour, each over the red mark in the middle of its rectangle (none
      # of it left in sight); a click on each gives it its dot.
      local parts red ink w h x y
      parts=$(parts_of "#A6CAF0" | awk '\''$1 >= 20'\'' | sort -k3,3n -k4,4n)
      red=$(count "#FF0000")
      found="$history$stage: buttons $(echo $parts), red pixels $red"
      if [[ $stage == start ]]; then
        [[ $(grep -c . <<<"$parts") == 4 ]] || return 1
        ((red <= 10)) || { stage=settling; return 1; }
        field=$parts stage=0
      elif [[ $stage == settling ]]; then
        # A slow build may draw the page before its widgets.
        [[ $(grep -c . <<<"$parts") == 4 && $red -le 10 ]] || return 2
        field=$parts stage=0
      else
        read -r w h x y <<<"$(sed -n "$((stage + 1))p" <<<"$field")"
        ink=$(dark "${w}x${h}+${x}+${y}")
        found="$found; ink of button $((stage + 1)) $ink, $first_ink before"
        ((ink >= first_ink + 20)) || return 2
        history="$found; "
        stage=$((stage + 1))
        ((stage == 4)) && return 0
      fi
      read -r w h x y <<<"$(sed -n "$((stage + 1))p" <<<"$field")"
      first_ink=$(dark "${w}x${h}+${x}+${y}")
      xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
      xdotool mousemove 1270 790
      sleep 1
      return 1
    elif [[ $check == listrows ]]; then
      # The list'\''s rows along a short line inside its right part, clear of the text: 1 where a row shows the
      # selection (not the widget colour), 0 elsewhere.
      local line i marks=""
      if [[ $stage == start ]]; then
        box=$(box_of "#A6CAF0")
        found="list $box"
        [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
        bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
        ((bw >= 60 && bh >= 60)) || return 1
        stage=settled
        return 1
      fi
      line=$(convert "$shot" -crop "1x${bh}+$((bx + bw * 3 / 4))+${by}" +repage -alpha off -fuzz 6% \
          -fill white -opaque "#A6CAF0" -fill black +opaque white -depth 8 txt:- |
          awk -F"[ ,:]+" '\''NR > 1 { printf "%d", ($0 ~ /#FFFFFF/) ? 0 : 1 }'\'')
      if [[ $stage == settled ]]; then
        # Oracle and DB2, the first and third rows, stored as chosen: two runs of one row height apart. The
        # rows'\'' height and the first row'\''s top come from them. Runs of a pixel or two are edges, not rows.
        local runs
        runs=$(awk '\''{ n = split($0, c, ""); for (i = 1; i <= n; i++) { if (c[i] == 1 && (i == 1 || c[i-1] == 0)) s = i - 1;
            if (c[i] == 1 && (i == n || c[i+1] == 0) && i - s > 2) printf "%d %d\n", s, i - s } }'\'' <<<"$line")
        found="list ${bw}x${bh}+${bx}+${by}, selected runs (top length): $(echo $runs)"
        [[ $(grep -c . <<<"$runs") == 2 ]] || return 2
        local top1 len1 top2 len2
        read -r top1 len1 <<<"$(sed -n 1p <<<"$runs")"
        read -r top2 len2 <<<"$(sed -n 2p <<<"$runs")"
        ((len1 >= 8 && ${len1} - ${len2} <= 2 && ${len2} - ${len1} <= 2)) || return 2
        local gap=$((top2 - top1 - 2 * len1))
        ((${gap#-} <= 3)) || return 2
        rowh=$len1 row0=$top1
      fi
      for i in 0 1 2 3; do marks="$marks${line:$((row0 + i * rowh + rowh / 2)):1}"; done
      marks=${marks//1/x}
      marks=${marks//0/-}
      found="$history$stage: rows $marks"
      history="$found; "
      rowy() { echo $((by + row0 + $1 * rowh + rowh / 2)); }
      case $stage in
        settled)
          [[ $marks == "x-x-" ]] || return 2
          # Ctrl+click adds the fourth row.
          xdotool mousemove $((bx + bw / 2)) "$(rowy 3)" keydown ctrl click 1 keyup ctrl
          stage=added
          ;;
        added)
          [[ $marks == "x-xx" ]] || return 2
          # Ctrl+click takes the first one away.
          xdotool mousemove $((bx + bw / 2)) "$(rowy 0)" keydown ctrl click 1 keyup ctrl
          stage=removed
          ;;
        removed)
          [[ $marks == "--xx" ]] || return 2
          # A plain click selects its row alone.
          xdotool mousemove $((bx + bw / 2)) "$(rowy 1)" click 1
          stage=alone
          ;;
        alone)
          [[ $marks == "-x--" ]] || return 2
          return 0
          ;;
      esac
      xdotool mousemove 1200 700
      sleep 0.5
      return 1
    elif [[ $check == editframe ]]; then
      # The text field (the field colour) is clicked at each zoom: its input, focused, must show a frame of
      # dark dashes as thick as the focus mark (1.5 points, 2 pixels or more) most of the way round.
      local parts mark ring
      if [[ $stage == start || $stage == zoomed ]]; then
        if [[ $stage == start ]]; then
          zoom_to 100
          zooms="50 200" stage=zoomed zoom=100
          return 1
        fi
        parts=$(parts_of "#D4C6FF")
        [[ $(grep -c . <<<"$parts") == 1 ]] || { found="$history$zoom %: fields $(echo $parts)"; return 1; }
        read -r fw fh fx fy <<<"$parts"
        xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
        xdotool mousemove 1200 700
        stage=clicked
        sleep 0.5
        return 1
      fi
      # 24 points high: the mark'\''s pixels at that scale.
      mark=$(((15 * fh + 120) / 240))
      ((mark >= 2)) || mark=2
      ring=$(($(dark "${fw}x${fh}+${fx}+${fy}") - $(dark "$((fw - 2 * mark))x$((fh - 2 * mark))+$((fx + mark))+$((fy + mark))")))
      found="$history$zoom %: field ${fw}x${fh}+${fx}+${fy}, dark pixels along its edge $ring (mark $mark)"
      ((ring * 2 >= 2 * (fw + fh) * mark)) || return 2
      history="$found; "
      [[ -n $zooms ]] || return 0
      zoom=${zooms%% *}
      [[ $zooms == *" "* ]] && zooms=${zooms#* } || zooms=""
      zoom_to "$zoom"
      stage=zoomed
      return 1
    elif [[ $check == message ]]; then
      name=$(basename "$document")
      named=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | wc -l)
      found="windows named $name: $named"
      ((named == 1))
    elif [[ $check == text ]]; then
      ink=$(dark 840x640+310+110)
      found="text pixels $ink"
      ((ink >= 30000))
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
  dismissed=0
  typed=0
  field=""
  other=""
  moved=0
  regions=""
  history=""
  inner=""
  before=()
  first_ink=0
  other_ink=0
  box=""
  bw=0 bh=0 bx=0 by=0 rowh=0 row0=0
  fw=0 fh=0 fx=0 fy=0 zoom=0 zooms=""
  first_h=""
  first_t=0
  half=0
  quarter=0
  if [[ $check == pagedown || $check == typedpage ]]; then
    # A script beside the document: the file the tree would select after it.
    folder=$(mktemp -d)
    cp "$document" "$folder/colour_pages.pdf"
    printf "#!/bin/sh\necho hello\n" > "$folder/zz_script.sh"
    document=$folder/colour_pages.pdf
  fi
  if [[ $check == treesilence ]]; then
    # Names that sort after the open file: the archive, the script, then the damaged PDF, in a folder near
    # the root, whose names the tree shows whole.
    folder=$(mktemp -d)
    cp "$document" "$folder/colour_pages.pdf"
    printf "PK\003\004" > "$folder/m_archive.zip"
    printf "#!/bin/sh\necho hello\n" > "$folder/n_script.sh"
    cp "$(dirname "$document")/unreadable.pdf" "$folder/z_unreadable.pdf"
    document=$folder/colour_pages.pdf
  fi
  # The server may still be starting on a loaded machine: the viewer starts once the display answers.
  for _ in $(seq 300); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
  QT_QPA_PLATFORM=xcb "$1" "$document" & pid=$!
  status=1
  while ((SECONDS < ${KW_SCREENSHOT_SECONDS:-120})); do
    sleep 1
    kill -0 $pid 2>/dev/null || { echo "screenshot: the viewer ended early" >&2; status=3; break; }
    import -window root "$shot" 2>/dev/null || continue
    seen && { status=0; break; }
    (($? == 2)) && { status=4; break; }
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
