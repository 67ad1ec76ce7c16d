#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a (sanitizer) build of the tool over every photo of tests/data: a
# short search of every kind to each output kind, a render at a larger and a
# smaller size, and a resumed run. Any failure, or any sanitizer report
# (which ends the tool with a failure status), fails the script.
#   scripts/sanitized-tool.sh PATH/TO/primova
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for photo in tests/data/*.png; do
  name=$(basename "$photo" .png)
  echo "sanitized tool: $name"
  "$tool" "$photo" -r 64 -k all -n 12 --seed 3 --progress none -q \
    -o "$work/$name.json" -o "$work/$name.svg" -o "$work/$name.png" -o "$work/$name.gif" -o "$work/$name.txt"
  "$tool" render "$work/$name.json" --output-size 300 -o "$work/$name-large.png" -o "$work/$name-large.svg"
  "$tool" render "$work/$name.json" --output-size 40 -o "$work/$name-small.webp"
  "$tool" --resume "$work/$name.json" "$photo" -n 4 --progress none -q -o "$work/$name-more.json"
done
# The shape documents that once took seconds or gigabytes to draw: each is
# drawn, or refused with the reader's message (status 1); a sanitizer report
# or any other end fails.
for document in tools/fuzz/corpus/document/*.json; do
  status=0
  "$tool" render "$document" --output-size 200 -o "$work/render.png" 2>"$work/stderr" || status=$?
  cat "$work/stderr" >&2
  if grep -q "runtime error\|Sanitizer" "$work/stderr" || { ((status != 0)) && ! grep -q "^primova: " "$work/stderr"; } ||
    ((status > 1)); then
    echo "sanitized tool: $document ended with status $status" >&2
    exit 1
  fi
done
echo "sanitized tool: every photo and document passed"
