#!/usr/bin/env bash
# The house style: every C++ file as clang-format and the checked-in .clang-format make it.
set -euo pipefail
tools/install-deps.sh
if ! tools/format.sh --check; then
  echo "these files differ from the house style: run tools/format.sh" >&2
  exit 1
fi
echo "format: every C++ file in the house style"
