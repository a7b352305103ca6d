#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
files=$(git ls-files '*.cpp' '*.h')
[ -z "$files" ] && exit 0
bad=$(for f in $files; do [ -f "$f" ] && ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1 && echo "$f"; done || true)
if [ -n "$bad" ]; then
  echo "Not formatted (run 'make format'):"; echo "$bad"; exit 1
fi
