#!/usr/bin/env bash
# Installs what is missing on a Debian/Ubuntu machine.  Does nothing (and
# needs no network) when everything is already there.
#   deps.sh [build]   building and running mendrix: cmake, ninja, g++,
#                     make, pkg-config, ncurses (scripts/run-demo.sh; the
#                     default)
#   deps.sh package   the same and dpkg-dev, for cpack -G DEB
#   deps.sh test      all of that and the test tools: GoogleTest, tmux,
#                     python3, strace, SQLite, ncurses-term, clang-14 with
#                     its fuzzer runtime, clang-format-14, lintian, xterm,
#                     Xvfb and xdotool, and on x86 the 32-bit compilers and
#                     ncurses
#                     (scripts/test.sh)
set -euo pipefail
mode="${1:-build}"
case "$mode" in
  build|package|test) ;;
  *) echo "usage: deps.sh [build|package|test]" >&2; exit 2 ;;
esac

missing=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_pc() {
  if command -v pkg-config >/dev/null 2>&1; then
    pkg-config --exists "$1" || missing+=("$2")
  else
    missing+=("$2")
  fi
}
have_gtest_lib() {
  local f
  for f in /usr/lib/*/libgtest.a /usr/lib/libgtest.a /usr/lib/*/libgtest.so /usr/lib/libgtest.so; do
    [ -e "$f" ] && return 0
  done
  return 1
}

need_cmd cmake cmake
need_cmd g++ g++
need_cmd make make
need_cmd ninja ninja-build   # the generator of the release and asan presets
need_cmd pkg-config pkg-config
need_pc ncursesw libncurses-dev
if [ "$mode" != build ]; then
  need_cmd dpkg-shlibdeps dpkg-dev   # cpack -G DEB and the package test
fi
if [ "$mode" = test ]; then
  need_cmd tmux tmux
  # direct-colour terminal descriptions (xterm-direct, tmux-direct) for the colour tests
  [ -e /usr/share/terminfo/x/xterm-direct ] || [ -e /lib/terminfo/x/xterm-direct ] || missing+=(ncurses-term)
  need_cmd python3 python3
  need_cmd strace strace   # the order of a save's system calls (tests/e2e/test_shared_directory.py)
  need_cmd lintian lintian   # the package test checks the .deb with it
  need_cmd clang++-14 clang-14   # the fuzz targets (scripts/fuzz.sh)
  need_cmd clang-format-14 clang-format-14   # the code style (scripts/format.sh)
  compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-14-dev)
  need_pc sqlite3 libsqlite3-dev   # the sort benchmark's baseline
  need_cmd xterm xterm   # tests/e2e/test_xterm.py: a real xterm window
  need_cmd Xvfb xvfb     # on a virtual display,
  [ -d /usr/share/fonts/X11/misc ] && compgen -G "/usr/share/fonts/X11/misc/*6x13*" >/dev/null ||
    missing+=(xfonts-base)   # whose default font "fixed" it needs (only recommended by xvfb)
  need_cmd xdotool xdotool   # keys typed through the X server
  # The 32-bit build of both programs and the sorter's tests
  # (cmake/i386.cmake), on x86 only.
  if [ "$(uname -m)" = x86_64 ]; then
    [ -d /usr/lib/gcc/x86_64-linux-gnu/"$(gcc -dumpversion 2>/dev/null)"/32 ] || missing+=(g++-multilib)
    [ -e /usr/lib32/libncursesw.so ] || missing+=(lib32ncurses-dev)
    [ -d /usr/src/googletest ] || missing+=(googletest)
  fi
  if [ ! -f /usr/include/gtest/gtest.h ] || ! have_gtest_lib; then
    missing+=(libgtest-dev googletest)
  fi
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
