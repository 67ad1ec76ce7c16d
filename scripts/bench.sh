#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks (Release, in build-bench/) and runs them: the kernel,
# search and step benchmarks of primova_bench, the peak memory of a run at
# several thread counts, and the refine pass on the four sample photos. Extra arguments go to primova_bench, e.g.
#   bash scripts/bench.sh --benchmark_filter=Steps
# BUILD_DIR picks another build directory. Results: bench/RESULTS.md; raw
# output: $BUILD_DIR/bench.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPRIMOVA_BUILD_BENCH=ON \
  -DPRIMOVA_BUILD_TESTS=OFF -DPRIMOVA_BUILD_TOOLS=OFF -DPRIMOVA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target primova_bench primova_peakmem primova_refinebench

echo "::: kernels, one search, whole steps (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
"$build"/bench/primova_bench --benchmark_out="$build"/bench.json --benchmark_out_format=json "$@"

echo "::: peak memory of a run (2048 x 1362 image, 20 steps)"
for threads in 1 4 "$(nproc)" 32; do
  "$build"/bench/primova_peakmem 2048 "$threads" 20 default
done
for threads in 1 4; do
  "$build"/bench/primova_peakmem 2048 "$threads" 20 caller
done

echo "::: the refine pass against the run it refines (3 repeats, 1 and $(nproc) threads)"
"$build"/bench/primova_refinebench 3 1 "$(nproc)"
