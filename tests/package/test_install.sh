#!/usr/bin/env bash
# cmake --install of this build into a scratch prefix: the layout, the
# installed program, and where it keeps MENDRIX.CFG when started through PATH.
#   test_install.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

prefix="$scratch/opt/mx"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
check_layout "$prefix"

# Started through PATH: MENDRIX.CFG belongs in the bin directory, unless
# MENDRIX names another one.
out="$(cd "$scratch" && PATH="$prefix/bin:$PATH" MENDRIX= mendrix --help)"
grep -qxF "MENDRIX.CFG: $prefix/bin/MENDRIX.CFG" <<<"$out" || fail "--help names another MENDRIX.CFG: $out"
out="$(cd "$scratch" && PATH="$prefix/bin:$PATH" MENDRIX="$scratch/own" mendrix --help)"
grep -qxF "MENDRIX.CFG: $scratch/own/MENDRIX.CFG" <<<"$out" || fail "MENDRIX not followed: $out"

# A normal user starts the installed program through PATH in FastEcho's
# directory: the bin directory is not theirs, so mendrix stops before the
# screen with the full path and the variable to set.  (As root the program
# runs as nobody; otherwise the bin directory is made read-only.)
"$build_dir/make_demo" "$scratch/fe" >/dev/null
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod a-w "$prefix/bin"
fi
set +e
out="$(cd "$scratch/fe" && env -u MENDRIX -u FE PATH="$prefix/bin:$PATH" HOME=/nonexistent \
       "${as_user[@]}" mendrix </dev/null 2>&1)"
rc=$?
set -e
chmod u+w "$prefix/bin"
[ "$rc" -eq 99 ] || fail "exit code $rc, not 99: $out"
grep -qF "Unable to create $prefix/bin/MENDRIX.CFG: Permission denied, aborting!" <<<"$out" ||
  fail "no message with the full path: $out"
grep -qF "Set MENDRIX=<directory>" <<<"$out" || fail "the variable to set is not named: $out"
[ ! -e "$prefix/bin/MENDRIX.CFG" ] || fail "MENDRIX.CFG was made in the bin directory"

finish
