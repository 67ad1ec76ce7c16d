#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds primova in build/ (Release), offline: the Debian packages are
# scripts/setup.sh's business.
#
#   scripts/build.sh [--for demo|tests] [--quiet] [CMAKE ARGUMENTS...]
#
# CMake configures only when build/ has no cache yet or when arguments are
# given (they go to cmake); after that a build only compiles what changed.
# `--for demo` builds the tool alone, and configures a new build/ without the
# tests, whose packages `setup.sh --for demo` leaves out; `--for tests` turns
# the tests on again in such a build/. --quiet keeps CMake's and the
# compiler's output in build/build.log and prints a line per stage, or the
# log's end and its path when a stage fails. CMAKE_BUILD_PARALLEL_LEVEL caps
# the jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/build.sh [--for demo|tests] [--quiet] [CMAKE ARGUMENTS...]" >&2
  exit 2
}
group="" quiet=false
while (($#)); do
  case $1 in
    --for) (($# >= 2)) || usage; group=$2; shift ;;
    --for=*) group=${1#--for=} ;;
    --quiet) quiet=true ;;
    *) break ;;
  esac
  shift
done
case $group in
  "" | demo | tests) ;;
  *) echo "build: --for takes demo or tests, not '$group'" >&2; usage ;;
esac

configure=("$@")
cached_tests=$(sed -n 's/^PRIMOVA_BUILD_TESTS:BOOL=//p' build/CMakeCache.txt 2>/dev/null || true)
if [[ ! -f build/CMakeCache.txt ]]; then
  [[ $group == demo ]] && configure=(-DPRIMOVA_BUILD_TESTS=OFF "${configure[@]}")
elif [[ $group == tests && $cached_tests == OFF ]]; then
  configure=(-DPRIMOVA_BUILD_TESTS=ON "${configure[@]}")
fi
targets=()
[[ $group == demo ]] && targets=(--target primova_cli)

log=build/build.log
# run WHAT COMMAND...: quiet, the command's output goes to the log.
run() {
  local what=$1
  shift
  if ! $quiet; then
    "$@"
    return
  fi
  echo "build: $what; output in $log" >&2
  if ! "$@" >>"$log" 2>&1; then
    echo "build: $what failed; the end of $(pwd)/$log:" >&2
    tail -n 30 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

mkdir -p build
$quiet && : >"$log"
# A configure that failed leaves a cache but no build files: configure again.
if [[ ! -f build/CMakeCache.txt || ! -f build/Makefile || ${#configure[@]} -gt 0 ]]; then
  if $quiet; then
    run "configuring build/ (Release)" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${configure[@]}"
  else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >/dev/null
  fi
fi
run "compiling $([[ $group == demo ]] && echo the tool || echo everything)" \
  cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
