#!/usr/bin/env bash
# Formats every C++ file of the project with its .clang-format. With --check
# it changes nothing and fails, naming the files, when one differs.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  mapfile -t differ < <(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  if [ "${#differ[@]}" -gt 0 ]; then
    printf 'format: %s differs from .clang-format\n' "${differ[@]}" >&2
    echo "format: run scripts/format.sh to format them" >&2
    exit 1
  fi
  exit 0
fi
clang-format -i "${files[@]}"
