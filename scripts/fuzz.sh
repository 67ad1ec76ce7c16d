#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer with float-cast-overflow, the libraries
# instrumented too) and runs each for a bounded time:
#   decode    the picture decoders, seeded with the test photos and small
#             files of every format made from them;
#   document  the shape document: read, draw, write, read again;
#   options   the tool's command line.
# Each starts from its committed corpus (tools/fuzz/corpus/TARGET: seeds and
# every input that once failed, which CTest also replays), so a regression
# fails at once. Any crash, leak, out-of-memory (512 MB, or one allocation
# over it) or timeout (10 s) fails the script.
#   scripts/fuzz.sh [SECONDS]    (default 60 per target; FUZZ_JOBS sets
#                                 parallel workers, FUZZ_TARGETS the targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-decode document options}
build=build-fuzz

# clang and its libFuzzer runtime come with the packages setup.sh installs.
bash scripts/setup.sh
CXX=clang++ CC=clang cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRIMOVA_BUILD_FUZZ=ON \
  -DPRIMOVA_SANITIZE=address,undefined,float-cast-overflow \
  -DPRIMOVA_BUILD_TESTS=OFF -DPRIMOVA_BUILD_EXAMPLES=OFF >/dev/null
for target in $targets; do
  cmake --build "$build" --target "primova_${target}_fuzzer" -j"$(nproc)"
done

# A fresh corpus each run: the seeds plus whatever this run finds. Inputs
# that fail are copied out of it (to $failures) before it is removed.
failures=$build/failures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/data/*.png "$work/corpus/"
# Seeds of every kind the decoders handle: JPEG baseline, progressive,
# greyscale and Adobe CMYK, WebP still and animated, GIF, TIFF, BMP, and
# JPEG, PNG and WebP with an EXIF orientation; small so that mutations stay
# quick.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c "import PIL" 2>/dev/null; then python=$candidate; break; fi
done
if [[ -z $python ]]; then
  echo "fuzz: no python3 with PIL (python3-pil), seeding with the PNGs only" >&2
  python=false
fi
"$python" - "$work/corpus" <<'PY' || true
import sys
from PIL import Image
out = sys.argv[1]
photo = Image.open("tests/data/chelsea.png").convert("RGB").resize((64, 43))
photo.save(f"{out}/baseline.jpg", quality=85)
photo.save(f"{out}/progressive.jpg", quality=85, progressive=True)
photo.convert("L").save(f"{out}/grey.jpg", quality=85)
photo.convert("CMYK").save(f"{out}/cmyk.jpg", quality=85)
photo.resize((16, 11)).save(f"{out}/small.png")
photo.resize((16, 11)).convert("P").save(f"{out}/palette.png", transparency=0)
photo.resize((17, 9)).convert("RGBA").save(f"{out}/interlaced-like-odd.png")
# An EXIF block holding Orientation 6, as JPEG's APP1 carries it.
exif = (b"Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0")
tiny = photo.resize((16, 11))
tiny.save(f"{out}/rotated.jpg", quality=85, exif=exif)
tiny.save(f"{out}/rotated.png", exif=exif)
tiny.convert("RGBA").save(f"{out}/still.webp", lossless=True)
tiny.save(f"{out}/lossy.webp", quality=80, exif=exif)
tiny.save(f"{out}/animated.webp", save_all=True, append_images=[tiny.rotate(90)], duration=100, lossless=True)
tiny.convert("P").save(f"{out}/still.gif", transparency=0)
tiny.convert("P").save(f"{out}/animated.gif", save_all=True, append_images=[tiny.rotate(90).convert("P")],
                       duration=100, interlace=True)
tiny.save(f"{out}/lzw.tif", compression="tiff_lzw")
tiny.convert("RGBA").save(f"{out}/alpha.tif")
tiny.save(f"{out}/rgb24.bmp")
tiny.convert("P").save(f"{out}/palette8.bmp")
for name in ("coffee", "horse", "clock_motion"):
    small = Image.open(f"tests/data/{name}.png")
    small.thumbnail((48, 48))
    small.save(f"{out}/{name}-small.png")
PY

mkdir -p "$work/document" "$work/options"

failed=0
for target in $targets; do
  case $target in
    decode) corpus=$work/corpus max_len=262144 extra= ;;
    document) corpus=$work/document max_len=16384 extra= ;;
    options) corpus=$work/options max_len=4096 extra=-close_fd_mask=3 ;;
    *) echo "fuzz: no target $target" >&2; exit 2 ;;
  esac
  cp tools/fuzz/corpus/"$target"/* "$corpus"/
  mkdir -p "$work/artifacts/$target"
  echo "fuzz: $target, $(ls "$corpus" | wc -l) seeds, ${seconds} s, ${jobs} job(s)"
  # The fuzzer's status is taken from PIPESTATUS, so the pipeline must not
  # end the script (set -e with pipefail) before the artifacts are kept.
  set +e
  # ASan holds freed memory back (256 MB by default) and that counts against
  # the 512 MB the fuzzer allows; the decoders free large buffers, so a run
  # crept past the limit with no input near it. 64 MB still catches a use
  # after any recent free.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tools/primova_${target}_fuzzer" "$corpus" $extra \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=512 -max_len="$max_len" \
    -jobs="$jobs" -workers="$jobs" -artifact_prefix="$work/artifacts/$target/" -print_final_stats=1 2>&1 |
    tail -n 25
  status=${PIPESTATUS[0]}
  set -e
  if ((status != 0)); then
    mkdir -p "$failures/$target"
    cp "$work/artifacts/$target"/* "$failures/$target"/ 2>/dev/null || true
    echo "fuzz: $target FAILED (status $status); the inputs that failed are in $PWD/$failures/$target/" \
      "(add them to tools/fuzz/corpus/$target/ once fixed):" >&2
    ls -l "$failures/$target" >&2 || true
    failed=1
  fi
done
((failed == 0)) || exit 1
echo "fuzz: no crash in ${seconds} s per target ($targets)"
