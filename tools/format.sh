#!/usr/bin/env bash
# Formats the C++ sources of the checkout with clang-format and the checked-in .clang-format.
#   tools/format.sh           rewrites every file that differs, in place
#   tools/format.sh --check   changes nothing; prints the files that differ and exits 1 if any
# Only files tracked by git are looked at, so build folders and generated code stay out.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "clang-format is not installed (tools/install-deps.sh)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
differ=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    differ=1
    if [ "$check" = 1 ]; then
      echo "$f"
    else
      clang-format --style=file -i "$f"
      echo "formatted $f"
    fi
  fi
done
[ "$check" = 1 ] && [ "$differ" = 1 ] && exit 1
exit 0
