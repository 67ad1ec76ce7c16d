#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing and the Python module
# need, when they are missing. apt-get when root, sudo otherwise. The tests'
# consumers of the outputs are among them: xmllint, rsvg-convert and
# Chromium, which the web tests drive headless and offline (chromium and
# chromium-common alone are some 110 MB to fetch).
#
# With every package in place it writes build/.setup-stamp, a hash of the
# list below; while the stamp matches, later runs return at once without
# asking dpkg or apt, so the commands that run this first stay quick and
# offline. `scripts/setup.sh --force` checks again whatever the stamp says.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ clang libclang-rt-14-dev cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev libexif-dev libcli11-dev nlohmann-json3-dev
  librsvg2-bin libxml2-utils
  chromium
  python3 python3-dev python3-venv python3-setuptools python3-pip
  python3-pybind11 python3-numpy python3-pil python3-pytest
  python3-dask python3-distributed
)

force=false
case ${1:-} in
  "") ;;
  --force) force=true ;;
  *) echo "usage: scripts/setup.sh [--force]" >&2; exit 2 ;;
esac

stamp=build/.setup-stamp
sum=$(printf '%s\n' "${PACKAGES[@]}" | sha256sum | cut -d' ' -f1)
if ! $force && [[ -f $stamp && $(<"$stamp") == "$sum" ]]; then
  exit 0
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p build
echo "$sum" >"$stamp"
