#!/usr/bin/env bash
# The core and command-line tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (no desktop program): any memory error, leak or undefined behaviour fails the check.
set -euo pipefail
tools/install-deps.sh
BUILD_DIR=build-asan tools/build.sh -DRERIRADI_DESKTOP=OFF -DRERIRADI_BENCH=OFF -DRERIRADI_SANITIZE=ON >build-asan-build.log 2>&1 ||
  { tail -30 build-asan-build.log; exit 1; }
cd build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j"$(nproc)"
