#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Chromium runs of the page, driven by playwright-core: installs what they
# need (Debian's chromium and xmllint, the npm packages of the committed
# lock), builds the tool and the web build when missing, then runs them.
#   web/demo/test/run.sh            the tests
#   web/demo/test/run.sh --goals    also measure the page's speed goals
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
cd "$here"

missing=()
command -v chromium >/dev/null 2>&1 || [[ -n "${CHROMIUM:-}" ]] || missing+=(chromium)
command -v xmllint >/dev/null 2>&1 || missing+=(libxml2-utils)
if ((${#missing[@]})); then
  sudo=(); [[ $(id -u) == 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock changed since the last install.
if ! cmp -s package-lock.json node_modules/.installed-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.installed-lock
fi

[[ -x "$repo/build/tools/primova" ]] || bash "$repo/scripts/build.sh"
[[ -f "$repo/build/web-package/primova.wasm" ]] || bash "$repo/scripts/build-web.sh"

node --test --test-concurrency=1 units.test.mjs serve.test.mjs page.test.mjs layout.test.mjs
if [[ "${1:-}" == "--goals" ]]; then
  node goals.mjs
fi
