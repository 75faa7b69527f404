#!/usr/bin/env bash
# The sorter as a 32-bit program on an input of more than 2 GiB: builds it
# with cmake/i386.cmake and as a 64-bit program, sorts the same input with
# both and checks that all ten files are equal byte for byte. Needs
# g++-multilib and about 8 GB of free disk.
#
# Environment: RECORDS (default 13000000, 2.24 GB), BUILD (build
# directories' parent), WORK (run directory; default inside BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-sort-large}
work=${WORK:-$build/runs}
records=${RECORDS:-13000000}

cmake -S "$root/bench/sort/standalone" -B "$build/x64" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/x64" -j"$(nproc)" --target sort sort_gen_tolvar >/dev/null
cmake -S "$root/bench/sort/standalone" -B "$build/i386" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake" >/dev/null
cmake --build "$build/i386" -j"$(nproc)" --target sort >/dev/null

mkdir -p "$work"
input=$work/input-$records.in
[ -f "$input" ] || "$build/x64/bench_sort/sort_gen_tolvar" "$records" "$input"
for bits in x64 i386; do
  rm -rf "$work/$bits" && mkdir -p "$work/$bits"
  ln "$input" "$work/$bits/tolvar.in"
  ( cd "$work/$bits" && /usr/bin/time -f "$bits: %e s, CPU %U + %S s, peak %M KiB" "$build/$bits/sort/sort" )
done
for k in 1 2 3 4 5; do
  for name in "tolvar.$k\$\$" "tolvar.\$\$$k"; do
    cmp "$work/x64/$name" "$work/i386/$name"
  done
done
echo "$records records ($(stat -c %s "$input") bytes): the 32-bit and the 64-bit files are equal"
rm -rf "$work/x64" "$work/i386"
