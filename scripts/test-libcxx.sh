#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and its C++ tests with clang and libc++ instead of g++
# and libstdc++, and runs them: the two standard libraries differ in places
# (random_device tokens, for one) where only a run shows the fault.
# GoogleTest is built from Debian's sources with the same standard library,
# since the packaged one is compiled against libstdc++.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
out=build-libcxx

need=()
command -v clang++ >/dev/null || need+=(clang)
[[ -e /usr/lib/llvm-14/include/c++/v1/vector || -e /usr/include/c++/v1/vector ]] || need+=(libc++-14-dev libc++abi-14-dev)
[[ -d /usr/src/googletest ]] || need+=(googletest)
if (( ${#need[@]} )); then
  sudo=(); [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
fi

export CC=clang CXX=clang++ CXXFLAGS="-stdlib=libc++" LDFLAGS="-stdlib=libc++"
if [[ ! -f $out/gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B $out/gtest-build -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$out/gtest" >/dev/null
  cmake --build $out/gtest-build -j"$jobs" >/dev/null
  cmake --install $out/gtest-build >/dev/null
fi
cmake -S . -B $out/primova -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PWD/$out/gtest" \
  -DPRIMOVA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build $out/primova -j"$jobs"
(cd $out/primova && ctest --output-on-failure --timeout 600 -j"$jobs" -LE slow)
