#!/usr/bin/env bash
# Every fuzz target of tests/fuzz for about 30 seconds (FUZZ_SECONDS), under AddressSanitizer
# and UndefinedBehaviorSanitizer: a finding fails the check.
set -euo pipefail
./fuzz "${FUZZ_SECONDS:-30}"
