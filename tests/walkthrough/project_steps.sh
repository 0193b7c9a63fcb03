# Steps of the walkthrough (sourced by walkthrough_test.sh, with its helpers and the program
# running on the compiled sample set): nothing is lost and a project can be come back to.
#   an edit, then Open of another set: the question appears and Cancel keeps the work;
#   the save dialog with "*.bmp" chosen and a name without an ending writes a BMP;
#   Save project, quit, start again and Open project: the same panorama, byte for byte.

# The program's question about unsaved work: a visible window titled "Reriradi" other than
# the main window (whose caption names the set by now). Prints its id.
wait_question() {
  local id t=0
  while [ $t -lt 50 ]; do
    for id in $(xdotool search --onlyvisible --name "^Reriradi$" 2>/dev/null); do
      [ "$id" != "$main" ] && { echo "$id"; return 0; }
    done
    sleep 0.2
    t=$((t + 1))
  done
  return 1
}

# Answers the file dialog titled $1 with the name $2.
answer_dialog() {
  local dialog
  dialog=$(wait_window "^$1\$" 10) || { fail "no dialog \"$1\""; return 1; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.3
  xdotool key Return
}

step "an edit (Sharpen), then Open of another set: the question, and Cancel keeps the work"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F8
sleep 1
viewer_shown=$(xdotool search --onlyvisible --name "panoramic viewer" 2>/dev/null | head -1 || true)
xdotool key ctrl+o
if question=$(wait_question); then
  sleep 0.5
  shot 11-save-changes
  crop save-changes "$question"
  expect_on_screen "$question" "save changes question"
  xdotool windowactivate --sync "$question" 2>/dev/null || true
  xdotool key Escape
  sleep 1
  if xdotool search --onlyvisible --name "^Load fisheye set$" >/dev/null 2>&1; then
    fail "the set dialog opened although the question was cancelled"
  fi
  # The work stays: the viewer, when it was shown (an earlier step may have closed it), and the
  # strip window.
  if [ -n "$viewer_shown" ]; then
    xdotool search --onlyvisible --name "panoramic viewer" >/dev/null 2>&1 || fail "the viewer went away after Cancel"
  fi
  xdotool search --onlyvisible --name "^Main rect window$|^Sorvi" >/dev/null 2>&1 || fail "the strip window went away after Cancel"
else
  fail "no question about the unsaved work before Open"
fi

step "the save dialog: \"*.bmp\" chosen and panob typed is panob.bmp"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+s
if dialog=$(wait_window "^Save HV frame$" 10); then
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$work/out/panob"
  # The type list lies under the name, 24 pixels above the dialog's bottom edge: opened with a
  # click, its second entry (*.bmp) chosen with the keyboard.
  read -r _ _ _ dh <<<"$(client_of "$dialog")"
  click_in "$dialog" 150 $((dh - 24))
  sleep 0.5
  xdotool key Down Return
  sleep 0.5
  shot 12-save-bmp-chosen
  crop save-bmp-chosen "$dialog"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do [ -s "$work/out/panob.bmp" ] && break; sleep 0.2; done
  sleep 1
  if [ -s "$work/out/panob.bmp" ]; then
    [ "$(head -c 2 "$work/out/panob.bmp")" = "BM" ] || fail "panob.bmp is not a BMP"
    echo "   panob.bmp: $(identify -format '%wx%h' "$work/out/panob.bmp")"
  else
    fail "panob.bmp was not written ($(ls "$work/out" | tr '\n' ' '))"
  fi
else
  fail "no save dialog"
fi

step "Save project, quit, start again, Open project: the same panorama"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+f
sleep 0.5
xdotool key j
answer_dialog "Save project" "$work/out/work.rrproj"
for _ in $(seq 100); do [ -s "$work/out/work.rrproj" ] && break; sleep 0.2; done
sleep 1
[ -s "$work/out/work.rrproj" ] || fail "work.rrproj was not written"
# Saved: leaving asks only whether to leave.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+f
sleep 0.5
xdotool key e
if exit_box=$(wait_window "^Exit IDE$" 10); then
  xdotool windowactivate --sync "$exit_box" 2>/dev/null || true
  xdotool key Return
else
  fail "no exit question after the project was saved"
fi
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"

"$build/reriradi" >>"$work/program.log" 2>&1 &
app_pid=$!
wait_window "Reriradi" 30 >/dev/null || fail "no splash screen on the second start"
sleep 1
xdotool key Return
sleep 2
main=$(wait_window "^Reriradi$" 20) || { fail "no main window on the second start"; exit 1; }
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+f
sleep 0.5
xdotool key r
answer_dialog "Open project" "$work/out/work.rrproj"
strip=$(wait_window "^Main rect window$|^Sorvi" 60) || fail "no strip window after Open project"
sleep 2
shot 13-project-opened
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+s
answer_dialog "Save HV frame" "$work/out/again.bmp"
for _ in $(seq 100); do [ -s "$work/out/again.bmp" ] && break; sleep 0.2; done
sleep 1
if cmp -s "$work/out/panob.bmp" "$work/out/again.bmp"; then
  echo "   again.bmp is panob.bmp byte for byte"
else
  fail "the panorama of the opened project differs from the one saved before"
fi
