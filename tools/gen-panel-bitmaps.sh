#!/usr/bin/env bash
# Redraws the tools panel's bitmaps (resources/panel/*.bmp) with resources/panel_bitmaps.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 resources/panel_bitmaps.cpp -o "$tmp/panel_bitmaps"
mkdir -p resources/panel
"$tmp/panel_bitmaps" resources/panel
