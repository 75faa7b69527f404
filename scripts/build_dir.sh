# Sourced by the scripts that configure a preset's build directory.
# fresh_build_dir DIR: a DIR configured with another generator than the
# presets' (Ninja; earlier builds used Makefiles) cannot be configured again
# in place; it is removed, and the next configure starts afresh.
fresh_build_dir() {
  local cache="$1/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    echo "$1 was configured with another generator: removed, to be configured again" >&2
    rm -rf "$1"
  fi
}
