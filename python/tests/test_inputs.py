# SPDX-License-Identifier: MIT
"""What the ways in take as a picture, and what they refuse with the way on:
paths and file bytes, integer arrays and lists, and the pixel limits."""
import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import primova
from conftest import DATA, REPO

CHELSEA = DATA / "chelsea.png"  # 451 x 300
SMALL = (np.arange(6 * 5 * 3).reshape(6, 5, 3) * 3 % 256).astype(np.uint8)
DOCUMENT = primova.to_document(primova.Runner(SMALL))

# Every place that takes a picture, called with it.
PLACES = {
    "Runner target": (lambda picture: primova.Runner(picture), "target"),
    "Runner start": (lambda picture: primova.Runner(SMALL, start=picture), "start"),
    "approximate start": (lambda picture: primova.approximate(SMALL, 0, start=picture), "start"),
    "from_document target": (lambda picture: primova.Runner.from_document(DOCUMENT, picture), "target"),
    "average_color": (lambda picture: primova.average_color(picture), "image"),
    "to_bmp": (lambda picture: primova.to_bmp(picture), "image"),
}


@pytest.fixture(scope="module")
def tool():
    """The command-line tool of a CMake build (PRIMOVA_TOOL, or build/ of the repository)."""
    path = Path(os.environ.get("PRIMOVA_TOOL", REPO / "build" / "tools" / "primova"))
    if not os.access(path, os.X_OK):
        pytest.skip("no built command-line tool at %s (set PRIMOVA_TOOL)" % path)
    return path


@pytest.mark.parametrize("place", PLACES)
@pytest.mark.parametrize("picture, wanted", [
    ("cat.jpg", "is a path: load it with primova.load('cat.jpg')"),
    (Path("photos") / "cat.jpg", "is a path: load it with primova.load('photos/cat.jpg')"),
    (b"cat.jpg", "is bytes: a picture file's contents load with primova.load(data)"),
    (bytearray(b"\x89PNG"), "is bytearray: a picture file's contents load with primova.load(data)"),
], ids=["str", "Path", "bytes", "bytearray"])
def test_a_path_or_a_files_bytes_points_to_load(place, picture, wanted):
    call, name = PLACES[place]
    with pytest.raises(TypeError) as raised:
        call(picture)
    assert str(raised.value) == name + " " + wanted or str(raised.value).startswith(name + " " + wanted + ","), \
        str(raised.value)


INTEGERS = [np.int16, np.int32, np.int64, np.uint16, np.uint32, np.uint64, list]


@pytest.mark.parametrize("kind", INTEGERS, ids=lambda kind: kind.__name__)
@pytest.mark.parametrize("picture", [SMALL, SMALL[..., 0], SMALL[..., :1], np.dstack([SMALL, SMALL[..., 1]])],
                         ids=["rgb", "grey", "grey (h, w, 1)", "rgba"])
def test_integers_from_0_to_255_of_any_dtype_are_the_uint8_picture(kind, picture):
    given = picture.tolist() if kind is list else picture.astype(kind)
    uint8 = picture[..., 0] if picture.shape[-1:] == (1,) else picture
    runner, expected = primova.Runner(given, start=given), primova.Runner(uint8, start=uint8)
    assert (runner.target == expected.target).all() and (runner.current == expected.current).all()
    assert primova.average_color(given) == primova.average_color(uint8)
    assert primova.to_bmp(given) == primova.to_bmp(uint8)


def test_an_integer_target_searches_as_its_uint8_picture():
    options = dict(shapes=5, seed=2, workers=1, candidates=5, mutations=5)
    assert primova.approximate(SMALL.tolist(), **options).results == primova.approximate(SMALL, **options).results
    assert primova.approximate(SMALL[..., :1].astype(np.int32), **options).results == \
        primova.approximate(SMALL[..., 0], **options).results


@pytest.mark.parametrize("given, bad", [
    (np.full((4, 4), -1, np.int8), "-1"),
    (np.full((4, 4, 3), 256, np.int16), "256"),
    (np.full((4, 4, 4), 2**40, np.int64), str(2**40)),
    (np.full((4, 4, 4), 2**64 - 1, np.uint64), str(2**64 - 1)),
    ([[0, 10], [300, 20]], "300"),
    ([[0, 10], [2**70, 20]], None),  # beyond int64: numpy holds Python ints, not integers
])
def test_values_outside_0_to_255_are_refused_naming_the_range_and_the_value(given, bad):
    with pytest.raises(ValueError if bad else TypeError) as raised:
        primova.Runner(given)
    wanted = "target values must be from 0 to 255, got " + bad if bad else "target must have dtype uint8"
    assert str(raised.value).startswith(wanted), str(raised.value)


@pytest.mark.parametrize("given", [SMALL.astype(np.float32), SMALL / 255.0, SMALL.astype(bool),
                                   SMALL.tolist()[:-1] + [[[0.5, 0, 0]] * 5]])
def test_floats_and_booleans_are_refused(given):
    with pytest.raises(TypeError, match=r"^target must have dtype uint8 \(or hold integers from 0 to 255\), got "):
        primova.Runner(given)
    if np.asarray(given).dtype.kind == "f":
        with pytest.raises(TypeError, match=r"\(image \* 255\)\.round\(\)\.astype\(numpy\.uint8\)"):
            primova.Runner(given)


