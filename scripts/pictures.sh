#!/usr/bin/env bash
# Draws the README's pictures of the main screens from the demo set-up
# (tools/make_demo, the group sets of doc/pictures/sets.txt):
#   scripts/pictures.sh            into doc/pictures/
#   scripts/pictures.sh DIR        into DIR
#   scripts/pictures.sh --check    draws them afresh and fails when a
#                                  committed picture differs; the new ones
#                                  are left in $PICTURES_ACTUAL (default
#                                  build/pictures-actual) to look at
# BUILD_DIR (default build) holds mendrix, make_demo and screen_pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build}" && pwd)"
mode=draw
out="$root/doc/pictures"
if [ "${1:-}" = --check ]; then
  mode=check
elif [ -n "${1:-}" ]; then
  out="$(mkdir -p "$1" && cd "$1" && pwd)"
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mx-pictures-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/drawn"
"$build/make_demo" "$scratch/fe" "$scratch" >/dev/null
(cd "$scratch" && MENDRIX="$scratch" FE=fe "$build/mendrix" --load "$root/doc/pictures/sets.txt")
(cd "$scratch" && MENDRIX="$scratch" FE=fe FD=fe/ "$build/screen_pictures" "$scratch/drawn")

if [ "$mode" = draw ]; then
  cp "$scratch"/drawn/*.svg "$out"/
  exit 0
fi
actual="${PICTURES_ACTUAL:-$build/pictures-actual}"
status=0
for f in "$scratch"/drawn/*.svg; do
  name="$(basename "$f")"
  if ! cmp -s "$f" "$root/doc/pictures/$name"; then
    mkdir -p "$actual"
    cp "$f" "$actual/$name"
    echo "pictures: doc/pictures/$name is not what the program draws now; drawn: $actual/$name" >&2
    echo "          (bash scripts/pictures.sh draws them all again)" >&2
    status=1
  fi
done
exit $status
