#!/usr/bin/env bash
# Drives the real desktop program under a virtual X display with a window manager, the way a
# person would, checking what they see and taking a picture at each step: the walkthrough
# test of tests/walkthrough/. Pictures go to build/walkthrough/*.png (or OUT_DIR).
# Usage: tools/walkthrough.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/walkthrough/walkthrough_test.sh "${1:-$PWD/build}" "${2:-}"
