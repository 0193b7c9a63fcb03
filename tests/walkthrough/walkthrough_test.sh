#!/usr/bin/env bash
# The desktop program used as a person uses it, on a virtual X display with a window manager
# (openbox): splash -> Open -> positioning -> STOP -> strip window -> save a JPEG -> viewer,
# -> Auto align stopped with Esc -> Auto align and Undo -> Level and Undo, then the logo and
# options dialogs. It checks what the person sees: every window's frame (caption included) on
# screen, no window over another's caption, the strip window below the main window's frame,
# the viewer beside it and visible once the set is compiled, a 3:2 picture's fisheye circle
# round in the positioning dialog, the saved JPEG a 2:1 fine render, a save that cannot be
# written told in a message box with nothing written, a Cancel button in the progress bar
# while Auto align searches and Esc leaving the set as it was without a box, Auto align's
# outcome in a box, and Undo taking it back. A picture of the screen is taken at each step.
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

# The program's visible windows, bottom to top as the window manager stacks them.
stacked_windows() {
  local visible w
  visible=" $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | tr '\n' ' ') "
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    case "$visible" in *" $((w)) "*) echo $((w)) ;; esac
  done
}

# Checks that no window of the program lies over the caption of a window stacked below it
# (the band of the frame above the client area: title, buttons). $1 names the moment; windows
# given after it may be covered.
expect_captions_free() {
  local ids i j fx fy fw fh cx cy cw ch ox oy ow oh spared=" ${*:2} "
  mapfile -t ids < <(stacked_windows)
  for ((i = 0; i < ${#ids[@]}; i++)); do
    case "$spared" in *" ${ids[i]} "*) continue ;; esac
    read -r fx fy fw fh <<<"$(frame_of "${ids[i]}")"
    read -r cx cy cw ch <<<"$(client_of "${ids[i]}")"
    for ((j = i + 1; j < ${#ids[@]}; j++)); do
      read -r ox oy ow oh <<<"$(frame_of "${ids[j]}")"
      if [ "$ox" -lt $((fx + fw)) ] && [ $((ox + ow)) -gt "$fx" ] && [ "$oy" -lt "$cy" ] && [ $((oy + oh)) -gt "$fy" ]; then
        fail "$1: \"$(xdotool getwindowname "${ids[j]}")\" at ($ox, $oy) ${ow}x${oh} covers the caption of \"$(xdotool getwindowname "${ids[i]}")\" (rows $fy to $((cy - 1)), columns $fx to $((fx + fw - 1)))"
      fi
    done
  done
}

# Checks that window $1 (named $2) is mapped and that windows above it cover at most a tenth
# of its frame and nothing of its caption.
expect_visible() {
  local ids k at=-1 fx fy fw fh ox oy ow oh covered=0 w h
  mapfile -t ids < <(stacked_windows)
  for ((k = 0; k < ${#ids[@]}; k++)); do [ "${ids[k]}" -eq "$1" ] && at=$k; done
  [ "$at" -ge 0 ] || { fail "$2 is not shown"; return; }
  read -r fx fy fw fh <<<"$(frame_of "$1")"
  for ((k = at + 1; k < ${#ids[@]}; k++)); do
    read -r ox oy ow oh <<<"$(frame_of "${ids[k]}")"
    w=$(( (ox + ow < fx + fw ? ox + ow : fx + fw) - (ox > fx ? ox : fx) ))
    h=$(( (oy + oh < fy + fh ? oy + oh : fy + fh) - (oy > fy ? oy : fy) ))
    [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && covered=$((covered + w * h))
  done
  if [ $((covered * 10)) -gt $((fw * fh)) ]; then
    fail "$2: $covered of its $((fw * fh)) frame pixels lie under other windows"
  else
    echo "   $2: frame at ($fx, $fy) ${fw}x${fh}, $covered pixels of it covered"
  fi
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

step "start: the program in a folder prepared with a 3:2 sample set"
"$build/reriradi-cli" sample --size 1440x960 "$work" >/dev/null
# Picture 2 placed one and a half degrees off (the camera values beside HV_ST.INI): the set
# opens a little misaligned, for Auto align to mend.
printf 'shot1 = 0 0 0 1\nshot2 = 121.5 0 0 1\nshot3 = 240 0 0 1\n' >"$work/HV_ST.CAM"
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
expect_captions_free "start"
read -r mx my mw mh <<<"$(client_of "$main")"
read -r _ main_frame_y _ main_frame_h <<<"$(frame_of "$main")"
main_frame_bottom=$((main_frame_y + main_frame_h))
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
expect_captions_free "set dialog"
# Its Open button, centred at (230, 227) of the 300 x 288 dialog units.
read -r cx cy cw ch <<<"$(client_of "$set")"
click_in "$set" $((cw * 230 / 300)) $((ch * 227 / 288))

step "positioning"
pos=$(wait_window "Correct positions" 60) || { fail "no positioning dialog"; exit 1; }
sleep 2
shot 04-positioning
crop positioning "$pos"
expect_on_screen "$pos" "positioning dialog"
expect_captions_free "positioning"
# The picture keeps its aspect: the fisheye circle of the 3:2 pictures is as wide as it is high
# on the screen. Measured in the preview (6, 7 to 648, 489 of the client area) as the box
# around the picture's lit pixels, once the drawn square, cross and circle are painted out.
read -r px py pw ph <<<"$(client_of "$pos")"
disc=$(convert "$out/04-positioning.png" -crop "638x478+$((px + 8))+$((py + 9))" +repage \
  -fuzz 4% -fill black -opaque '#808080' -opaque '#00ff00' -opaque '#006400' -opaque '#0000ff' \
  -fuzz 12% -format '%@' info:)
disc_w=${disc%%x*} disc_h=${disc#*x}; disc_h=${disc_h%%+*}
echo "   fisheye circle in the preview: ${disc_w} x ${disc_h} pixels"
if [ -z "$disc_w" ] || [ "$disc_w" -lt 100 ] || [ $(( (disc_w - disc_h) * (disc_w - disc_h) )) -gt 9 ]; then
  fail "the fisheye circle shows as ${disc_w} x ${disc_h} pixels, not round"
fi
# STOP (" Run process of stitching "): the red sign in the right-hand column of the dialog.
colx=$((px + pw * 705 / 764))
stop_y=$(convert "$out/04-positioning.png" -crop "1x${ph}+${colx}+${py}" +repage txt:- |
  sed -n 's/^0,\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4/p' |
  while read -r row r g b; do
    [ "$r" -gt 180 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] && { echo "$row"; break; }
  done || true)
[ -n "$stop_y" ] || { fail "no STOP sign found in the positioning dialog"; exit 1; }
# Enter is the red sign.
xdotool windowactivate --sync "$pos" 2>/dev/null || true
xdotool key Return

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
[ "$ty" -ge "$main_frame_bottom" ] || fail "strip window frame at y $ty overlaps the main window's frame (ends at $main_frame_bottom)"
expect_all_on_screen
expect_visible "$viewer" "viewer after the compile"
expect_captions_free "compiled"
# Raising the main window (as any toolbar use does) leaves the strip window's caption free.
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5
expect_captions_free "main window raised"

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
  # Over the window worked in (the strip window), not at the screen's top over the main window.
  read -r bx by bw bh <<<"$(frame_of "$box")"
  read -r tx ty tw th <<<"$(frame_of "$strip")"
  cx=$((bx + bw / 2)) cy=$((by + bh / 2))
  if [ "$by" -lt "$main_frame_bottom" ] || [ "$cx" -lt "$tx" ] || [ "$cx" -ge $((tx + tw)) ] ||
     [ "$cy" -lt "$ty" ] || [ "$cy" -ge $((ty + th)) ]; then
    fail "the failure message at ($bx, $by) ${bw}x${bh} is not over the strip window at ($tx, $ty) ${tw}x${th}"
  fi
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
else
  fail "no message box after a save that cannot be written"
fi
after=$(ls -A "$work" | sort | tr '\n' ' ')
[ "$before" = "$after" ] || fail "files changed: before [$before] after [$after]"
[ -f "$work/not-a-folder" ] && [ ! -s "$work/not-a-folder" ] || fail "not-a-folder was changed"

step "the saved JPEG is the fine render: the ground reaches the last row"
# The engine's own panorama leaves its last two rows (at the nadir) sky-blue or black; the
# fine render Save writes shows the ground there as in the rows above.
if [ -s "$work/out/pano.jpg" ]; then
  row_mean() { convert "$work/out/pano.jpg" -crop "${jw}x1+0+$1" +repage -resize 1x1! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
  read -r ur ug ub <<<"$(row_mean $((jh - 3)))"
  for last in 1 2; do
    read -r lr lg lb <<<"$(row_mean $((jh - last)))"
    d=$(( (lr > ur ? lr - ur : ur - lr) + (lg > ug ? lg - ug : ug - lg) + (lb > ub ? lb - ub : ub - lb) ))
    echo "   row $last from the bottom ($lr, $lg, $lb), the third ($ur, $ug, $ub)"
    [ "$d" -le 40 ] || fail "row $last from the bottom of pano.jpg differs from the ground above it by $d: not the fine render"
  done
fi

step "Auto align: progress, then its outcome in a box; Undo takes it back"
read -r sx sy sw sh <<<"$(client_of "$strip")"
xdotool windowactivate --sync "$strip" 2>/dev/null || true
sleep 1
import -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$work/strip-before.png"

step "Auto align stopped with Esc: Cancel in the progress bar, no box, the strip as it was"
# The right end of the progress bar's frame (dialog units 410 to 438 of the 678 x 30 client
# area), where the Cancel button shows while an operation runs.
read -r mx my mw mh <<<"$(client_of "$main")"
# (The 30 units are the bottom 49 pixels of the client area, below the menu bar.)
bar="$((mw * 28 / 678))x$((49 * 8 / 30))+$((mx + mw * 410 / 678))+$((my + mh - 49 + 49 * 1 / 30))"
import -window root -crop "$bar" +repage "$work/bar-idle.png"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F6
# Esc as soon as the Cancel button shows: the search takes about a second here.
shown=0
for _ in $(seq 50); do
  import -window root -crop "$bar" +repage "$work/bar-running.png"
  shown=$(compare -metric AE -fuzz 3% "$work/bar-idle.png" "$work/bar-running.png" null: 2>&1 || true)
  [ "${shown%%.*}" -gt 20 ] 2>/dev/null && break
done
xdotool key Escape
echo "   progress bar pixels changed by the Cancel button: $shown"
[ "${shown%%.*}" -gt 20 ] 2>/dev/null || fail "no Cancel button in the progress bar while Auto align runs ($shown pixels)"
cp "$work/bar-running.png" "$out/window-progress-bar-cancel.png"
if stray=$(wait_window "^Auto align$" 4); then
  fail "Auto align stopped with Esc still showed its outcome box"
  xdotool windowactivate --sync "$stray" 2>/dev/null || true
  xdotool key Return
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key ctrl+z  # the next steps start from the set as it was
  sleep 2
fi
sleep 1
shot 11-auto-align-cancelled
crop main-auto-align-cancelled "$main"
xdotool windowactivate --sync "$strip" 2>/dev/null || true
sleep 1
import -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$work/strip-cancelled.png"
left=$(compare -metric AE -fuzz 3% "$work/strip-before.png" "$work/strip-cancelled.png" null: 2>&1 || true)
echo "   strip pixels changed by the stopped Auto align: $left"
[ "${left%%.*}" -le $((sw / 2)) ] 2>/dev/null || fail "the stopped Auto align changed $left strip pixels"

step "Auto align: progress, then its outcome in a box; Undo takes it back"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F6
notice=$(wait_window "^Auto align$" 120) || fail "no outcome box after Auto align"
if [ -n "${notice:-}" ]; then
  sleep 0.5
  shot 11-auto-align-outcome
  crop auto-align-outcome "$notice"
  expect_on_screen "$notice" "Auto align outcome"
  read -r nx ny nw nh <<<"$(client_of "$notice")"
  [ "$nw" -ge 200 ] && [ "$nh" -ge 60 ] || fail "the outcome box is ${nw}x${nh}: too small to show its words"
  xdotool windowactivate --sync "$notice" 2>/dev/null || true
  xdotool key Return
  sleep 1
  xdotool windowactivate --sync "$strip" 2>/dev/null || true
  sleep 1
  import -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$work/strip-aligned.png"
  shot 12-auto-aligned
  changed=$(compare -metric AE -fuzz 3% "$work/strip-before.png" "$work/strip-aligned.png" null: 2>&1 || true)
  echo "   strip pixels changed by Auto align: $changed"
  [ "${changed%%.*}" -gt $((sw * sh / 400)) ] 2>/dev/null || fail "Auto align hardly changed the misaligned set ($changed pixels)"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key ctrl+z
  sleep 2
  xdotool windowactivate --sync "$strip" 2>/dev/null || true
  sleep 1
  import -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$work/strip-undone.png"
  shot 13-auto-align-undone
  left=$(compare -metric AE -fuzz 3% "$work/strip-before.png" "$work/strip-undone.png" null: 2>&1 || true)
  echo "   strip pixels still changed after Undo: $left"
  [ "${left%%.*}" -le $((sw / 2)) ] 2>/dev/null || fail "Undo after Auto align left $left pixels changed"
fi

step "Level: its outcome in a box; Undo takes it back"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key shift+F6
level_box=$(wait_window "^Level$" 60) || fail "no outcome box after Level"
if [ -n "${level_box:-}" ]; then
  sleep 0.5
  shot 14-level-outcome
  crop level-outcome "$level_box"
  expect_on_screen "$level_box" "Level outcome"
  xdotool windowactivate --sync "$level_box" 2>/dev/null || true
  xdotool key Return
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key ctrl+z
  sleep 2
  xdotool windowactivate --sync "$strip" 2>/dev/null || true
  sleep 1
  import -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$work/strip-level-undone.png"
  left=$(compare -metric AE -fuzz 3% "$work/strip-before.png" "$work/strip-level-undone.png" null: 2>&1 || true)
  echo "   strip pixels changed after Level and Undo: $left"
  [ "${left%%.*}" -le $((sw / 2)) ] 2>/dev/null || fail "Undo after Level left $left pixels changed"
fi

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
  expect_captions_free "logo dialog"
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
  expect_captions_free "options dialog"
  xdotool key Escape
fi

step "the strip window maximised keeps the main window in sight"
read -r tx ty tw th <<<"$(frame_of "$strip")"
xdotool mousemove $((tx + tw / 2)) $((ty + 6)) click --repeat 2 --delay 80 1  # the caption, twice
sleep 1.5
shot 12-strip-maximised
read -r tx ty tw th <<<"$(frame_of "$strip")"
echo "   strip window: frame at ($tx, $ty) ${tw}x${th}"
[ "$ty" -ge "$main_frame_bottom" ] || fail "the maximised strip window at y $ty covers the main window (ends at $main_frame_bottom)"
[ $((ty + th)) -ge $((screen_h - 2)) ] && [ $((tx + tw)) -ge $((screen_w - 2)) ] ||
  fail "the maximised strip window at ($tx, $ty) ${tw}x${th} does not fill the room below the main window"
expect_captions_free "strip window maximised" "$viewer"  # it may hide the viewer, not the main window

step "the viewer's close box hides it"
xdotool windowactivate --sync "$viewer" 2>/dev/null || true
sleep 0.5
xdotool key alt+F4
sleep 1
if xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$viewer"; then
  fail "the viewer is still shown after its close box"
fi
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the viewer's close box"
shot 11-viewer-closed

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
