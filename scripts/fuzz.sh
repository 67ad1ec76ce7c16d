#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the decoder fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, seeded with the
# test photos and JPEGs made from them. Any crash fails the script.
#   scripts/fuzz.sh [SECONDS]    (default 60; FUZZ_JOBS sets parallel workers)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
build=build-fuzz

# clang and its libFuzzer runtime come with the packages setup.sh installs.
bash scripts/setup.sh
CXX=clang++ CC=clang cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRIMOVA_BUILD_FUZZ=ON \
  -DPRIMOVA_BUILD_TESTS=OFF -DPRIMOVA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target primova_decode_fuzzer -j"$(nproc)"

# A fresh corpus each run: the seeds plus whatever this run finds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/data/*.png "$work/corpus/"
# JPEG seeds of every kind the decoder handles: baseline, progressive,
# greyscale and Adobe CMYK, small so that mutations stay quick.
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
for name in ("coffee", "horse", "clock_motion"):
    small = Image.open(f"tests/data/{name}.png")
    small.thumbnail((48, 48))
    small.save(f"{out}/{name}-small.png")
PY

echo "fuzz: $(ls "$work/corpus" | wc -l) seeds, ${seconds} s, ${jobs} job(s)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/tools/primova_decode_fuzzer" "$work/corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -jobs="$jobs" -workers="$jobs" -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>&1 |
  tail -n 25
status=${PIPESTATUS[0]}
if ((status != 0)); then
  mkdir -p fuzz-artifacts
  cp "$work"/artifacts/* fuzz-artifacts/ 2>/dev/null || true
  echo "fuzz: FAILED (status $status); inputs that crash are in fuzz-artifacts/" >&2
  exit 1
fi
echo "fuzz: no crash in ${seconds} s"
