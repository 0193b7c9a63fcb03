#!/usr/bin/env bash
# The core alone: configure with -DRERIRADI_DESKTOP=OFF while Qt is made unfindable, build the
# core library, reriradi-cli and the core and command-line tests into build-core/, and run
# them. Fails when any part of that build asks for Qt or any test fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh
echo "core-only configure and build in build-core/"
BUILD_DIR=build-core tools/build.sh -DRERIRADI_DESKTOP=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
if grep -q '^Qt6_DIR:' build-core/CMakeCache.txt && ! grep -q '^Qt6_DIR:PATH=Qt6_DIR-NOTFOUND' build-core/CMakeCache.txt; then
  echo "core-only build found Qt: $(grep '^Qt6_DIR:' build-core/CMakeCache.txt)" >&2
  exit 1
fi
for t in reriradi-cli core_tests; do
  [ -x "build-core/$t" ] || { echo "core-only build made no $t" >&2; exit 1; }
done
if ldd build-core/reriradi-cli build-core/core_tests | grep -qi 'libQt'; then
  echo "core-only programs link Qt" >&2
  exit 1
fi
cd build-core
ctest --output-on-failure -j"$(nproc)"
