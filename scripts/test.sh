#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (once; every package: scripts/setup.sh --for
# tests), builds primova with its tests and runs them: the C++ suites through
# CTest, then the Python module's tests in a virtual environment.
# CTEST_PARALLEL_LEVEL caps the test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --for tests
bash scripts/build.sh --for tests
(cd build && ctest --output-on-failure --timeout 600 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")
if [[ -f python/setup.py || -f python/pyproject.toml ]]; then
  bash scripts/python-env.sh
  .venv/bin/python -m pytest -q python/tests
fi
