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
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Unpacked: the layout under /usr (manual pages gzipped, the copyright file)
# and the installed program.
dpkg -x "$deb" "$scratch/x"
check_layout "$scratch/x/usr" .gz share/doc/mendrix/copyright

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

# The programs are stripped.
for prog in usr/bin/mendrix usr/libexec/mendrix/sort; do
  ! readelf -S "$scratch/x/$prog" | grep -q '\.symtab' || fail "$prog is not stripped"
done

# Debian's own checker finds no error or warning but the two that need a
# real maintainer address (a Maintainer field "name <address>" and a Debian
# changelog signed with it) and the copyright notice's missing year, which
# LICENSE does not give.
TMPDIR="$scratch" lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -E '^[EW]: ' "$scratch/lintian.log" |
  grep -vE '^E: mendrix: (malformed-contact Maintainer|no-changelog )|^W: mendrix: copyright-without-copyright-notice$' \
  >"$scratch/lintian.bad" || true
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
# Every library the program needs is there on this machine.
if ldd "$root/usr/bin/mendrix" | grep -q 'not found'; then fail "missing libraries: $(ldd "$root/usr/bin/mendrix")"; fi

finish
