#!/usr/bin/env bash
# Installs what building and testing need on a Debian/Ubuntu machine.  Does
# nothing (and needs no network) when everything is already there.
set -euo pipefail

missing=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_cmd cmake cmake
need_cmd g++ g++
need_cmd make make
need_cmd pkg-config pkg-config
need_cmd tmux tmux
need_cmd python3 python3
need_cmd clang++-14 clang-14   # the fuzz targets (scripts/fuzz.sh)
need_cmd clang-format-14 clang-format-14   # the code style (scripts/format.sh)
compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-14-dev)
if command -v pkg-config >/dev/null 2>&1; then
  pkg-config --exists ncursesw || missing+=(libncurses-dev)
  pkg-config --exists sqlite3 || missing+=(libsqlite3-dev)
else
  missing+=(libncurses-dev libsqlite3-dev)
fi
have_gtest_lib() {
  local f
  for f in /usr/lib/*/libgtest.a /usr/lib/libgtest.a /usr/lib/*/libgtest.so /usr/lib/libgtest.so; do
    [ -e "$f" ] && return 0
  done
  return 1
}
if [ ! -f /usr/include/gtest/gtest.h ] || ! have_gtest_lib; then
  missing+=(libgtest-dev googletest)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "deps: missing ${missing[*]}; please install them (no apt-get here)" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
