#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and
# runs each for a bounded time on a seed corpus made by the project (the
# ctest group "fuzz" of that build: fuzz/make_corpus.sh, fuzz/run_target.sh).
#   FUZZ_SECONDS   seconds per target (default 20); FUZZ_SECONDS=600 for a long run
#   FUZZ_TARGETS   targets to run (default: all)
#   FUZZ_JOBS      parallel fuzzing processes per target (default 1)
#   FUZZ_PARALLEL  targets run at the same time (default 1)
#   FUZZ_RUNS      executions after which a target stops early (default: none)
#   MENDRIX_WERROR ON: compiler warnings are errors (scripts/test.sh)
# Corpora grow in build-fuzz/corpus/<target>/; crashes land in
# build-fuzz/findings/<target>/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
all="config_load config_save section_walk area_list set_list fastecho mailer_users help keydecode text_roundtrip sort"
targets="${FUZZ_TARGETS:-$all}"
cc="${FUZZ_CC:-clang-14}"
cxx="${FUZZ_CXX:-clang++-14}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang-14 and libclang-rt-14-dev (scripts/deps.sh test)" >&2
  exit 1
fi

out="$PWD/build-fuzz"
CC="$cc" CXX="$cxx" cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMENDRIX_FUZZ=ON -DMENDRIX_SANITIZE=ON -DMENDRIX_TESTS=OFF \
  -DMENDRIX_WERROR="${MENDRIX_WERROR:-OFF}" >/dev/null
build_targets=(fuzz_make_seeds make_demo)
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$out" -j"${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${build_targets[@]}" >/dev/null

names="seeds"
for t in $targets; do names="$names|$t"; done
FUZZ_SECONDS="$seconds" ctest --test-dir "$out" -L fuzz -R "^fuzz\\.($names)\$" \
  --timeout $((seconds * 2 + 120)) -j"${FUZZ_PARALLEL:-1}" --output-on-failure
echo "fuzz: no findings"
for t in $targets; do
  echo "fuzz: $t: $(grep -a -E "stat::number_of_executed_units" "$out/fuzz_$t.log" | tail -n 1 || true)"
done
