#!/usr/bin/env bash
# Whole-file reads of a 777,052-byte MENDRIX.CFG (the store reads the file
# once per load, save and record write): hostfs::read_all against the
# growing-vector loop it replaced, side by side with farm-bench.
# Environment: COUNT (reads per run, default 2000), RUNS (default 7).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -I"$root" "$root/bench/read_all/read_all_bench.cpp" \
    "$root/platform/hostfs.cpp" "$root/platform/cp437.cpp" -o "$work/read_all_bench"
head -c 777052 /dev/urandom > "$work/MENDRIX.CFG"
farm-bench -n "${RUNS:-7}" --vs "$work/read_all_bench $work/MENDRIX.CFG ${COUNT:-2000} baseline" \
    -- "$work/read_all_bench" "$work/MENDRIX.CFG" "${COUNT:-2000}"
