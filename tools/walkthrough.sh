#!/usr/bin/env bash
# Drives the real desktop program under a virtual X display the way a person would, taking a
# picture after each step: splash, main window, Open (set dialog), positioning dialog, the
# compiled panorama in the strip window and the viewer, the options dialog.
# Pictures go to build/walkthrough/*.png. Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-$PWD/build}"
out="$build/walkthrough"
mkdir -p "$out"
work="$(mktemp -d)"
"$build/reriradi-cli" sample "$work" >/dev/null
cp "$build"/*.pdf "$work"/ 2>/dev/null || true
export RR_BIN="$build/reriradi" RR_OUT="$out" RR_WORK="$work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  shot() { sleep "${2:-1}"; import -window root "$RR_OUT/$1.png"; }
  cd "$RR_WORK"
  "$RR_BIN" & pid=$!
  shot 01-splash 3
  xdotool key Return
  shot 02-main-window 2
  main=$(xdotool search --onlyvisible --name "^Reriradi$" | head -1)
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+o
  shot 03-set-dialog 3
  # The set dialog (300 x 288 dialog units): click its Open button, centred at (230, 227).
  set=$(xdotool search --onlyvisible --name "Load fisheye set" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$set")"
  xdotool mousemove $((X + WIDTH * 230 / 300)) $((Y + HEIGHT * 227 / 288)) click 1
  shot 04-positioning 4
  # The positioning dialog: its keypad centre starts the loading.
  pos=$(xdotool search --onlyvisible --name "Correct positions" | head -1 || true)
  if [ -n "$pos" ]; then
    eval "$(xdotool getwindowgeometry --shell "$pos")"
    # The red keypad centre (STOP) starts loading and compiling the set: find its red sign in
    # the right-hand column of the dialog in the screen picture.
    cx=$((X + WIDTH * 705 / 764))
    import -window root -crop "1x${HEIGHT}+${cx}+${Y}" txt:- > "$RR_OUT/column.txt"
    cy=$(sed -n "s/^0,\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4/p" "$RR_OUT/column.txt" \
         | while read -r row r g b; do [ "$r" -gt 180 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] && { echo "$row"; break; }; done)
    rm -f "$RR_OUT/column.txt"
    xdotool mousemove "$cx" $((Y + ${cy:-200} + 4)) click 1
  fi
  shot 05-compiled 12
  strip=$(xdotool search --onlyvisible --name "Main rect window|Sorvi" | head -1 || true)
  [ -n "$strip" ] && xdotool windowfocus --sync "$strip" 2>/dev/null || true
  xdotool key ctrl+t
  shot 06-options 3
  xdotool key Escape
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
'
rm -rf "$work"
ls -1 "$out"
