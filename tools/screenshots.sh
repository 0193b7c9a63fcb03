#!/usr/bin/env bash
# Takes pictures of the desktop program's windows under a virtual X display, for a person to
# look at: every scene of reriradi-screenshots (main window, open dialogs, tools panel, views)
# into build/screenshots/, and a picture of the whole virtual screen with the splash.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/screenshots"
mkdir -p "$out"
cmake --build build -j2 --target reriradi-screenshots reriradi >/dev/null
RERIRADI_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/reriradi-screenshots
# The splash as the program shows it at start: start the program in a scratch folder, take a
# picture of the screen, then end it.
work="$(mktemp -d)"
(
  cd "$work"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
    '$OLDPWD/build/reriradi' & pid=\$!
    sleep 3
    import -window root '$out/splash_screen.png' || true
    kill \$pid 2>/dev/null || true
    wait \$pid 2>/dev/null || true
  "
)
rm -rf "$work"
ls -1 "$out"
