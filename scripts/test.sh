#!/usr/bin/env bash
# Builds primova and runs every test: the C++ suites through CTest, then the
# Python module's tests in a virtual environment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
if [[ -f python/setup.py || -f python/pyproject.toml ]]; then
  bash scripts/python-env.sh
  .venv/bin/python -m pytest -q python/tests
fi
