#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (once), builds primova and approximates the
# bundled sample photo with shapes, writing out/chelsea.svg and
# out/chelsea.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
mkdir -p out
build/tools/primova examples/chelsea.png -o out/chelsea.svg -o out/chelsea.png "$@"
echo "wrote $(pwd)/out/chelsea.svg and $(pwd)/out/chelsea.png"
