#!/usr/bin/env bash
# cpack -G DEB of this build: the package's fields and files, then the
# package unpacked and installed into scratch roots, and the installed
# mendrix --version run.
#   test_deb.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test)" >&2; exit 1; }
done
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb in $scratch/out" >&2; exit 1; }
deb="${debs[0]}"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "mendrix_${version}_${arch}.deb" ] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mendrix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), built $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends="$(field Depends)"
grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6: $depends"
grep -q 'libstdc++6' <<<"$depends" || fail "Depends lacks libstdc++6: $depends"
grep -qE 'libncursesw6|libtinfo6' <<<"$depends" || fail "Depends lacks ncurses: $depends"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Unpacked: the layout under /usr and the installed program.
dpkg -x "$deb" "$scratch/x"
check_layout "$scratch/x/usr"

# Installed by dpkg into an empty root (its dependencies are this machine's).
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; fail "dpkg -i into a scratch root failed"; }
dpkg --root="$root" -s mendrix 2>/dev/null | grep -qx 'Status: install ok installed' ||
  fail "dpkg does not list mendrix as installed"
v="$("$root/usr/bin/mendrix" --version)" || fail "mendrix --version from the installed package failed"
[ "$v" = "$built_version" ] || fail "installed package says '$v', built '$built_version'"
# Every library the program needs is there on this machine.
if ldd "$root/usr/bin/mendrix" | grep -q 'not found'; then fail "missing libraries: $(ldd "$root/usr/bin/mendrix")"; fi

finish
