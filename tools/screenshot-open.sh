#!/usr/bin/env bash
# Takes pictures of the fisheye set dialog and the positioning dialog under Xvfb into
# build/screenshots/ (set_dialog.png, positioning_landscape.png, positioning_portrait.png).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j2 --target desktop_tests reriradi-cli
out="$PWD/build/screenshots"
mkdir -p "$out"
RERIRADI_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/desktop_tests --gtest_filter='OpenScreenshots.*'
ls -l "$out"
