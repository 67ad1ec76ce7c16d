#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing and the Python module
# need, when they are missing. apt-get when root, sudo otherwise.
#
#   scripts/setup.sh [--for demo|tests] [--quiet] [--force]
#
# The packages come in two groups. `--for demo` installs only what building
# the library and the tool takes (the compiler, CMake and the image
# libraries: a dozen packages); `--for tests`, the default, adds everything
# else: GoogleTest and Google Benchmark, clang, the tests' consumers of the
# outputs (xmllint, rsvg-convert and Chromium, which the web tests drive
# headless and offline; chromium and chromium-common alone are some 110 MB
# to fetch) and the Python module's packages.
#
# With every package of a group in place it writes build/.setup-stamp-GROUP,
# a hash of the group's list; while the stamp matches, later runs return at
# once without asking dpkg or apt, so the commands that run this first stay
# quick and offline. --force checks again whatever the stamp says. --quiet
# keeps apt's output in build/setup.log and prints one line, or the log's
# end and its path when apt fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# The library, the picture pipeline (image/CMakeLists.txt: libpng, libjpeg,
# libwebp with demux and mux, libexif, libtiff, giflib), the shape document
# (nlohmann/json) and the tool (CLI11).
DEMO=(
  g++ cmake make pkg-config
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev libexif-dev libcli11-dev nlohmann-json3-dev
)
# The rest: the tests, benchmarks, clang builds (libc++, fuzzing), the web
# tests' browser and the Python module.
TESTS=(
  "${DEMO[@]}"
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin libxml2-utils
  chromium
  python3 python3-dev python3-venv python3-setuptools python3-pip
  python3-pybind11 python3-numpy python3-pil python3-pytest
  python3-dask python3-distributed
)

usage() {
  echo "usage: scripts/setup.sh [--for demo|tests] [--quiet] [--force]" >&2
  exit 2
}
group=tests force=false quiet=false
while (($#)); do
  case $1 in
    --for) (($# >= 2)) || usage; group=$2; shift ;;
    --for=*) group=${1#--for=} ;;
    --force) force=true ;;
    --quiet) quiet=true ;;
    *) usage ;;
  esac
  shift
done
case $group in
  demo) packages=("${DEMO[@]}") ;;
  tests) packages=("${TESTS[@]}") ;;
  *) echo "setup: --for takes demo or tests, not '$group'" >&2; usage ;;
esac

stamp() { echo "build/.setup-stamp-$1"; }
hash() { printf '%s\n' "$@" | sha256sum | cut -d' ' -f1; }
sum=$(hash "${packages[@]}")
if ! $force && [[ -f $(stamp "$group") && $(<"$(stamp "$group")") == "$sum" ]]; then
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

mkdir -p build
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  install_missing() {
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  }
  if $quiet; then
    log=build/setup.log
    echo "setup: installing ${#missing[@]} Debian packages for the $group (${missing[*]}; apt's output in $log)" >&2
    # sudo asks for a password on the terminal, not on the redirected output.
    if ! install_missing >"$log" 2>&1; then
      echo "setup: apt-get failed; the end of $(pwd)/$log:" >&2
      tail -n 15 "$log" | sed 's/^/  /' >&2
      exit 1
    fi
  else
    echo "setup: installing ${missing[*]}" >&2
    install_missing
  fi
fi

# The tests' group holds the demo's, so its stamp stands for both.
echo "$sum" >"$(stamp "$group")"
if [[ $group == tests ]]; then
  hash "${DEMO[@]}" >"$(stamp demo)"
fi
