# SPDX-License-Identifier: MIT
"""primova.load: the tool's picture pipeline (decoding, working size) in Python."""
import io
import json
import os
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import primova
from conftest import DATA, REPO

CHELSEA = DATA / "chelsea.png"  # 451 x 300


@pytest.fixture(scope="session")
def tool():
    """The command-line tool of a CMake build (PRIMOVA_TOOL, or build/ of the repository)."""
    path = Path(os.environ.get("PRIMOVA_TOOL", REPO / "build" / "tools" / "primova"))
    if not os.access(path, os.X_OK):
        pytest.skip("no built command-line tool at %s (set PRIMOVA_TOOL)" % path)
    return path


@pytest.fixture(scope="module")
def big(tmp_path_factory):
    """A PNG larger than the default working size: 902 x 600."""
    path = tmp_path_factory.mktemp("big") / "big.png"
    with Image.open(CHELSEA) as image:
        image.convert("RGB").resize((902, 600), Image.BILINEAR).save(path)
    return path


def tool_working_size(tool, path, *options):
    done = subprocess.run([str(tool), str(path), "-n", "1", "--candidates", "1", "--mutations", "0", "-v",
                           "--progress", "none", "-o", os.devnull + ".json", *options],
                          capture_output=True, text=True, timeout=60)
    found = re.search(r"searching on (\d+) x (\d+)", done.stderr)
    assert found, done.stderr
    return int(found.group(1)), int(found.group(2))


def test_full_size_is_the_decoded_file_exactly_from_a_path_or_its_bytes():
    with Image.open(CHELSEA) as image:
        expected = np.asarray(image.convert("RGBA"))
    data = CHELSEA.read_bytes()
    for source in (str(CHELSEA), CHELSEA, data, bytearray(data), memoryview(data)):
        for resize in (None, 0):
            picture = primova.load(source, resize=resize)
            assert picture.dtype == np.uint8 and picture.shape == (300, 451, 4)
            assert (picture == expected).all(), (type(source), resize)
    assert primova.load(data).flags.writeable, "the caller's own array"


@pytest.mark.parametrize("resize, size", [(None, (902, 600)), (0, (902, 600)), (512, (512, 341)),
                                          (300, (300, 200)), (901, (901, 599)), (902, (902, 600)),
                                          (5000, (902, 600))])
def test_the_working_size_is_the_tools(big, resize, size, tool):
    picture = primova.load(big, resize=resize)
    assert picture.shape == (size[1], size[0], 4)
    options = [] if resize == primova.DEFAULT_RESIZE else ["-r", str(resize or 0)]
    assert tool_working_size(tool, big, *options) == size


def test_the_default_working_size_is_the_tools(big, tool):
    assert primova.load(big).shape == primova.load(big, resize=primova.DEFAULT_RESIZE).shape == (341, 512, 4)
    help_text = subprocess.run([str(tool), "--help"], capture_output=True, text=True, timeout=60).stdout
    assert re.search(r"--resize PIXELS=%d\b" % primova.DEFAULT_RESIZE, help_text), help_text
    assert re.search(r"--max-pixels N=%d\b" % primova.DEFAULT_MAX_PIXELS, help_text), help_text


def test_shrinking_averages_the_picture():
    # A 2 x 1 picture of black and white halves gives mid grey at 1 pixel wide.
    image = np.zeros((4, 8, 3), np.uint8)
    image[:, 4:] = 255
    png = io.BytesIO()
    Image.fromarray(image).save(png, format="PNG")
    picture = primova.load(png.getvalue(), resize=2)
    assert picture.shape == (1, 2, 4)
    assert picture[0, 0, 0] < 64 and picture[0, 1, 0] > 191 and (picture[..., 3] == 255).all()


def test_bad_files_raise_value_error_naming_the_file_and_the_reason(tmp_path):
    data = CHELSEA.read_bytes()
    cases = {"cut.png": (data[:300], "truncated"), "notes.png": (b"not a picture\n", "supported format"),
             "empty.jpg": (b"", "file is empty"), "head.jpg": (b"\xff\xd8\xff\xe0", "JPEG")}
    for name, (content, reason) in cases.items():
        path = tmp_path / name
        path.write_bytes(content)
        with pytest.raises(ValueError) as raised:
            primova.load(path)
        message = str(raised.value)
        assert message.startswith(str(path) + ": ") and reason in message and "\n" not in message, message
        with pytest.raises(ValueError, match="^image data: "):
            primova.load(content)
    with pytest.raises(FileNotFoundError) as missing:
        primova.load(tmp_path / "missing.png")
    assert missing.value.filename == str(tmp_path / "missing.png")
    with pytest.raises(IsADirectoryError):
        primova.load(tmp_path)
    with pytest.raises(ValueError, match="more than the limit of 1000"):
        primova.load(CHELSEA, max_pixels=1000)


