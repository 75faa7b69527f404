#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on its grown corpus and its seeds:
#   run_target.sh OUT_DIR TARGET BINARY
#   FUZZ_SECONDS   seconds (default 20); FUZZ_JOBS parallel processes (default 1)
#   FUZZ_RUNS      stop after this many executions too (default: no limit)
# The corpus grows in OUT_DIR/corpus/TARGET/; a crash lands in
# OUT_DIR/findings/TARGET/ and makes the run fail.
set -euo pipefail
out="$1" t="$2" bin="$3"
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-1}"
mkdir -p "$out/corpus/$t" "$out/findings/$t" "$out/seeds/$t"
# A whole MENDRIX.CFG is 777052 bytes; the other inputs are small.  The
# text form takes 1 KB: a patch input of that size still sets any field of
# any record of a whole file (its seeds hold whole files as patches), a
# plain one covers sections 1 to 5, and a text any kind of line; a larger
# input of random bytes only makes more raw lines, each dumped and loaded by
# the same code, at a cost that grows with every byte.
case "$t" in
  config_load|config_save|section_walk|area_list|set_list) max_len=800000 ;;
  text_roundtrip) max_len=1024 ;;
  sort) max_len=11008 ;;
  fastecho) max_len=80000 ;;  # the demo's FASTECHO.CFG whole, areas and all
  *) max_len=20000 ;;
esac
# Every fuzzing process makes its scratch directory in here.
shm=/dev/shm; [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$shm/mx-fuzz-$t-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export MENDRIX_FUZZ_SCRATCH="$scratch"
parallel=()
[ "$jobs" -gt 1 ] && parallel=("-fork=$jobs")
[ -n "${FUZZ_RUNS:-}" ] && parallel+=("-runs=$FUZZ_RUNS")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "fuzz: $t for ${seconds}s"
status=0
"$bin" "$out/corpus/$t" "$out/seeds/$t" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
  "${parallel[@]}" -print_final_stats=1 \
  -artifact_prefix="$out/findings/$t/" >"$out/fuzz_$t.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$out/fuzz_$t.log" >&2
  echo "fuzz: findings in $t (see $out/findings/$t/)" >&2
fi
grep -a -E "stat::number_of_executed_units|cov:" "$out/fuzz_$t.log" | tail -n 2 || true
exit "$status"
