#!/usr/bin/env bash
# Takes pictures of the fisheye set dialog and the positioning dialog under Xvfb into
# build/screenshots/ (set_dialog.png, positioning_landscape.png, positioning_portrait.png).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j2 --target reriradi-screenshots
out="$PWD/build/screenshots"
RERIRADI_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/reriradi-screenshots --gtest_filter='OpenScreenshots.*'
ls -l "$out"
