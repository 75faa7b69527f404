#!/usr/bin/env bash
# Builds everything and runs every test: once in a release build (build/),
# once with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# then every fuzz target briefly (build-fuzz/, clang).  Compiler warnings are
# errors in all three builds.  Needs no terminal: the real-terminal tests run
# inside tmux.  Every C++ file must match .clang-format.
#   JOBS          parallel build and test jobs (default: the number of cores)
#   FUZZ_SECONDS  seconds per fuzz target (default 15); FUZZ_PARALLEL targets
#                 at the same time (default JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test </dev/null
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
strict=(-DMENDRIX_TESTS=ON -DMENDRIX_WERROR=ON)

# Both builds are tested even when the first one has failures; the script
# fails at the end if either did.
status=0

# The one code style (.clang-format): a file that differs fails the run.
if ! bash scripts/format.sh --check; then
  echo "these files differ from .clang-format: run bash scripts/format.sh" >&2
  status=1
fi

# The tests make their scratch directories (and the real-terminal tests
# their tmux sockets) under $TMPDIR: a directory of this run, which must be
# empty again after each test run.  Every fuzz target's scratch is removed
# by fuzz/run_target.sh.
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/mx.XXXXXX")"   # short: messages show whole paths
trap 'rm -rf "$run_tmp"' EXIT
export TMPDIR="$run_tmp"
left_behind() {
  if [ -n "$(ls -A "$run_tmp")" ]; then
    echo "tests left behind in \$TMPDIR ($1):" >&2
    ls -A "$run_tmp" >&2
    find "$run_tmp" -mindepth 1 -delete
    return 1
  fi
}

source scripts/build_dir.sh
fresh_build_dir build
fresh_build_dir build-asan
cmake --preset release "${strict[@]}"
cmake --build --preset release -j"$jobs"
ctest --preset release --no-tests=error -j"$jobs" </dev/null || status=1
left_behind release || status=1

cmake --preset asan "${strict[@]}"
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --preset asan --no-tests=error -j"$jobs" </dev/null || status=1
left_behind sanitizers || status=1

# Both programs as 32-bit ones (build-i386/), where the compiler can make
# them, and the sorter's tests there: file offsets and sizes that follow a
# file's length must not depend on the machine's word size.
if echo 'int main() {}' | g++ -m32 -x c++ - -o /dev/null 2>/dev/null && [ -d /usr/src/googletest ]; then
  i386_targets=(sort sort_tests)
  [ -e /usr/lib32/libncursesw.so ] && i386_targets+=(mendrix)   # lib32ncurses-dev
  if cmake -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake -DCMAKE_BUILD_TYPE=Release "${strict[@]}" &&
    cmake --build build-i386 -j"$jobs" --target "${i386_targets[@]}"; then
    ctest --test-dir build-i386 -L sort --no-tests=error -j"$jobs" </dev/null || status=1
  else
    status=1
  fi
  left_behind i386 || status=1
else
  echo "no 32-bit compiler (g++-multilib) or GoogleTest sources: the 32-bit sort tests are skipped" >&2
fi
MENDRIX_WERROR=ON FUZZ_SECONDS="${FUZZ_SECONDS:-15}" FUZZ_PARALLEL="${FUZZ_PARALLEL:-$jobs}" \
  bash scripts/fuzz.sh </dev/null || status=1
if [ "$status" -ne 0 ]; then
  echo "tests FAILED" >&2
  exit 1
fi
echo "all tests passed"
