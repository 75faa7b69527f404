#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and
# runs each for a bounded time on a seed corpus made by the project.
#   FUZZ_SECONDS   seconds per target (default 20); FUZZ_SECONDS=600 for a long run
#   FUZZ_TARGETS   targets to run (default: all)
#   FUZZ_JOBS      parallel fuzzing processes per target (default 1)
# Corpora grow in build-fuzz/corpus/<target>/; crashes land in
# build-fuzz/findings/<target>/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-1}"
all="config_load section_walk area_list set_list fastecho mailer_users help keydecode sort"
targets="${FUZZ_TARGETS:-$all}"
cc="${FUZZ_CC:-clang-14}"
cxx="${FUZZ_CXX:-clang++-14}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang-14 and libclang-rt-14-dev (scripts/deps.sh)" >&2
  exit 1
fi

out="$PWD/build-fuzz"
CC="$cc" CXX="$cxx" cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMENDRIX_FUZZ=ON -DMENDRIX_SANITIZE=ON -DMENDRIX_TESTS=OFF >/dev/null
build_targets=(fuzz_make_seeds make_demo)
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$out" -j"$(nproc 2>/dev/null || echo 2)" --target "${build_targets[@]}" >/dev/null

# Seeds: the project's own files.
corpus="$out/corpus"
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
"$out/fuzz/fuzz_make_seeds" "$seeds"
"$out/make_demo" "$seeds/.demo" >/dev/null
mkdir -p "$seeds/fastecho" "$seeds/mailer_users"
cp "$seeds/.demo/FASTECHO.CFG" "$seeds/fastecho/demo"
head -c 4644 "$seeds/.demo/FASTECHO.CFG" >"$seeds/fastecho/header_only"
for bits in 1 2; do
  { printf "\\x0$bits"; cat "$seeds/.demo/SETUP.FD"; } >"$seeds/mailer_users/demo_$bits"
done
{ printf '\x01'; head -c 300 "$seeds/.demo/SETUP.FD"; } >"$seeds/mailer_users/short"

# Every target makes its scratch directory inside this one and removes it
# when it exits; the script checks that and removes the rest itself (what a
# crash leaves).  A memory file system where there is one: the store flushes
# its writes.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$shm/mx-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export MX_FUZZ_SCRATCH="$scratch"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
parallel=""
[ "$jobs" -gt 1 ] && parallel="-fork=$jobs"
failed=()
for t in $targets; do
  mkdir -p "$corpus/$t" "$out/findings/$t"
  # A whole MENDRIX.CFG is 777052 bytes; the other inputs are small.
  case "$t" in
    config_load|section_walk|area_list|set_list) max_len=800000 ;;
    sort) max_len=11008 ;;
    *) max_len=20000 ;;
  esac
  echo "fuzz: $t for ${seconds}s"
  if ! "$out/fuzz/fuzz_$t" "$corpus/$t" "$seeds/$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
      $parallel -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t/" >"$out/fuzz_$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$out/fuzz_$t.log" >&2
  elif [ -n "$(ls -A "$scratch")" ]; then
    echo "fuzz: $t left its scratch behind: $(ls -A "$scratch")" >&2
    failed+=("$t")
  fi
  find "$scratch" -mindepth 1 -delete
  grep -E "stat::number_of_executed_units|cov:" "$out/fuzz_$t.log" | tail -n 2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings or leftovers in ${failed[*]} (see $out/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
