#!/usr/bin/env bash
# Configures and builds everything into build/ with all cores. Extra arguments go to the
# configure step (for instance -DRERIRADI_DESKTOP=OFF for the core and the command-line tool
# alone). BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
# ccache with paths relative to the checkout, so that several checkouts share one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" > "$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
cmake --build "$dir" -j"$(nproc)"
