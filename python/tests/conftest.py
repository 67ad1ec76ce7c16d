# SPDX-License-Identifier: MIT
"""Shared fixtures: small sample images and a C++ driver built from the library's sources."""
import os
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

REPO = Path(__file__).resolve().parents[2]
DATA = REPO / "tests" / "data"


def sample(name, size=(40, 28), mode="RGB"):
    """A tests/data photo shrunk to `size`, as an (H, W, channels) uint8 array."""
    with Image.open(DATA / name) as image:
        return np.asarray(image.convert(mode).resize(size, Image.BILINEAR)).copy()


@pytest.fixture(scope="session")
def chelsea():
    return sample("chelsea.png")


@pytest.fixture(scope="session")
def horse():
    return sample("horse.png", mode="RGBA")


@pytest.fixture(scope="session")
def tool():
    """The command-line tool of a CMake build (PRIMOVA_TOOL, or build/ of the repository)."""
    path = Path(os.environ.get("PRIMOVA_TOOL", REPO / "build" / "tools" / "primova"))
    if not os.access(path, os.X_OK):
        pytest.skip("no built command-line tool at %s (set PRIMOVA_TOOL)" % path)
    return path


@pytest.fixture(scope="session")
def cpp_driver(tmp_path_factory):
    """Path of tests/driver/driver.cpp compiled against the library's sources."""
    compiler = os.environ.get("CXX") or shutil.which("g++") or shutil.which("c++")
    if compiler is None:
        pytest.skip("no C++ compiler")
    build = tmp_path_factory.mktemp("driver")
    flags = ["-std=c++17", "-O2", "-ffp-contract=off", "-fno-fast-math", "-pthread", "-DPRIMOVA_BUILDING",
             "-I", str(REPO / "include"), "-I", str(REPO / "src")]
    sources = sorted((REPO / "src").rglob("*.cpp")) + [Path(__file__).parent / "driver" / "driver.cpp"]

    def compile_one(index_source):
        index, source = index_source
        obj = build / ("%03d_%s.o" % (index, source.stem))
        subprocess.run([compiler, *flags, "-c", str(source), "-o", str(obj)], check=True)
        return obj

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        objects = list(pool.map(compile_one, enumerate(sources)))
    driver = build / "driver"
    subprocess.run([compiler, "-pthread", *map(str, objects), "-o", str(driver)], check=True)
    return driver
