# SPDX-License-Identifier: MIT
"""Builds primova._primova from the binding's sources (src/ of this folder)
and the library's own sources.

The extension compiles every source file of the C++ library itself (src/ of
the repository), so installing needs no earlier CMake build. It is built in
the repository, so pip must be pointed at this folder in place:

    pip install --no-build-isolation ./python
"""
import os
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

if not (ROOT / "src").is_dir() or not (ROOT / "include" / "primova").is_dir():
    raise SystemExit("primova: build this package from inside the repository (src/ and include/ must be next to python/)")

# Paths relative to this folder: setuptools wants relative source paths.
binding_sources = sorted(os.path.relpath(path, HERE) for path in (HERE / "src").glob("*.cpp"))
library_sources = sorted(os.path.relpath(path, HERE) for path in (ROOT / "src").rglob("*.cpp"))

extension = Pybind11Extension(
    "primova._primova",
    [*binding_sources, *library_sources],
    include_dirs=[str(ROOT / "include"), str(ROOT / "src")],
    cxx_std=17,
    define_macros=[("PRIMOVA_BUILDING", "1")],
    # Results must be bit for bit those of the C++ library: no FMA
    # contraction, never -ffast-math.
    extra_compile_args=["-O2", "-ffp-contract=off", "-fno-fast-math", "-fvisibility=hidden", "-pthread"],
    extra_link_args=["-pthread"],
    depends=[os.path.relpath(path, HERE) for path in (ROOT / "include").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (ROOT / "src").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (HERE / "src").glob("*.h")],
)

# Compile the library's files in parallel (PRIMOVA_BUILD_JOBS overrides).
ParallelCompile("PRIMOVA_BUILD_JOBS", default=os.cpu_count() or 1).install()

setup(ext_modules=[extension], cmdclass={"build_ext": build_ext})
