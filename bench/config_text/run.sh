#!/usr/bin/env bash
# Benchmark of the text commands on a MENDRIX.CFG with every record in use:
# `mendrix --dump` beside a plain hex dump of the same file (od -v), and
# `mendrix --check` beside reading the file twice (cmp), each pair run in
# turn by farm-bench, which prints the medians and the ratio A/B.
#
# Environment: RUNS (default 20), BUILD (build directory, default
# build-bench), WORK (run directory, default inside BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-bench}
work=${WORK:-$build/config_text}
runs=${RUNS:-20}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMENDRIX_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target mendrix make_demo >/dev/null

rm -rf "$work" && mkdir -p "$work"
cd "$work"
ln -s "$build/mendrix" mendrix
"$build/make_demo" fe >/dev/null

# Every special board, area list, group set and area set in use.
python3 - >full.txt <<'PY'
print("# mendrix-config 1")
print('system.name = "Bench Sysop"')
for i in range(1, 256):
    print(f'mailer.board[{i}].name = "BOARD.{i}"')
    print(f'mailer.board[{i}].users = "X-X-------"')
    print(f'arealist[{i}].comment = "Area list {i}"')
    print(f'arealist[{i}].path_name = "C:\\\\LISTS\\\\L{i}.TXT"')
    print(f'arealist[{i}].listformat = "%t %d"')
    print(f'arealist[{i}].include_groups = "ABC"')
    print(f'ra.group[{i}].comment = "Group set {i}"')
    print(f'ra.group[{i}].read_security = {i * 100}')
    print(f'ra.group[{i}].read_flags = "XO------ -------- -------- -------X"')
    print(f'ra.group[{i}].valid_for_fe_groups = "AB"')
    print(f'pb.group[{i}].sysop = "Sysop {i}"')
    print(f'wme.group[{i}].flags_goto = "A-C-----------------------1----6"')
    print(f'ra.area[{i}].areatag = "AREA.{i}"')
    print(f'ra.area[{i}].days_old = {i}')
    print(f'pb.area[{i}].sysop = "Moderator {i}"')
PY
./mendrix --load full.txt
./mendrix --dump >dump.txt
echo "MENDRIX.CFG: $(stat -c %s MENDRIX.CFG) bytes; dump: $(wc -l <dump.txt) lines, $(stat -c %s dump.txt) bytes"
FE="$work/fe" FD="$work/fe/" ./mendrix --check >check.txt || true
echo "check: $(wc -l <check.txt) findings"

echo
echo "== mendrix --dump (A) vs od -v -An -tx1 (B)"
farm-bench -n "$runs" --vs 'od -v -An -tx1 MENDRIX.CFG' -- ./mendrix --dump
echo
echo "== mendrix --check (A) vs cmp of the file with itself (B)"
FE="$work/fe" FD="$work/fe/" farm-bench -n "$runs" --vs 'cmp MENDRIX.CFG MENDRIX.CFG' -- ./mendrix --check
echo
echo "== mendrix --load of the whole dump (A) vs --dump (B)"
farm-bench -n "$runs" --vs './mendrix --dump' -- ./mendrix --load dump.txt
echo
echo "== mendrix --areas (A) vs --dump (B)"
FE="$work/fe" farm-bench -n "$runs" --vs './mendrix --dump' -- ./mendrix --areas
