#!/usr/bin/env bash
# Seed corpora of the fuzz targets, made from the project's own files:
#   make_corpus.sh OUT_DIR MAKE_SEEDS MAKE_DEMO   (writes OUT_DIR/seeds/<target>/)
set -euo pipefail
out="$1" make_seeds="$2" make_demo="$3"
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
"$make_seeds" "$seeds"
"$make_demo" "$seeds/.demo" >/dev/null
mkdir -p "$seeds/fastecho" "$seeds/mailer_users"
cp "$seeds/.demo/FASTECHO.CFG" "$seeds/fastecho/demo"
head -c 4644 "$seeds/.demo/FASTECHO.CFG" >"$seeds/fastecho/header_only"
for bits in 1 2; do
  { printf "\\x0$bits"; cat "$seeds/.demo/SETUP.FD"; } >"$seeds/mailer_users/demo_$bits"
done
{ printf '\x01'; head -c 300 "$seeds/.demo/SETUP.FD"; } >"$seeds/mailer_users/short"
