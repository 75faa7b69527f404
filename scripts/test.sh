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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" </dev/null || status=1

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMENDRIX_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" </dev/null || status=1
FUZZ_SECONDS="${FUZZ_SECONDS:-15}" bash scripts/fuzz.sh </dev/null || status=1
if [ "$status" -ne 0 ]; then
  echo "tests FAILED" >&2
  exit 1
fi
echo "all tests passed"
