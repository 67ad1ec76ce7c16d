#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the kernel tier tests and the golden runs for WebAssembly with
# SIMD128 and threads (tests/wasm, in build-wasm-tests/) and runs them under
# Node: every kernel tier of the build (plain and SIMD128), the per-pixel
# kernels against the literal definitions and the refine pass's against
# their plain forms, and the recorded fixed-seed runs at several thread caps.
# Installs emscripten and Node from Debian when they are missing.
# CMAKE_BUILD_PARALLEL_LEVEL caps the build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wasm-env.sh
wasm_setup
build=build-wasm-tests
wasm_pixels "$build/pixels" chelsea.png
if [[ ! -f $build/wasm/CMakeCache.txt ]]; then
  emcmake cmake -S tests/wasm -B "$build/wasm" -DPRIMOVA_THREADS=ON -DPRIMOVA_PIXELS_DIR="$PWD/$build/pixels" >/dev/null
fi
cmake --build "$build/wasm" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target scoring_test refinekernels_test golden_test
(cd "$build/wasm" && ctest --output-on-failure --timeout 600)
