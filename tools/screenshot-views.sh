#!/usr/bin/env bash
# Screenshots of the strip window and the 360-degree viewer with a compiled sample set, under
# Xvfb: writes strip_window.png, viewer_window.png and screen.png into the folder given
# (default build/screenshots/views).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots/views}")"
cmake --build build -j2 --target reriradi-screenshots
RERIRADI_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/reriradi-screenshots --gtest_filter='ViewScreenshots.*'
echo "screenshots in $out"
