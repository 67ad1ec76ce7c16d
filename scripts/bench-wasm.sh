#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The speed of one fixed run (bench/runspeed.cpp: chelsea.png at the tool's
# default working size and options, one search on one thread, seed 1) in
# four builds of tests/wasm: native with the fastest kernels of this
# processor, native with the plain kernels only, and WebAssembly under Node
# without and with SIMD128. Runs them in turn ROUNDS times (default 5) and
# prints each build's median and its ratio to the native one; every build
# must give the same result. Builds in build-bench-wasm/. Usage:
#   bash scripts/bench-wasm.sh [SHAPES [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wasm-env.sh
wasm_setup
shapes=${1:-1000}
rounds=${2:-5}
build=build-bench-wasm
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
wasm_pixels "$build/pixels" chelsea.png

# configure NAME COMMAND...: configures (once) and builds one build.
configure() {
  local name=$1
  shift
  if [[ ! -f $build/$name/CMakeCache.txt ]] && ! "$@" -DPRIMOVA_KERNEL_TESTS=OFF >"$build/$name.log" 2>&1; then
    cat "$build/$name.log" >&2
    exit 1
  fi
  cmake --build "$build/$name" -j"$jobs" --target primova_runspeed >/dev/null
}
configure native cmake -S tests/wasm -B "$build/native"
configure native-plain cmake -S tests/wasm -B "$build/native-plain" -DPRIMOVA_PLAIN_KERNELS_ONLY=ON
configure wasm-plain emcmake cmake -S tests/wasm -B "$build/wasm-plain" -DPRIMOVA_SIMD128=OFF
configure wasm-simd128 emcmake cmake -S tests/wasm -B "$build/wasm-simd128"

names=(native native-plain wasm-plain wasm-simd128)
declare -A command times
command[native]="$build/native/primova_runspeed"
command[native-plain]="$build/native-plain/primova_runspeed"
command[wasm-plain]="node $build/wasm-plain/primova_runspeed.js"
command[wasm-simd128]="node $build/wasm-simd128/primova_runspeed.js"
declare -A tier result
for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    line=$(${command[$name]} "$build/pixels/chelsea.pam" "$shapes")
    # "N shapes on W x H, TIER kernels: SECONDS s, result HASH"
    read -r _ _ _ _ _ _ kind _ seconds _ _ hash <<<"$line"
    tier[$name]=${kind%,}
    times[$name]+="$seconds "
    if [[ -n ${result[$name]:-} && ${result[$name]} != "$hash" ]]; then
      echo "bench-wasm: $name gave $hash, then ${result[$name]}" >&2
      exit 1
    fi
    result[$name]=$hash
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
reference=$(median <<<"${times[native]}")
echo "$shapes shapes, median of $rounds interleaved runs (load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-14s %-8s %9s %12s\n' build kernels seconds "speed/native"
for name in "${names[@]}"; do
  m=$(median <<<"${times[$name]}")
  printf '%-14s %-8s %9.3f %12.2f\n' "$name" "${tier[$name]}" "$m" "$(awk -v r="$reference" -v m="$m" 'BEGIN {print r / m}')"
done
if [[ $(printf '%s\n' "${result[@]}" | sort -u | wc -l) -ne 1 ]]; then
  echo "bench-wasm: the builds disagree: ${result[*]}" >&2
  exit 1
fi
echo "every build: result ${result[native]}"
