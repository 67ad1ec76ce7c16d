# SPDX-License-Identifier: MIT
# Sourced by the scripts that build primova for WebAssembly on their own
# (test-wasm-kernels.sh, bench-wasm.sh): makes sure emscripten and Node are
# there, sets up their environment, and decodes test photos to PAM files.

# Debian's emscripten needs Node's own modules on NODE_PATH (its optimiser
# fails with "Cannot find module 'acorn'" otherwise); its cache is prebuilt
# and must stay where it is, so EM_CACHE is left alone.
wasm_setup() {
  bash scripts/setup.sh
  local missing=()
  command -v emcc >/dev/null || missing+=(emscripten)
  command -v node >/dev/null || missing+=(nodejs)
  if ((${#missing[@]})); then
    echo "wasm: installing ${missing[*]}" >&2
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
}

# wasm_pixels DIR NAME.png...: DIR/NAME.pam for each photo of tests/data,
# decoded by the tests' native PNG loader (the WebAssembly builds have none).
wasm_pixels() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local tool=$dir/decodepixels
  if [[ ! -x $tool || tests/wasm/decodepixels.cpp -nt $tool || tests/support/pamimage.cpp -nt $tool ]]; then
    "${CXX:-c++}" -std=c++17 -O2 -Iinclude -Itests/support -DPRIMOVA_TEST_DATA_DIR="\"$PWD/tests/data\"" \
      tests/support/testimage.cpp tests/support/pngimage.cpp tests/support/pamimage.cpp tests/wasm/decodepixels.cpp \
      $(pkg-config --cflags --libs libpng) -o "$tool"
  fi
  "$tool" "$dir" "$@"
}
