#!/usr/bin/env bash
# Builds primova and approximates the bundled sample photo with shapes,
# writing out/chelsea.svg and out/chelsea.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p out
build/tools/primova examples/chelsea.png -o out/chelsea.svg -o out/chelsea.png "$@"
echo "wrote $(pwd)/out/chelsea.svg and $(pwd)/out/chelsea.png"
