#!/usr/bin/env bash
# Formats the C++ sources with clang-format 14 in the style of .clang-format.
#   scripts/format.sh [files]           formats in place
#   scripts/format.sh --check [files]   lists the files that differ; exit 1 if any
#   scripts/format.sh --diff [files]    shows what would change; changes nothing
# Without files: every .cpp, .h and .hpp file git tracks.
#   CLANG_FORMAT   the program to use (default clang-format-14)
set -euo pipefail
cd "$(dirname "$0")/.."
cf="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$cf" >/dev/null 2>&1; then
  echo "format: $cf not found; install clang-format-14 (scripts/deps.sh test)" >&2
  exit 2
fi
mode=fix
case "${1:-}" in
  --check) mode=check; shift ;;
  --diff) mode=diff; shift ;;
esac
[ "${1:-}" = "--" ] && shift
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp')
fi

differ=0
for f in "${files[@]}"; do
  case "$mode" in
    fix) "$cf" -i --style=file "$f" ;;
    check) "$cf" --style=file "$f" | cmp -s - "$f" || { echo "$f"; differ=1; } ;;
    diff) "$cf" --style=file "$f" | diff -u --label "a/$f" --label "b/$f" "$f" - || true ;;
  esac
done
[ "$mode" = check ] && [ "$differ" -ne 0 ] && exit 1
exit 0
