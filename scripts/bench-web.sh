#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The figures web/README quotes (web/bench/figures.mjs): builds the package
# (scripts/build-web.sh) and the native tool, then measures the .wasm sizes,
# the documented step loop, the threaded module on one thread in Node and
# chromium, the default thread count and the README's search against the
# tool. Chromium comes from scripts/test-web.sh's set-up when it is there.
# Usage: bash scripts/bench-web.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh >/dev/null
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target primova_cli -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null
node web/bench/figures.mjs "$@"
