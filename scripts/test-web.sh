#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and its npm package (scripts/build-web.sh)
# and the native tool, installs what the tests need (chromium from Debian,
# esbuild and playwright-core from web/test/package-lock.json), and runs the
# package's Node tests: the shape documents against the tool's, errors, SVG
# and pixels, one table of option sets through the tool, the Python module
# and the package, the packed tarball in Node and in chromium. Then the demo
# page's own browser tests, when there are some (web/demo/test/run.sh).
#
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

bash scripts/setup.sh
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed"; then
  echo "test-web: installing chromium" >&2
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium
fi

bash scripts/build-web.sh
# The tool the documents are compared with.
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target primova_cli -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

(cd web/test && npm ci --no-audit --no-fund --loglevel=error)
# The Python module, which frontends.test.mjs runs beside the tool and the package.
bash scripts/python-env.sh
node --test web/test/*.test.mjs

# The demo page's tests in chromium, which its own folder keeps.
if [[ -f web/demo/test/run.sh ]]; then
  bash web/demo/test/run.sh
fi
echo "test-web: done in $(( $(date +%s) - start )) s"
