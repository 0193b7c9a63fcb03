#!/usr/bin/env bash
# The desktop program used as a person uses it, on a virtual X display with a window manager
# (openbox): splash -> Open -> positioning -> STOP -> strip window -> save a JPEG -> viewer,
# then the logo and options dialogs. It checks what the person sees: every window's frame
# (caption included) on screen, the strip window below the main window's toolbar, the saved
# JPEG a 2:1 picture, and a save that cannot be written told in a message box with nothing
# written. A picture of the screen is taken at each step.
#
# Usage: walkthrough_test.sh BUILD_DIR [OUT_DIR]   (pictures go to OUT_DIR, default
# BUILD_DIR/walkthrough). Needs Xvfb, openbox, xdotool, x11-utils and imagemagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
out="${2:-}"; out="${out:-$build/walkthrough}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/*.png
for tool in Xvfb openbox xdotool xwininfo xprop import identify compare; do
  command -v "$tool" >/dev/null || { echo "walkthrough: $tool is missing (tools/install-deps.sh)"; exit 1; }
done

work="$(mktemp -d)"
screen_w=1280 screen_h=1024
display_pid="" wm_pid="" app_pid=""
cleanup() {
  for p in $app_pid $wm_pid $display_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  import -window root "$out/failure-$failures.png" 2>/dev/null || true
}
step() { echo "-- $*"; }

# A free display number.
for n in $(seq 91 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
export DISPLAY="$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
Xvfb "$DISPLAY" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
display_pid=$!
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || true
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

shot() { import -window root "$out/$1.png"; }
# A picture of one window with its frame: window-NAME.png.
crop() {
  local x y w h
  read -r x y w h <<<"$(frame_of "$2")"
  [ "$x" -lt 0 ] && { w=$((w + x)); x=0; }
  [ "$y" -lt 0 ] && { h=$((h + y)); y=0; }
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/window-$1.png" || true
}

# Waits up to $2 seconds (default 60) for a visible window whose name matches $1; prints its id.
wait_window() {
  local id="" t=0 limit=$(( ${2:-60} * 5 ))
  while [ $t -lt $limit ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
    t=$((t + 1))
  done
  return 1
}

# The client area of a window on the screen: "x y width height".
client_of() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")" \
       "$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")" \
       "$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$info")" \
       "$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$info")"
}

# The frame of a window as the window manager drew it, caption included: "x y width height"
# (the client area widened by the frame extents the window manager announces).
frame_of() {
  local x y w h left=0 right=0 top=0 bottom=0 ext
  read -r x y w h <<<"$(client_of "$1")"
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  [ -n "$ext" ] && read -r left right top bottom <<<"$ext"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Checks that the frame of window $1 (named $2) lies wholly on the screen.
expect_on_screen() {
  local x y w h
  read -r x y w h <<<"$(frame_of "$1")"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt $screen_w ] || [ $((y + h)) -gt $screen_h ]; then
    fail "$2: frame at ($x, $y) ${w}x${h} is not wholly on the ${screen_w}x${screen_h} screen"
  else
    echo "   $2: frame at ($x, $y) ${w}x${h}"
  fi
}

# Checks every visible top-level window of the program.
expect_all_on_screen() {
  local id name
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    [ -n "$name" ] || continue
    expect_on_screen "$id" "$name"
  done
}

