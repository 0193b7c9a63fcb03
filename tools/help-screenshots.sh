#!/usr/bin/env bash
# Makes the pictures of the Help documents: runs the walkthrough (tests/walkthrough) under a
# virtual display and keeps its window pictures, made small (at most 620 pixels wide, a
# palette of colours), in docs/help/images/. Run it after a change that shows in a window,
# look at the pictures, and commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-$PWD/build}"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
bash tests/walkthrough/walkthrough_test.sh "$build" "$shots"
mkdir -p docs/help/images
# The main window is a bar as wide as the screen: its left end (menu, toolbar) is shown.
convert "$shots/window-main.png" -crop 640x87+0+0 +repage -colors 96 -strip PNG8:docs/help/images/main.png
for name in set-dialog positioning strip tools-panel save-dialog save-failed viewer logo-dialog options; do
  [ -e "$shots/window-$name.png" ] || { echo "no picture of $name"; continue; }
  convert "$shots/window-$name.png" -resize '620x>' -colors 96 -strip "PNG8:docs/help/images/$name.png"
done
du -ch docs/help/images/*.png | tail -1
