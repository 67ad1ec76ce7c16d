#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the Python module
# need, when they are missing. apt-get when root, sudo otherwise.
set -euo pipefail

PACKAGES=(
  g++ clang libclang-rt-14-dev cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libcli11-dev
  librsvg2-bin libxml2-utils
  python3 python3-dev python3-venv python3-setuptools python3-pip
  python3-pybind11 python3-numpy python3-pil python3-pytest
  python3-dask python3-distributed
)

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
