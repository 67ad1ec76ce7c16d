#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Serves the primova page on this machine, cross-origin isolated so it uses
# threads, after building the web build with scripts/build-web.sh when it is
# missing or older than the sources. Arguments go to web/demo/serve.mjs
# (e.g. --port 9000, --no-isolation).
#   scripts/web-demo.sh --out DIR   instead writes the page as a folder for
#                                   any static host (see the README's headers)
set -euo pipefail
cd "$(dirname "$0")/.."
built=build/web-package/primova.wasm

stale() {
  [[ ! -f $built ]] && return 0
  [[ -n $(find include src image document web/src web/CMakeLists.txt -newer "$built" -print -quit 2>/dev/null) ]]
}
if stale; then
  bash scripts/build-web.sh
fi

if [[ ${1:-} == --out ]]; then
  out=${2:?--out needs a folder}
  mkdir -p "$out/primova"
  cp web/demo/*.html web/demo/*.js web/demo/*.css web/demo/_headers "$out/"
  cp build/web-package/*.mjs build/web-package/*.js build/web-package/*.wasm "$out/primova/"
  echo "wrote the page to $out: serve it with the headers of $out/_headers"
  exit 0
fi
exec node web/demo/serve.mjs "$@"
