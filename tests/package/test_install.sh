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
# directory: the bin directory is not theirs and holds no MENDRIX.CFG, so
# the file goes to the user's configuration directory, ~/.config/mendrix,
# made at start-up (the start then goes on to the terminal: TERM=dumb stops
# it there).  Without a home to make it in, mendrix stops before the screen
# with the full path, the variable that chose it and the one to set.  (As
# root the program runs as nobody; otherwise the bin directory is made
# read-only.)
"$build_dir/make_demo" "$scratch/fe" >/dev/null
mkdir -p "$scratch/home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534 "$scratch/home"
else
  chmod a-w "$prefix/bin"
fi
start_as_user() {
  (cd "$scratch/fe" && env -u MENDRIX -u FE -u XDG_CONFIG_HOME PATH="$prefix/bin:$PATH" HOME="$1" TERM=dumb \
     "${as_user[@]}" mendrix </dev/null 2>&1)
}
set +e
out="$(start_as_user "$scratch/home")"
rc=$?
out_nohome="$(start_as_user /nonexistent)"
rc_nohome=$?
set -e
chmod u+w "$prefix/bin"
[ "$rc" -eq 99 ] && grep -qF "cannot place the cursor" <<<"$out" ||
  fail "with a home, start-up did not go on to the terminal ($rc): $out"
[ -d "$scratch/home/.config/mendrix" ] || fail "no $scratch/home/.config/mendrix made at start-up"
[ "$rc_nohome" -eq 99 ] || fail "exit code $rc_nohome, not 99: $out_nohome"
grep -qF "Unable to create /nonexistent/.config/mendrix/ (HOME): Permission denied, aborting!" <<<"$out_nohome" ||
  fail "no message with the full path: $out_nohome"
grep -qF "Set MENDRIX=<directory>" <<<"$out_nohome" || fail "the variable to set is not named: $out_nohome"
[ ! -e "$prefix/bin/MENDRIX.CFG" ] || fail "MENDRIX.CFG was made in the bin directory"

finish
