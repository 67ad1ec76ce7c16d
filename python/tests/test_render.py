# SPDX-License-Identifier: MIT
"""primova.render: the shapes drawn at any size, as the tool's raster outputs are."""
import json
import pickle
import subprocess

import numpy as np
import pytest
from PIL import Image

import primova
from conftest import DATA

CHELSEA = DATA / "chelsea.png"  # 451 x 300


def tool_run(tool, directory, size, *options):
    """The tool's document and its PNG of one small run, at --output-size size (None: the input's)."""
    document, png = directory / "run.json", directory / "run.png"
    sized = [] if size is None else ["--output-size", str(size)]
    subprocess.run([str(tool), str(CHELSEA), "-n", "25", "-r", "64", "--candidates", "8", "--mutations", "10",
                    "--progress", "none", "-q", "-o", str(document), "-o", str(png), *sized, *options],
                   check=True, timeout=120)
    with Image.open(png) as picture:
        return document.read_text(), np.asarray(picture.convert("RGBA"))


@pytest.mark.parametrize("size, kinds", [(None, "triangle,rotated_ellipse"), (700, "all"), (37, "line,circle")])
def test_a_document_renders_as_the_tool_draws_its_png(tool, tmp_path, size, kinds):
    text, wanted = tool_run(tool, tmp_path, size, "-k", kinds)
    drawn = primova.render(text, size)
    assert drawn.shape == wanted.shape and drawn.dtype == np.uint8
    assert np.array_equal(drawn, wanted)
    assert np.array_equal(primova.render(json.loads(text), size), wanted), "a dict as well as JSON text"


def test_a_runner_renders_at_its_working_size_as_the_tool_renders_its_document(tool, tmp_path):
    with Image.open(CHELSEA) as image:
        target = np.asarray(image.convert("RGB").resize((90, 60)))
    runner = primova.Runner(target, seed=3)
    runner.run(20, kinds="all", candidates=8, mutations=10, workers=2)
    drawn = primova.render(runner)
    assert drawn.shape == (60, 90, 4)
    (tmp_path / "run.json").write_text(primova.to_document_json(runner))
    subprocess.run([str(tool), "render", str(tmp_path / "run.json"), "-q", "-o", str(tmp_path / "run.png")],
                   check=True, timeout=60)
    with Image.open(tmp_path / "run.png") as picture:
        assert np.array_equal(drawn, np.asarray(picture.convert("RGBA")))
    assert primova.render(runner, 270).shape == (180, 270, 4)


def test_what_render_refuses():
    runner = primova.Runner(np.zeros((20, 20, 3), np.uint8), start=np.zeros((20, 20, 3), np.uint8))
    with pytest.raises(ValueError, match="start"):
        primova.render(runner)
    blank = primova.Runner(np.zeros((20, 20, 3), np.uint8))
    for size in (0, -3, 2.5, True):
        with pytest.raises(ValueError, match="size"):
            primova.render(blank, size)


def test_a_document_of_a_huge_working_size_is_refused_before_any_memory_is_taken():
    document = primova.to_document(primova.Runner(np.zeros((20, 20, 3), np.uint8)))
    document.update(input={"width": 60000, "height": 48000}, working={"width": 60000, "height": 48000}, scale=1)
    with pytest.raises(ValueError, match="'working': 60000 x 48000 pixels are more than the limit of 100000000"):
        primova.render(document, 100)
    with pytest.raises(ValueError, match="'working': 60000 x 48000 pixels are more than the limit of 1000000000"):
        primova.render(document, 100, max_pixels=10 ** 9)


def test_a_runner_from_a_loaded_picture_renders_at_the_input_size():
    # 451 x 300 read at 64 x 43: the working size's ratio is not the input's,
    # so only the input's size gives the tool's and the document's render.
    target = primova.load(CHELSEA, 64)
    assert target.shape[:2] == (43, 64) and target.input_size == (451, 300)
    runner = primova.Runner(target, seed=3)
    runner.run(4, candidates=4, mutations=4, workers=1)
    assert runner.input_size == (451, 300)
    document = primova.to_document_json(runner)
    assert json.loads(document)["input"] == {"width": 451, "height": 300}
    for size in (2000, 451, 37, None):
        drawn = primova.render(runner, size)
        assert drawn.shape == primova.render(document, size).shape
        assert np.array_equal(drawn, primova.render(document, size)), size
    assert primova.render(runner, 2000).shape[:2] == (1330, 2000)
    assert primova.render(runner).shape[:2] == (300, 451)
    # A path reads the same way; a pickle and a document keep the size.
    assert primova.approximate(CHELSEA, 1, candidates=1, mutations=1).input_size == (451, 300)
    assert pickle.loads(pickle.dumps(runner)).input_size == (451, 300)
    assert primova.Runner.from_document(document, target).input_size == (451, 300)


def test_only_the_whole_loaded_picture_carries_its_input_size():
    target = primova.load(CHELSEA, 64)
    assert primova.Runner(target.copy()).input_size == (451, 300)
    assert primova.Runner(np.ascontiguousarray(target[1:, 1:])).input_size == (63, 42)
    assert primova.Runner(np.asarray(target).view(np.ndarray)).input_size == (64, 43)
    assert primova.Runner(target, input_size=(640, 430)).input_size == (640, 430)
    for bad, error in [((0, 3), ValueError), ((1, 2, 3), ValueError), ("64x43", TypeError), ((1.5, 2), TypeError)]:
        with pytest.raises(error, match="input_size"):
            primova.Runner(target, input_size=bad)