# Clicks at (x, y) of the client area of window $1.
click_in() {
  local x y w h
  read -r x y w h <<<"$(client_of "$1")"
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# Types a name into the save dialog (its file name box has the focus) and confirms it.
save_as() {
  local dialog
  dialog=$(wait_window "^Save HV frame$" 10) || { fail "no save dialog"; return 1; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  sleep 0.3
  [ -e "$out/window-save-dialog.png" ] || crop save-dialog "$dialog"
  xdotool key Return
}

step "start: the program in a folder prepared with the sample set"
"$build/reriradi-cli" sample "$work" >/dev/null
mkdir -p "$work/out"
touch "$work/not-a-folder"  # a "folder" nothing can be written into, even by root
cd "$work"
"$build/reriradi" >"$work/program.log" 2>&1 &
app_pid=$!

step "splash"
splash=$(wait_window "Reriradi" 30) || { fail "no splash screen"; exit 1; }
sleep 1
shot 01-splash
xdotool key Return

step "main window"
sleep 2
main=$(wait_window "^Reriradi$" 20) || { fail "no main window"; exit 1; }
shot 02-main-window
crop main "$main"
expect_on_screen "$main" "main window"
# The tools panel lies over the main window's left end: it must be stacked above it.
panel=$(wait_window "^Tools$" 10) || fail "no tools panel"
if [ -n "${panel:-}" ]; then
  expect_on_screen "$panel" "tools panel"
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  main_at=-1 panel_at=-1 k=0
  for w in $stacking; do
    [ $((w)) -eq "$main" ] && main_at=$k
    [ $((w)) -eq "$panel" ] && panel_at=$k
    k=$((k + 1))
  done
  [ "$panel_at" -gt "$main_at" ] || fail "the tools panel is stacked below the main window"
fi
read -r mx my mw mh <<<"$(client_of "$main")"
# The toolbar buttons end 17 dialog units (28 pixels) below the top of the 30-unit (49-pixel)
# client area at the bottom of the main window.
toolbar_bottom=$((my + mh - 49 + 28))

step "Open: the set dialog"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+o
set=$(wait_window "^Load fisheye set$" 20) || { fail "no set dialog"; exit 1; }
sleep 1
shot 03-set-dialog
crop set-dialog "$set"
expect_on_screen "$set" "set dialog"
read -r sx sy sw sh <<<"$(frame_of "$set")"
[ "$sy" -ge "$toolbar_bottom" ] || fail "set dialog frame at y $sy covers the toolbar (ends at $toolbar_bottom)"
# Its Open button, centred at (230, 227) of the 300 x 288 dialog units.
read -r cx cy cw ch <<<"$(client_of "$set")"
click_in "$set" $((cw * 230 / 300)) $((ch * 227 / 288))

step "positioning"
pos=$(wait_window "Correct positions" 60) || { fail "no positioning dialog"; exit 1; }
sleep 2
shot 04-positioning
crop positioning "$pos"
expect_on_screen "$pos" "positioning dialog"
# STOP (" Run process of stitching "): the red sign in the right-hand column of the dialog.
read -r px py pw ph <<<"$(client_of "$pos")"
colx=$((px + pw * 705 / 764))
stop_y=$(convert "$out/04-positioning.png" -crop "1x${ph}+${colx}+${py}" +repage txt:- |
  sed -n 's/^0,\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4/p' |
  while read -r row r g b; do
    [ "$r" -gt 180 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] && { echo "$row"; break; }
  done || true)
[ -n "$stop_y" ] || { fail "no STOP sign found in the positioning dialog"; exit 1; }
xdotool mousemove "$colx" $((py + stop_y + 4)) click 1

step "compiling: the strip window and the viewer"
strip=$(wait_window "^Main rect window$|^Sorvi" 240) || { fail "no strip window"; exit 1; }
viewer=$(wait_window "panoramic viewer" 240) || { fail "no viewer window"; exit 1; }
# The set is compiled once Save answers (commands are ignored while the program is busy).
saved_dialog=""
for _ in $(seq 90); do
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key ctrl+s
  if saved_dialog=$(wait_window "^Save HV frame$" 2); then break; fi
done
[ -n "$saved_dialog" ] || { fail "Save never answered"; exit 1; }
xdotool key Escape
sleep 1
xdotool windowactivate --sync "$strip" 2>/dev/null || true
sleep 1
shot 05-strip-window
crop strip "$strip"
panel=$(xdotool search --onlyvisible --name "^Tools$" 2>/dev/null | tail -1 || true)
[ -n "$panel" ] && crop tools-panel "$panel"
read -r tx ty tw th <<<"$(frame_of "$strip")"
[ "$ty" -ge "$toolbar_bottom" ] || fail "strip window frame at y $ty covers the toolbar (ends at $toolbar_bottom)"
expect_all_on_screen

step "save the panorama as a JPEG"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+s
save_as "$work/out/pano"   # no ending: written as pano.jpg
for _ in $(seq 100); do [ -s "$work/out/pano.jpg" ] && break; sleep 0.2; done
sleep 1
if [ -s "$work/out/pano.jpg" ]; then
  read -r jw jh <<<"$(identify -format '%w %h' "$work/out/pano.jpg")"
  if [ "$jw" -gt 0 ] && [ "$jw" -eq $((2 * jh)) ]; then echo "   pano.jpg: ${jw}x${jh}"
  else fail "pano.jpg is ${jw}x${jh}, not 2:1"; fi
else
  fail "pano.jpg was not written"
fi

step "save where nothing can be written: a message box, no file"
before=$(ls -A "$work" | sort | tr '\n' ' ')
xdotool key ctrl+s
save_as "$work/not-a-folder/pano.jpg"
box=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --name "^Reriradi$" 2>/dev/null); do
    [ "$id" != "$main" ] && box=$id
  done
  [ -n "$box" ] && break
  sleep 0.2
done
if [ -n "$box" ]; then
  sleep 0.5
  shot 06-save-failed
  crop save-failed "$box"
  expect_on_screen "$box" "failure message"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
else
  fail "no message box after a save that cannot be written"
fi
after=$(ls -A "$work" | sort | tr '\n' ' ')
[ "$before" = "$after" ] || fail "files changed: before [$before] after [$after]"
[ -f "$work/not-a-folder" ] && [ ! -s "$work/not-a-folder" ] || fail "not-a-folder was changed"

step "the viewer"
sleep 1
xdotool windowactivate --sync "$viewer" 2>/dev/null || true
sleep 1
shot 07-viewer
crop viewer "$viewer"
read -r vx vy vw vh <<<"$(client_of "$viewer")"
import -window root -crop "${vw}x${vh}+${vx}+${vy}" "$work/view-before.png"
# Shift held for a second and a half zooms in step after step, not once.
xdotool keydown shift
sleep 1.5
xdotool keyup shift
sleep 0.5
import -window root -crop "${vw}x${vh}+${vx}+${vy}" "$work/view-after.png"
shot 08-viewer-zoomed
diff_pixels=$(compare -metric AE -fuzz 5% "$work/view-before.png" "$work/view-after.png" null: 2>&1 || true)
echo "   pixels changed by the held Shift: $diff_pixels"
[ "${diff_pixels%%.*}" -gt $((vw * vh / 4)) ] 2>/dev/null || fail "holding Shift hardly changed the view ($diff_pixels pixels)"

step "the logo dialog"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+a
logo=$(wait_window "^Add the logotype" 10) || fail "no logo dialog"
if [ -n "${logo:-}" ]; then
  sleep 1
  shot 09-logo-dialog
  crop logo-dialog "$logo"
  expect_on_screen "$logo" "logo dialog"
  xdotool key Escape
fi

step "the options dialog"
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+t
options=$(wait_window "^Options$" 10) || fail "no options dialog"
if [ -n "${options:-}" ]; then
  sleep 1
  shot 10-options
  crop options "$options"
  expect_on_screen "$options" "options dialog"
  xdotool key Escape
fi

# Nothing lost, and a project to come back to.
source "$here/project_steps.sh"

kill "$app_pid" 2>/dev/null || true
echo "pictures in $out"
if [ $failures -gt 0 ]; then
  echo "walkthrough: $failures failure(s)"
  echo "---- program output"; cat "$work/program.log" || true
  exit 1
fi
echo "walkthrough: all checks passed"
