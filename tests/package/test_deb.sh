#!/usr/bin/env bash
# cpack -G DEB of this build: the package's fields and files, then the
# package unpacked and installed into scratch roots, and the installed
# mendrix --version run.
#   test_deb.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps readelf lintian; do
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
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is not 'name <address>': $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"

# Unpacked: the layout under /usr (manual pages gzipped, the copyright file)
# and the installed program.
dpkg -x "$deb" "$scratch/x"
check_layout "$scratch/x/usr" .gz "share/doc/mendrix/copyright share/doc/mendrix/changelog.gz"

# Manual pages as Debian compresses them (gzip -9n): no name and no time in
# the header, the page itself inside.
for page in "$scratch"/x/usr/share/man/man*/*; do
  case "$page" in *.gz) ;; *) fail "uncompressed manual page ${page#"$scratch/x"}"; continue ;; esac
  header="$(od -A n -t x1 -N 10 "$page" | tr -d ' \n')"
  [ "${header:0:6}" = 1f8b08 ] || fail "${page#"$scratch/x"} is not gzip data"
  [ "${header:6:10}" = 0000000000 ] || fail "${page#"$scratch/x"} carries a name or a time stamp ($header)"
  [ "${header:16:2}" = 02 ] || fail "${page#"$scratch/x"} is not compressed with -9 ($header)"
done
gzip -dc "$scratch/x/usr/share/man/man1/mendrix.1.gz" | cmp -s - "$build_dir/doc/mendrix.1" ||
  fail "mendrix.1.gz does not hold the built manual page"

# The licence in Debian's copyright format, every line of LICENSE in it.
copyright="$scratch/x/usr/share/doc/mendrix/copyright"
if [ -f "$copyright" ]; then
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright: no Format line"
  grep -qx 'License: Expat' "$copyright" || fail "copyright: no License: Expat"
  grep -qx "Copyright: $(grep -m1 '^Copyright ' "$source_dir/LICENSE")" "$copyright" ||
    fail "copyright: the notice of LICENSE is not its Copyright field"
  sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' |
    cmp -s - "$source_dir/LICENSE" || fail "copyright: the License text is not LICENSE"
fi

# The Debian changelog of a native package: this version, signed by the
# maintainer.
changelog="$(gzip -dc "$scratch/x/usr/share/doc/mendrix/changelog.gz" 2>/dev/null || true)"
[ "$(head -1 <<<"$changelog")" = "mendrix ($version) unstable; urgency=medium" ] ||
  fail "changelog.gz does not start with version $version: $(head -1 <<<"$changelog")"
grep -q "^ -- $(field Maintainer)  " <<<"$changelog" || fail "changelog.gz is not signed by the maintainer"

# The programs are stripped.
for prog in usr/bin/mendrix usr/libexec/mendrix/sort; do
  ! readelf -S "$scratch/x/$prog" | grep -q '\.symtab' || fail "$prog is not stripped"
done

# Debian's own checker finds no error and no warning.
TMPDIR="$scratch" lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -E '^[EW]: ' "$scratch/lintian.log" >"$scratch/lintian.bad" || true
[ ! -s "$scratch/lintian.bad" ] || fail "lintian:"$'\n'"$(cat "$scratch/lintian.bad")"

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
# A normal user of the installed program: /usr/bin holds no MENDRIX.CFG and
# takes none, so the file lives in the user's configuration directory
# (made on the way, for that user only); MENDRIX still names another one,
# and a MENDRIX.CFG next to the program is still used.  (Only root can
# become another user here; as a normal user the scratch root is the
# user's own and can take the file.)
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  home="$scratch/home"
  mkdir -p "$home/mine" && chown -R nobody "$home"
  as_user() { env -i PATH=/usr/bin:/bin HOME="$home" "$@" setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
                "$root/usr/bin/mendrix" "${user_args[@]}"; }
  user_args=(--help)
  as_user | grep -x "MENDRIX.CFG: $home/.config/mendrix/MENDRIX.CFG" >/dev/null ||
    fail "--help as a normal user: $(as_user | tail -1)"
  user_args=(--set 'system.name=Ann Sysop')
  as_user 2>"$scratch/user.err" || fail "--set as a normal user: $(cat "$scratch/user.err")"
  cfg="$home/.config/mendrix/MENDRIX.CFG"
  [ -f "$cfg" ] && [ "$(stat -c %U "$cfg")" = nobody ] || fail "no MENDRIX.CFG of the user's own at $cfg"
  [ "$(stat -c %a "$home/.config/mendrix")" = 700 ] || fail "$home/.config/mendrix is not the user's alone"
  user_args=(--dump)
  as_user | grep -x 'system.name = "Ann Sysop"' >/dev/null || fail "--dump as a normal user does not read $cfg"
  user_args=(--help)
  as_user XDG_CONFIG_HOME="$home/xdg" | grep -x "MENDRIX.CFG: $home/xdg/mendrix/MENDRIX.CFG" >/dev/null ||
    fail "--help with XDG_CONFIG_HOME: $(as_user XDG_CONFIG_HOME="$home/xdg" | tail -1)"
  as_user MENDRIX="$home/mine" | grep -x "MENDRIX.CFG: $home/mine/MENDRIX.CFG" >/dev/null ||
    fail "--help with MENDRIX: $(as_user MENDRIX="$home/mine" | tail -1)"
  cp "$cfg" "$root/usr/bin/MENDRIX.CFG"
  as_user | grep -x "MENDRIX.CFG: $root/usr/bin/MENDRIX.CFG" >/dev/null ||
    fail "--help with a MENDRIX.CFG next to the program: $(as_user | tail -1)"
  rm "$root/usr/bin/MENDRIX.CFG"
fi

# Every library the program needs is there on this machine.
if ldd "$root/usr/bin/mendrix" | grep -q 'not found'; then fail "missing libraries: $(ldd "$root/usr/bin/mendrix")"; fi

finish
