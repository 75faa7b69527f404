#!/usr/bin/env bash
# Builds everything and runs every test: once in a release build (build/),
# once with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
# Needs no terminal: the real-terminal tests run inside tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh </dev/null
jobs="$(nproc 2>/dev/null || echo 2)"

# Both builds are tested even when the first one has failures; the script
# fails at the end if either did.
status=0

# The tests make their scratch directories (and the real-terminal tests
# their tmux sockets) under $TMPDIR: a directory of this run, which must be
# empty again after each test run.  The fuzz script checks its own scratch.
run_tmp="$(mktemp -d)"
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

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" </dev/null || status=1
left_behind release || status=1

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMENDRIX_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" </dev/null || status=1
left_behind sanitizers || status=1
FUZZ_SECONDS="${FUZZ_SECONDS:-15}" bash scripts/fuzz.sh </dev/null || status=1
if [ "$status" -ne 0 ]; then
  echo "tests FAILED" >&2
  exit 1
fi
echo "all tests passed"