@pytest.mark.parametrize("call, error, text", [
    (lambda: primova.load(42), TypeError, "path .* or the file's bytes, got int"),
    (lambda: primova.load(np.zeros((4, 4, 3), np.uint8)), TypeError, "got ndarray"),
    (lambda: primova.load(CHELSEA, resize=-1), ValueError, "resize must be at least 0"),
    (lambda: primova.load(CHELSEA, resize=2.5), TypeError, "resize must be an integer"),
    (lambda: primova.load(CHELSEA, max_pixels=0), ValueError, "max_pixels must be at least 1"),
    (lambda: primova.load(memoryview(CHELSEA.read_bytes())[::2]), TypeError, "contiguous"),
])
def test_bad_arguments(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_approximate_loads_a_path(tmp_path):
    options = dict(shapes=6, seed=3, workers=1, threads=1, candidates=5, mutations=5, kinds="triangle")
    expected = primova.approximate(primova.load(CHELSEA), **options).results
    assert primova.approximate(CHELSEA, **options).results == expected
    assert primova.approximate(str(CHELSEA), **options).results == expected
    (tmp_path / "notes.txt").write_text("not a picture\n")
    with pytest.raises(ValueError, match="notes.txt: "):
        primova.approximate(tmp_path / "notes.txt")


# The tool places shapes on the whole working grid, the last column and row
# included (0..W, 0..H: placementBounds in tools/main.cpp); the library's
# default, which Runner uses, stops one short (0..W-1, 0..H-1). The pixels
# and every other option agree, but the random shapes differ from the first.
def test_the_tool_and_python_give_the_same_shapes(tool, tmp_path):
    out = tmp_path / "x.json"
    subprocess.run([str(tool), str(CHELSEA), "-n", "20", "--seed", "3", "--workers", "1", "--candidates", "10",
                    "--mutations", "10", "-k", "triangle", "-q", "-o", str(out)], check=True, timeout=60)
    runner = primova.approximate(CHELSEA, shapes=20, seed=3, workers=1, candidates=10, mutations=10,
                                 kinds="triangle")
    assert len(runner.results) == 20, "every step kept a shape, as the tool's run did"
    assert json.loads(primova.to_json(runner))["shapes"] == json.loads(out.read_text())["shapes"]


def test_a_run_of_the_tool_goes_on_in_python(tool, tmp_path):
    # The tool's .json is the shape document: Python carries the run on
    # exactly where the tool would have.
    common = ["-r", "64", "--workers", "2", "--candidates", "10", "--mutations", "20", "-k", "triangle", "-q"]
    subprocess.run([str(tool), str(CHELSEA), "-n", "20", *common, "-o", str(tmp_path / "d20.json")], check=True,
                   timeout=60)
    subprocess.run([str(tool), str(CHELSEA), "-n", "40", *common, "-o", str(tmp_path / "d40.json")], check=True,
                   timeout=60)
    runner = primova.Runner.from_document((tmp_path / "d20.json").read_text(), primova.load(CHELSEA, resize=64))
    while len(runner.results) < 40:
        runner.step()
    mine = json.loads(primova.to_document_json(runner))
    tools = json.loads((tmp_path / "d40.json").read_text())
    assert mine["shapes"] == tools["shapes"]
    assert (mine["score"], mine["seedCounter"]) == (tools["score"], tools["seedCounter"])


# Colours under every alpha: (141, 90, 69) under alpha 1 premultiplies to
# (1, 0, 0, 1), which undone would be (255, 0, 0).
def translucent_picture():
    rng = np.random.default_rng(7)
    picture = rng.integers(0, 256, (9, 13, 4), dtype=np.uint8)
    picture[0, :4] = [(141, 90, 69, 1), (10, 200, 30, 128), (250, 251, 252, 254), (3, 4, 5, 0)]
    picture[1:, :, 3] = rng.choice([0, 1, 2, 3, 17, 128, 254, 255], picture.shape[:1] + (13,))[1:]
    return picture


def premultiplied_and_back(picture):
    """What load gave before: the pipeline's premultiplied pixels undone."""
    rgba = picture.astype(np.int64)
    alpha = rgba[..., 3:]
    premultiplied = (rgba[..., :3] * alpha + 127) // 255
    undone = np.where(alpha == 255, premultiplied,
                      np.minimum(255, (premultiplied * 255 + alpha // 2) // np.maximum(alpha, 1)))
    return np.dstack([undone, alpha]).astype(np.uint8)


def encoded(picture, format, **options):
    data = io.BytesIO()
    Image.fromarray(picture, "RGBA").save(data, format=format, **options)
    return data.getvalue()


def turned(picture):
    exif = Image.Exif()
    exif[0x0112] = 6  # stored turned left: turn it right
    return encoded(picture, "PNG", exif=exif), np.rot90(picture, -1)


@pytest.mark.parametrize("make", [
    lambda p: (encoded(p, "PNG"), p),
    lambda p: (encoded(p, "WEBP", lossless=True, exact=True), p),
    pytest.param(turned, marks=pytest.mark.skipif(not primova._primova._APPLIES_ORIENTATION,
                                                  reason="this build reads no EXIF orientation")),
], ids=["png", "webp", "png turned"])
def test_transparent_colours_come_back_as_decoded(make):
    data, expected = make(translucent_picture())
    for resize in (None, primova.DEFAULT_RESIZE):
        picture = primova.load(data, resize)
        assert (picture == expected).all(), np.argwhere((picture != expected).any(axis=-1))[:5]
    # The search still gets exactly the premultiplied pixels it got.
    options = dict(shapes=8, seed=5, workers=1, candidates=6, mutations=6)
    assert primova.approximate(picture, **options).results == \
        primova.approximate(premultiplied_and_back(expected), **options).results


def test_a_transparent_picture_gives_the_tools_shapes(tool, tmp_path):
    path, out = tmp_path / "translucent.png", tmp_path / "x.json"
    path.write_bytes(encoded(translucent_picture(), "PNG"))
    options = ["-n", "10", "--seed", "3", "--workers", "1", "--candidates", "6", "--mutations", "6", "-k", "circle"]
    subprocess.run([str(tool), str(path), *options, "-q", "-o", str(out)], check=True, timeout=60)
    runner = primova.approximate(path, shapes=10, seed=3, workers=1, candidates=6, mutations=6, kinds="circle")
    # The tool counts shapes kept, Python steps: the same steps keep the same shapes.
    mine, tools = json.loads(primova.to_json(runner))["shapes"], json.loads(out.read_text())["shapes"]
    assert 0 < len(mine) <= len(tools) and mine == tools[:len(mine)]
