#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Creates .venv (with the system's numpy, pybind11, dask, PIL and pytest) and
# installs the primova Python module into it, compiling the library's and the
# picture pipeline's sources into the extension. Nothing is downloaded.
# Reinstalls only when the module's, the library's or the pipeline's sources
# changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

PYTHON=/usr/bin/python3
if [[ ! -x .venv/bin/python ]]; then
  "$PYTHON" -m venv --system-site-packages .venv
fi

stamp=.venv/primova-sources.sha256
sum=$(find python/setup.py python/pyproject.toml python/src python/primova src include image/src image/include document/src document/include -type f \
        \( -name '*.py' -o -name '*.pyi' -o -name '*.cpp' -o -name '*.h' -o -name '*.toml' -o -name 'py.typed' \) \
        -not -path '*/__pycache__/*' -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)

if [[ -f $stamp && $(cat "$stamp") == "$sum" ]] && .venv/bin/python -c 'import primova' 2>/dev/null; then
  exit 0
fi

rm -f "$stamp"
# A stale build folder could hold objects of deleted sources.
rm -rf python/build
.venv/bin/pip install --quiet --no-build-isolation --no-index --disable-pip-version-check --root-user-action=ignore ./python
rm -rf python/build python/primova.egg-info
echo "$sum" > "$stamp"
