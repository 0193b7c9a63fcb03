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
  # The set dialog: click its Open button (168 + 62, 220 + 7 dialog units into the dialog).
  set=$(xdotool search --onlyvisible --name "Load fisheye set" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$set")"
  xdotool mousemove $((X + 230 * 3 / 2)) $((Y + 227 * 13 / 8)) click 1
  shot 04-positioning 4
  # The positioning dialog: its keypad centre starts the loading.
  pos=$(xdotool search --onlyvisible --name "Correct positions" | head -1 || true)
  if [ -n "$pos" ]; then
    eval "$(xdotool getwindowgeometry --shell "$pos")"
    # The red keypad centre (STOP) starts loading and compiling the set.
    xdotool mousemove $((X + WIDTH * 705 / 764)) $((Y + 217)) click 1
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
