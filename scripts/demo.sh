#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building the tool needs (once, and only that: the tests'
# packages are scripts/test.sh's), builds the tool and approximates the
# bundled sample photo with shapes, writing out/chelsea.svg and
# out/chelsea.png. Extra arguments go to the tool. apt's and the compiler's
# output stay in build/setup.log and build/build.log, whose ends are shown
# when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --for demo --quiet
bash scripts/build.sh --for demo --quiet
mkdir -p out
command=(build/tools/primova examples/chelsea.png -o out/chelsea.svg -o out/chelsea.png "$@")
echo "demo: ${command[*]}" >&2
"${command[@]}"
echo "wrote $(pwd)/out/chelsea.svg and $(pwd)/out/chelsea.png"
