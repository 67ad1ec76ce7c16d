#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and packs the npm package primova:
# installs what is missing (Debian's emscripten and, if there is no Node,
# nodejs and npm; apt-get when root, sudo otherwise), builds the
# single-threaded and the threaded variant with emcmake in build/web-single
# and build/web-threads, lays the package out in build/web-package and packs
# it to build/primova-<version>.tgz, printing the sizes.
#
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=()
dpkg-query -W -f='${Status}' emscripten 2>/dev/null | grep -q "install ok installed" || packages+=(emscripten)
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
command -v cmake >/dev/null || packages+=(cmake)
command -v make >/dev/null || packages+=(make)
command -v gzip >/dev/null || packages+=(gzip)
if ((${#packages[@]})); then
  echo "build-web: installing ${packages[*]}" >&2
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi

# Debian's emscripten needs Node's modules from the system folder (acorn,
# for -O2 and above) and its own prebuilt, read-only cache: EM_CACHE stays
# unset.
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build_variant() { # folder, then cmake options
  local folder=$1
  shift
  if [[ ! -f $folder/CMakeCache.txt ]]; then
    emcmake cmake -S web -B "$folder" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
  cmake --build "$folder" -j"$jobs"
}
build_variant build/web-single -DPRIMOVA_WEB_THREADS=OFF
build_variant build/web-threads -DPRIMOVA_WEB_THREADS=ON

# The package: the entries and typings of web/package, the glues, one .wasm
# per variant (the Node and browser glues load the same bytes) and the licence.
for variant in web-single/primova web-threads/primova-threads; do
  cmp -s "build/$variant.wasm" "build/$variant-node.wasm" ||
    { echo "build-web: build/$variant.wasm and its Node twin differ" >&2; exit 1; }
done
stage=build/web-package
rm -rf "$stage"
mkdir -p "$stage"
cp web/package/package.json web/package/*.mjs web/package/node.cjs web/package/threads-node.cjs web/package/index.d.ts web/package/README.md "$stage"/
cp LICENSE "$stage"/
cp build/web-single/primova.mjs build/web-single/primova.wasm build/web-single/primova-node.cjs "$stage"/
cp build/web-threads/primova-threads.mjs build/web-threads/primova-threads.wasm \
  build/web-threads/primova-threads.worker.js build/web-threads/primova-threads-node.cjs "$stage"/
# The package's .js files are ES modules; Node's worker script is CommonJS.
cp build/web-threads/primova-threads-node.worker.js "$stage"/primova-threads-node.worker.cjs

for wasm in "$stage"/primova.wasm "$stage"/primova-threads.wasm; do
  printf 'build-web: %s: %d bytes, %d gzipped\n' "${wasm##*/}" "$(stat -c %s "$wasm")" "$(gzip -9c "$wasm" | wc -c)"
done
tarball=$(cd "$stage" && npm pack --silent --pack-destination ..)
echo "build-web: packed build/$tarball"
