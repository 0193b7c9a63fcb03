#!/usr/bin/env bash
# Takes pictures of the desktop program's windows under a virtual X display, for a person to
# look at: build/screenshots/*.png. Runs the Screenshots* tests of desktop_tests (which grab the
# real windows) and a picture of the whole virtual screen with the splash.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/screenshots"
mkdir -p "$out"
cmake --build build -j2 --target desktop_tests reriradi >/dev/null
RERIRADI_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/desktop_tests --gtest_filter='Screenshots*'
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
