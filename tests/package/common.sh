# Shared by the install and package tests: a scratch directory removed on
# every way out, and small checks that say what failed.
set -euo pipefail

build_dir="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# As root the install test runs the installed program as nobody, who must
# reach the scratch directory through its path: a $TMPDIR closed to nobody
# gives way to /tmp then.
scratch_base="${TMPDIR:-/tmp}"
if [ "$(id -u)" -eq 0 ] &&
  ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$scratch_base" 2>/dev/null; then
  scratch_base=/tmp
fi
scratch="$(mktemp -d "$scratch_base/mx_package_XXXXXX")"
chmod 755 "$scratch"   # an unprivileged user must reach the installed files
cleanup() { chmod -R u+w "$scratch" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check_file() { [ -f "$1" ] || fail "missing $1"; }
check_exec() { [ -f "$1" ] && [ -x "$1" ] || fail "missing or not executable: $1"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# The version the build was made with, as the built program prints it.
built_version="$("$build_dir/mendrix" --version)"
case "$built_version" in
  "mendrix "[0-9]*) ;;
  *) echo "unexpected --version output: $built_version" >&2; exit 1 ;;
esac
version="${built_version#mendrix }"

# Files an install under `$1` (a prefix inside the scratch directory) must
# hold, and nothing else: the sorter's manual page once it is there.  `$2`
# ends the manual pages' names (".gz" in the package); `$3`, when given,
# names more files, separated by blanks (the package's copyright file and
# changelog).
expected_files() {
  local p="$1" man="${2:-}"
  printf '%s\n' "$p/bin/mendrix" "$p/libexec/mendrix/sort" "$p/share/man/man1/mendrix.1$man" \
    "$p/share/doc/mendrix/README.md" "$p/share/doc/mendrix/ARCHITECTURE.md" "$p/share/doc/mendrix/CHANGELOG.md" \
    "$p/share/doc/mendrix/LICENSE" "$p/share/doc/mendrix/sort/README.md"
  [ -f "$source_dir/doc/mendrix-sort.1" ] && printf '%s\n' "$p/share/man/man1/mendrix-sort.1$man"
  local picture
  for picture in "$source_dir"/doc/pictures/*.svg; do
    [ -f "$picture" ] && printf '%s\n' "$p/share/doc/mendrix/doc/pictures/${picture##*/}"
  done
  local extra
  for extra in ${3:-}; do printf '%s\n' "$p/$extra"; done
  return 0
}

# Every relative link of the Markdown file `$1` names a file next to it.
check_links() {
  local md="$1" target
  while read -r target; do
    target="${target%%#*}"
    [ -z "$target" ] && continue
    [ -e "$(dirname "$md")/$target" ] || fail "$md links to $target, which is not there"
  done < <(grep -o '](\([^)]*\))' "$md" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
}

# Checks an installed tree under prefix `$1` (manual pages ending in `$2`,
# more files `$3`, as for expected_files): the layout, the installed
# program's version, and that the sorter is not on PATH.
check_layout() {
  local p="$1" man="${2:-}"
  local want got
  want="$(expected_files "$p" "$man" "${3:-}" | sort)"
  got="$(find "$p" -type f -o -type l | sort)"
  [ "$want" = "$got" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") || true)"
  check_exec "$p/bin/mendrix"
  check_exec "$p/libexec/mendrix/sort"
  [ ! -e "$p/bin/sort" ] || fail "sort is installed on PATH ($p/bin/sort)"
  local v
  v="$("$p/bin/mendrix" --version)" || fail "installed mendrix --version failed"
  [ "$v" = "$built_version" ] || fail "installed mendrix --version says '$v', built '$built_version'"
  local page="$p/share/man/man1/mendrix.1$man"
  { if [ -n "$man" ]; then gzip -dc "$page"; else cat "$page"; fi; } 2>/dev/null |
    grep -q "^\.TH MENDRIX 1 .*\"mendrix $version\"" || fail "mendrix.1 does not carry version $version"
  page="$p/share/man/man1/mendrix-sort.1$man"
  { if [ -n "$man" ]; then gzip -dc "$page"; else cat "$page"; fi; } 2>/dev/null |
    grep -q "^\.TH MENDRIX-SORT 1 .*\"mendrix $version\"" || fail "mendrix-sort.1 does not carry version $version"
  for f in README.md ARCHITECTURE.md CHANGELOG.md LICENSE; do
    cmp -s "$source_dir/$f" "$p/share/doc/mendrix/$f" || fail "share/doc/mendrix/$f differs from the source"
  done
  cmp -s "$source_dir/sort/README.md" "$p/share/doc/mendrix/sort/README.md" ||
    fail "share/doc/mendrix/sort/README.md differs from the source"
  check_links "$p/share/doc/mendrix/README.md"
  check_links "$source_dir/README.md"
  check_links "$p/share/doc/mendrix/ARCHITECTURE.md"
  grep -q "^## $version" "$p/share/doc/mendrix/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
}
