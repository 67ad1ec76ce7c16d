#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (once), builds primova and runs every test: the
# C++ suites through CTest, then the Python module's tests in a virtual
# environment. CTEST_PARALLEL_LEVEL caps the test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")
if [[ -f python/setup.py || -f python/pyproject.toml ]]; then
  bash scripts/python-env.sh
  .venv/bin/python -m pytest -q python/tests
fi
