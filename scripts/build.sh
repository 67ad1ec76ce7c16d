#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds primova in build/ (Release), offline: the Debian packages are
# scripts/setup.sh's business. CMake configures only when build/ has no cache
# yet or when arguments are given (they go to cmake); after that a build only
# compiles what changed. CMAKE_BUILD_PARALLEL_LEVEL caps the jobs (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/CMakeCache.txt || $# -gt 0 ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
fi
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
