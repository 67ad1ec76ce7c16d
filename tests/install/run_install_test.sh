#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix and builds a tiny consumer
# against it twice: through find_package(primova) and through pkg-config.
set -euo pipefail
build_dir=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
libdir=$(ls -d "$work"/prefix/lib*/ | head -n1)
test -L "$libdir/libprimova.so" && test -L "$libdir/libprimova.so.1" && test -f "$libdir/libprimova.so.1.0.0"

cmake -S "$here/consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-consumer/consumer"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
"${CXX:-c++}" -std=c++17 "$here/consumer/consumer.cpp" -o "$work/pkgconfig-consumer" \
  $(pkg-config --cflags --libs primova)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"

# The licence goes with the package, and its files name it.
test -f "$work/prefix/share/doc/primova/LICENSE"
for file in "$libdir/pkgconfig/primova.pc" "$libdir/cmake/primova/primovaConfig.cmake"; do
  grep -qx '# SPDX-License-Identifier: MIT' "$file"
done

# The installed tool loads its video module from the install, not from the
# build (when the build has video).
tool="$work/prefix/bin/primova"
if [[ -x $tool ]] && ls "$libdir"/primova/libprimova-video.so >/dev/null 2>&1; then
  LD_DEBUG=files "$tool" "$here/../data/chelsea.png" -n 2 -q -o "$work/run.webm" 2>"$work/loader.log"
  grep -q "file=$work/prefix/[^ ]*/primova/libprimova-video.so" "$work/loader.log"
  test -s "$work/run.webm"
fi

# Private headers stay private.
! ls "$work"/prefix/include/primova/fatal.h 2>/dev/null
echo "install consumer: ok"
