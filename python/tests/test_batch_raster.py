# SPDX-License-Identifier: MIT
"""primova.batch's PNG outputs are the tool's: the shapes drawn anew, RGB
when opaque, by the tool's own encoder."""
import json
import subprocess

import numpy as np
import pytest
from PIL import Image

import primova
from primova import batch
from test_batch import GOOD, OPTIONS, client, make_photos  # noqa: F401 (a fixture)
from test_render import tool  # noqa: F401 (a fixture)

# make_photos' pictures: the grey one is opaque too.
MODES = {"cat.png": "RGB", "coffee.jpg": "RGB", "sub/clock.png": "RGB", "sub/horse.png": "RGBA"}


@pytest.fixture(scope="module")
def photos(tmp_path_factory):
    return make_photos(tmp_path_factory.mktemp("photos"))


def run(photos, out, client, output_size):  # noqa: F811
    result = batch.run([photos / name for name in GOOD], out, formats=("json", "png"), client=client,
                       progress=False, output_size=output_size, **OPTIONS)
    assert result.done == len(GOOD)
    # Named one by one: each by its file name.
    return {name: out / name.split("/")[-1].rsplit(".", 1)[0] for name in GOOD}


@pytest.mark.parametrize("output_size", [None, 100, 13])
def test_the_png_is_drawn_as_the_tool_draws_it_rgb_when_opaque(photos, client, tmp_path, output_size):  # noqa: F811
    for name, stem in run(photos, tmp_path, client, output_size).items():
        with Image.open(stem.with_suffix(".png")) as png:
            assert png.mode == MODES[name], name
            pixels = np.asarray(png.convert("RGBA"))
        # The tool's raster of the run's document, at the same size.
        assert np.array_equal(pixels, primova.render(stem.with_suffix(".json").read_text("utf-8"), output_size)), name


@pytest.mark.parametrize("output_size", [None, 100])
def test_the_png_is_the_tools_byte_for_byte(photos, client, tool, tmp_path, output_size):  # noqa: F811
    sized = [] if output_size is None else ["--output-size", str(output_size)]
    for name, stem in run(photos, tmp_path / "out", client, output_size).items():
        drawn = tmp_path / "tool.png"
        subprocess.run([str(tool), "render", str(stem.with_suffix(".json")), "-q", "-o", str(drawn), *sized],
                       check=True, timeout=60)
        assert stem.with_suffix(".png").read_bytes() == drawn.read_bytes(), name


def test_png_outputs_from_before_are_done_again(photos, client, tmp_path):  # noqa: F811
    stem = run(photos, tmp_path, client, None)["cat.png"]
    manifest_path = tmp_path / ".primova" / "cat.json"
    manifest = json.loads(manifest_path.read_text())
    assert manifest["raster"] == 1
    # A manifest of the runner's own picture in an RGBA PNG.
    with Image.open(stem.with_suffix(".png")) as png:
        png.convert("RGBA").save(stem.with_suffix(".png"))
    del manifest["raster"]
    manifest["outputs"]["png"] = batch._sha256(stem.with_suffix(".png").read_bytes())
    manifest_path.write_text(json.dumps(manifest))
    again = lambda: batch.run([photos / "cat.png"], tmp_path, formats=("json", "png"), client=client, progress=False,
                              **OPTIONS)
    assert again().done == 1
    with Image.open(stem.with_suffix(".png")) as png:
        assert png.mode == "RGB"
    assert again().skipped == 1
