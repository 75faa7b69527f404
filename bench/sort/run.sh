#!/usr/bin/env bash
# Benchmark of the record sorter against two I/O floors and a SQLite baseline.
#
# Builds in Release, generates one input per size, and runs the programs
# side by side (interleaved, REPS times) in fresh directories on the same
# disk, each after a sync:
#   sort     this program
#   floor    reads the input once and writes the ten files' bytes, one thread
#   parked   the same, and parks every work record once in a temporary file
#            (text without its trailing spaces) and reads it back: the floor
#            of a sort whose records do not all fit in its memory, one thread
#   pfloor   the same with every core: each thread preads its slice and
#            pwrites it at the offsets the ten files take
#   sqlite   five WITHOUT ROWID tables, INSERT OR IGNORE, read in key order
# Checks that our result files equal the baseline's, then prints for each
# size and set of cores the median wall time and CPU time (user + system)
# of each program, our ratios to the floors (by wall time; to the parked
# floor also by CPU time) and to the baseline, and our peak resident memory; each run's times and the load
# average go to standard error as they come.
#
# Environment: SIZES (default "100000 1000000 10000000"), REPS (3),
# SQLITE_MAX (largest size the baseline runs at, default 1000000),
# PINS (sets of CPUs for taskset, one series each, "all" for every core;
# default "all 0 0,1": all cores, 1 core, 2 cores), PIN (one set, as PINS),
# DROP_CACHES=1 (drop the page cache before each run; needs root),
# BUILD (build directory), WORK (run directory; default inside BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-sort-bench}
work=${WORK:-$build/runs}
sizes=${SIZES:-"100000 1000000 10000000"}
reps=${REPS:-3}
sqlite_max=${SQLITE_MAX:-1000000}
pins=${PINS:-${PIN:-"all 0 0,1"}}
drop=${DROP_CACHES:-0}

cmake -S "$root/bench/sort/standalone" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sort sort_gen_tolvar sort_io_floor \
  sort_io_floor_parked sort_io_floor_parallel >/dev/null
have_sqlite=0
if cmake --build "$build" -j"$(nproc)" --target sort_sqlite_baseline >/dev/null 2>&1; then have_sqlite=1; fi

sort_bin=$build/sort/sort
floor_bin=$build/bench_sort/sort_io_floor
parked_bin=$build/bench_sort/sort_io_floor_parked
pfloor_bin=$build/bench_sort/sort_io_floor_parallel
sqlite_bin=$build/bench_sort/sort_sqlite_baseline
prefix=()

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END {print (NR ? v[int((NR+1)/2)] : "-")}'; }
ratio() { [ "$1" = "-" ] || [ "$2" = "-" ] && echo "-" || awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# run NAME PROGRAM INPUT: wall seconds, CPU seconds and peak RSS (KiB) into
# $wall, $cpu, $rss.
run() {
  local dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
  ln "$3" "$dir/tolvar.in"
  sync
  if [ "$drop" = 1 ]; then echo 3 >/proc/sys/vm/drop_caches; fi
  ( cd "$dir" && /usr/bin/time -f "%e %M %U %S" -o "$dir/.time" "${prefix[@]}" "$2" )
  local user sys
  read -r wall rss user sys <"$dir/.time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')
}

mkdir -p "$work"
printf '%-10s %5s %8s %8s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s %9s %11s %8s\n' records cores sort_s sort_cpu \
  floor_s floor_cpu parked_s park_cpu pfloor_s pfloor_cpu sqlite_s vs_floor vs_parked cpu/park vs_pfloor \
  sqlite/sort rss_MiB
for n in $sizes; do
for pin in $pins; do
  prefix=()
  cores=$(nproc)
  if [ "$pin" != all ]; then
    prefix=(taskset -c "$pin")
    cores=$(taskset -c "$pin" nproc)
  fi
  input=$work/input-$n.in
  [ -f "$input" ] || "$build/bench_sort/sort_gen_tolvar" "$n" "$input"
  ours=() floors=() parks=() pfloors=() sqlites=() ours_cpu=() floors_cpu=() parks_cpu=() pfloors_cpu=() peak=0
  for ((i = 1; i <= reps; i++)); do
    run sort "$sort_bin" "$input"; ours+=("$wall"); ours_cpu+=("$cpu"); ((rss > peak)) && peak=$rss
    run floor "$floor_bin" "$input"; floors+=("$wall"); floors_cpu+=("$cpu")
    rm -rf "$work/floor"
    run parked "$parked_bin" "$input"; parks+=("$wall"); parks_cpu+=("$cpu")
    rm -rf "$work/parked"
    run pfloor "$pfloor_bin" "$input"; pfloors+=("$wall"); pfloors_cpu+=("$cpu")
    rm -rf "$work/pfloor"
    if ((have_sqlite)) && ((n <= sqlite_max)); then
      run sqlite "$sqlite_bin" "$input"; sqlites+=("$wall")
      for k in 1 2 3 4 5; do
        cmp -s "$work/sort/tolvar.\$\$$k" "$work/sqlite/tolvar.\$\$$k" ||
          { echo "result file $k differs from the baseline at $n records" >&2; exit 1; }
      done
      rm -rf "$work/sqlite"
    fi
    rm -rf "$work/sort"
    # Each run's figures and the load it met, on standard error.
    printf '%s on %s cores #%d: sort %s s (CPU %s) floor %s (CPU %s) parked %s (CPU %s) pfloor %s (CPU %s): %s x floor, %s x parked, %s x pfloor; load %s\n' \
      "$n" "$cores" "$i" "${ours[-1]}" "${ours_cpu[-1]}" "${floors[-1]}" "${floors_cpu[-1]}" "${parks[-1]}" \
      "${parks_cpu[-1]}" "${pfloors[-1]}" "${pfloors_cpu[-1]}" "$(ratio "${ours[-1]}" "${floors[-1]}")" \
      "$(ratio "${ours[-1]}" "${parks[-1]}")" "$(ratio "${ours[-1]}" "${pfloors[-1]}")" \
      "$(cut -d' ' -f1-3 /proc/loadavg)" >&2
  done
  s=$(echo "${ours[*]}" | median)
  f=$(echo "${floors[*]}" | median)
  b=$(echo "${parks[*]}" | median)
  sc=$(echo "${ours_cpu[*]}" | median)
  bc=$(echo "${parks_cpu[*]}" | median)
  p=$(echo "${pfloors[*]}" | median)
  q=$(echo "${sqlites[*]:-}" | median)
  printf '%-10s %5s %8s %8s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s %9s %11s %8.1f\n' "$n" "$cores" "$s" "$sc" \
    "$f" "$(echo "${floors_cpu[*]}" | median)" "$b" "$bc" "$p" "$(echo "${pfloors_cpu[*]}" | median)" "$q" \
    "$(ratio "$s" "$f")" "$(ratio "$s" "$b")" "$(ratio "$sc" "$bc")" "$(ratio "$s" "$p")" "$(ratio "$q" "$s")" \
    "$(awk -v k="$peak" 'BEGIN {print k / 1024}')"
done
done
