#!/usr/bin/env bash
# Benchmark of the record sorter against an I/O floor and a SQLite baseline.
#
# Builds in Release, generates one input per size, and runs the three
# programs side by side (interleaved, REPS times) in fresh directories on the
# same disk, each after a sync. Checks that our result files equal the
# baseline's, then prints the median wall time of each program, our ratios to
# the floor and to the baseline, and our peak resident memory.
#
# Environment: SIZES (default "100000 1000000 10000000"), REPS (3),
# SQLITE_MAX (largest size the baseline runs at, default 1000000),
# BUILD (build directory), WORK (run directory; default inside BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-sort-bench}
work=${WORK:-$build/runs}
sizes=${SIZES:-"100000 1000000 10000000"}
reps=${REPS:-3}
sqlite_max=${SQLITE_MAX:-1000000}

cmake -S "$root/bench/sort/standalone" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sort sort_gen_tolvar sort_io_floor >/dev/null
have_sqlite=0
if cmake --build "$build" -j"$(nproc)" --target sort_sqlite_baseline >/dev/null 2>&1; then have_sqlite=1; fi

sort_bin=$build/sort/sort
floor_bin=$build/bench_sort/sort_io_floor
sqlite_bin=$build/bench_sort/sort_sqlite_baseline

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END {print (NR ? v[int((NR+1)/2)] : "-")}'; }

# run NAME PROGRAM INPUT: wall seconds and peak RSS (KiB) into $wall, $rss.
run() {
  local dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
  ln "$3" "$dir/tolvar.in"
  sync
  ( cd "$dir" && /usr/bin/time -f "%e %M" -o "$dir/.time" "$2" )
  read -r wall rss <"$dir/.time"
}

mkdir -p "$work"
printf '%-10s %10s %10s %10s %9s %11s %9s\n' records sort_s floor_s sqlite_s vs_floor sqlite/sort rss_MiB
for n in $sizes; do
  input=$work/input-$n.in
  [ -f "$input" ] || "$build/bench_sort/sort_gen_tolvar" "$n" "$input"
  ours=() floors=() sqlites=() peak=0
  for ((i = 1; i <= reps; i++)); do
    run sort "$sort_bin" "$input"; ours+=("$wall"); ((rss > peak)) && peak=$rss
    run floor "$floor_bin" "$input"; floors+=("$wall")
    rm -rf "$work/floor"
    if ((have_sqlite)) && ((n <= sqlite_max)); then
      run sqlite "$sqlite_bin" "$input"; sqlites+=("$wall")
      for k in 1 2 3 4 5; do
        cmp -s "$work/sort/tolvar.\$\$$k" "$work/sqlite/tolvar.\$\$$k" ||
          { echo "result file $k differs from the baseline at $n records" >&2; exit 1; }
      done
      rm -rf "$work/sqlite"
    fi
    rm -rf "$work/sort"
  done
  s=$(echo "${ours[*]}" | median)
  f=$(echo "${floors[*]}" | median)
  q=$(echo "${sqlites[*]:-}" | median)
  ratio_floor=$(awk -v a="$s" -v b="$f" 'BEGIN {printf "%.2f", a / b}')
  ratio_sqlite=$([ "$q" = "-" ] && echo "-" || awk -v a="$q" -v b="$s" 'BEGIN {printf "%.1f", a / b}')
  printf '%-10s %10s %10s %10s %9s %11s %9.1f\n' "$n" "$s" "$f" "$q" "$ratio_floor" "$ratio_sqlite" \
    "$(awk -v k="$peak" 'BEGIN {print k / 1024}')"
done
