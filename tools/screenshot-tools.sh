#!/usr/bin/env bash
# Pictures of the tools panel and the options dialog under Xvfb, for a person to look at:
#   tools/screenshot-tools.sh [folder]   (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
cmake --build build -j2 --target reriradi-screenshots > /dev/null
RERIRADI_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/reriradi-screenshots --gtest_filter='ToolsScreenshots.*'
ls -l "$out"