# Pictures over the limit are refused from their shape: a zero-stride view
# of one byte stands for a picture of any size without its memory.
def huge(width, height):
    return np.broadcast_to(np.zeros((1, 1, 3), np.uint8), (height, width, 3))


@pytest.mark.parametrize("call, wanted", [
    (lambda: primova.Runner(SMALL, max_pixels=29), "target is 5 x 6 pixels, more than the limit of 29: "
     "pass a larger max_pixels= (at most 1073741824), or search on a smaller copy, "
     "e.g. primova.load(path, resize=...)"),
    (lambda: primova.Runner(huge(10001, 10000)), "target is 10001 x 10000 pixels, more than the limit of 100000000"),
    (lambda: primova._primova._check_target(huge(10000, 10001), "image"),
     "image is 10000 x 10001 pixels, more than the limit of 100000000"),
    (lambda: primova.Runner.from_document(DOCUMENT, SMALL, max_pixels=20), "target is 5 x 6 pixels, more than the "
     "limit of 20"),
    (lambda: primova.approximate(SMALL, 0, max_pixels=20), "target is 5 x 6 pixels, more than the limit of 20"),
    (lambda: primova.approximate(CHELSEA, 0, max_pixels=1000), "more than the limit of 1000"),
    (lambda: primova.Runner(SMALL, max_pixels=0), "max_pixels must be between 1 and 1073741824, got 0"),
    (lambda: primova.Runner(SMALL, max_pixels=2**30 + 1), "max_pixels must be between 1 and 1073741824"),
    (lambda: primova.load(CHELSEA, max_pixels=2**30 + 1), "max_pixels must be at most 1073741824"),
    (lambda: primova.render(DOCUMENT, 10, max_pixels=2**30 + 1), "max_pixels must be at most 1073741824"),
], ids=["runner", "runner default", "check_target default", "from_document", "approximate", "approximate a path",
        "runner 0", "runner above 2**30", "load above 2**30", "render above 2**30"])
def test_pictures_over_the_limit_raise_value_error_with_the_way_on(call, wanted):
    with pytest.raises(ValueError) as raised:
        call()
    assert wanted in str(raised.value), str(raised.value)
    assert "--max-pixels" not in str(raised.value)


def test_a_picture_at_the_limit_is_taken():
    assert primova.Runner(SMALL, max_pixels=30).width == 5
    assert primova.approximate(SMALL, 1, max_pixels=30, workers=1).width == 5


def test_loads_limit_speaks_of_max_pixels_not_the_tools_option():
    with pytest.raises(ValueError) as raised:
        primova.load(CHELSEA, max_pixels=1000)
    assert str(raised.value) == "%s: picture is 451 x 300 pixels, more than the limit of 1000: pass a larger " \
        "max_pixels= (at most 1073741824)" % CHELSEA


@pytest.mark.parametrize("size, max_pixels, wanted", [
    (10**6, None, "size 1000000 draws 1000000 x 1000000 pixels, more than the limit of 100000000: "
     "give a smaller size or a larger max_pixels= (at most 1073741824)"),
    (10**30, None, "size %d draws more than 100000000 pixels" % 10**30),
    (101, 10200, "size 101 draws 101 x 101 pixels, more than the limit of 10200"),
    (2**30 + 1, 2**30, "size 1073741825 draws more than 1073741824 pixels"),
])
def test_render_refuses_pictures_over_the_limit(size, max_pixels, wanted):
    runner = primova.Runner(SMALL[:5])
    options = {} if max_pixels is None else {"max_pixels": max_pixels}
    with pytest.raises(ValueError) as raised:
        primova.render(runner, size, **options)
    assert str(raised.value).startswith(wanted), str(raised.value)
    assert primova.render(runner, 100, **options).shape == (100, 100, 4)


def test_the_limits_are_the_tools(tool, tmp_path):
    # The largest --max-pixels, and the raster outputs it refuses: a
    # 451 x 300 picture at --output-size 1000 is 1000 x 665 pixels.
    help_range = subprocess.run([str(tool), str(CHELSEA), "--max-pixels", str(2**30 + 1), "-o", str(tmp_path / "x.svg")],
                                capture_output=True, text=True, timeout=60).stderr
    assert "give 4 to %d" % primova._primova._MAX_PIXELS_LIMIT in help_range, help_range
    document = tmp_path / "run.json"
    runner = primova.approximate(primova.load(CHELSEA, 64), 3, workers=1, candidates=4, mutations=4)
    document.write_text(primova.to_document_json(runner, input_size=(451, 300)))
    for limit, refused in ((664999, True), (665000, False)):
        done = subprocess.run([str(tool), "render", str(document), "-q", "--output-size", "1000", "--max-pixels",
                               str(limit), "-o", str(tmp_path / "big.png")], capture_output=True, text=True,
                              timeout=60)
        assert (done.returncode != 0) == refused, done.stderr
        if refused:
            with pytest.raises(ValueError, match="1000 x 665 pixels, more than the limit of %d" % limit):
                primova.render(json.loads(document.read_text()), 1000, max_pixels=limit)
        else:
            assert primova.render(document.read_text(), 1000, max_pixels=limit).shape == (665, 1000, 4)
