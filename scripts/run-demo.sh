#!/usr/bin/env bash
# Builds mendrix and starts it on a demo set-up in ./demo: the made-up
# FastEcho directory is ./demo/fe, and MENDRIX.CFG and the demo's own
# MENDRIX.HLP are kept in ./demo (next to the link ./demo/mendrix).  Needs
# only what building mendrix needs (scripts/deps.sh build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
source scripts/build_dir.sh
fresh_build_dir build
cmake --preset release >/dev/null
cmake --build --preset release --target mendrix make_demo
mkdir -p demo
./build/make_demo demo/fe demo
ln -sfn ../build/mendrix demo/mendrix
FE="$PWD/demo/fe" FD="$PWD/demo/fe/" MENDRIX="$PWD/demo" exec ./demo/mendrix
