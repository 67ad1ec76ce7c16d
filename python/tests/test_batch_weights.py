# SPDX-License-Identifier: MIT
"""primova.batch's weights, weights_scale and focus: each image's document
the tool's for the same image and mask, one mask for images of any size,
bad masks refused before any work, and a changed mask redoing the images."""
import json
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from primova import batch
from conftest import DATA

OPTIONS = dict(shapes=12, candidates=8, mutations=15, workers=3, seed=5, kinds="triangle,ellipse,line")
TOOL_FLAGS = ["-n", "12", "--candidates", "8", "--mutations", "15", "--workers", "3", "-k", "triangle,ellipse,line"]


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=False,
                                       dashboard_address="127.0.0.1:0", silence_logs="error")
    with distributed.Client(cluster) as dask_client:
        yield dask_client
    cluster.close()


@pytest.fixture(scope="module")
def photos(tmp_path_factory):
    """Two photos of 40 x 28 (one with transparency), one of 60 x 20, and a
    mask of 40 x 28, white on a rectangle right of the middle."""
    folder = tmp_path_factory.mktemp("weighted")
    (folder / "in").mkdir()
    for name, source, mode, size in [("cat.png", "chelsea.png", "RGB", (40, 28)),
                                     ("horse.png", "horse.png", "RGBA", (40, 28)),
                                     ("wide.png", "coffee.png", "RGB", (60, 20))]:
        with Image.open(DATA / source) as image:
            image.convert(mode).resize(size, Image.BILINEAR).save(folder / "in" / name)
    greys = np.zeros((28, 40), np.uint8)
    greys[6:20, 22:36] = 255
    Image.fromarray(greys).save(folder / "mask.png")
    return folder


def tool_document(tool, photo: Path, seed: int, weighting, out: Path) -> str:
    subprocess.run([str(tool), str(photo), *TOOL_FLAGS, "--seed", str(seed), *weighting, "-q", "-o", str(out)],
                   check=True)
    return out.read_text()


def cli(*args):
    return subprocess.run([sys.executable, "-m", "primova.batch", *map(str, args)], capture_output=True, text=True,
                          timeout=120)


@pytest.mark.parametrize("weighting", [["--weights", "MASK", "--weights-scale", "20"], ["--focus", "centre"]])
def test_each_document_is_the_tools_for_the_same_image_and_mask(photos, tool, tmp_path, weighting):
    weighting = [str(photos / "mask.png") if flag == "MASK" else flag for flag in weighting]
    flags = [str(value) for name, value in OPTIONS.items() for value in ("--" + name, value)]
    done = cli(photos / "in", "-o", tmp_path / "out", "-f", "json", "--tasks", "2", *flags, *weighting)
    assert done.returncode == 0, done.stderr
    for name in ("cat.png", "horse.png"):
        seed = batch.image_seed(OPTIONS["seed"], name)
        expected = tool_document(tool, photos / "in" / name, seed, weighting, tmp_path / "tool.json")
        assert (tmp_path / "out" / name).with_suffix(".json").read_text() == expected, name


def test_one_mask_weights_images_of_any_size(photos, client, tmp_path, tool):
    mask = str(photos / "mask.png")
    weighted = batch.run([photos / "in"], tmp_path / "weighted", formats=("json",), client=client, progress=False,
                         weights=mask, **OPTIONS)
    plain = batch.run([photos / "in"], tmp_path / "plain", formats=("json",), client=client, progress=False,
                      **OPTIONS)
    assert weighted.done == plain.done == 3
    document = json.loads((tmp_path / "weighted" / "wide.json").read_text())
    recorded = document["options"]["weights"]
    assert (recorded["mask"], recorded["scale"]) == (mask, batch.DEFAULTS["weights_scale"])
    assert document["shapes"] != json.loads((tmp_path / "plain" / "wide.json").read_text())["shapes"]
    # The tool takes a mask of the photo's size or the working size only.
    refused = subprocess.run([str(tool), str(photos / "in" / "wide.png"), "-n", "2", "--weights", mask, "-q",
                              "-o", str(tmp_path / "wide.svg")], capture_output=True, text=True)
    assert refused.returncode == 2 and "mask is 40 x 28 pixels" in refused.stderr
    report = json.loads((tmp_path / "weighted" / "report.json").read_text())
    assert report["options"]["weights"] == mask and report["options"]["focus"] is None


@pytest.mark.parametrize("options, error, message", [
    (dict(weights="missing.png"), ValueError, "weights: cannot read .*missing.png: No such file"),
    (dict(weights="notes.png"), ValueError, "weights: .*notes.png: .*supported format"),
    (dict(weights=3), TypeError, "weights must be the path of a mask picture"),
    (dict(weights="mask.png", focus="centre"), ValueError, "not both"),
    (dict(focus="middle"), ValueError, "'middle' is not a focus"),
    (dict(weights_scale=3), ValueError, "weights_scale scales the weights of weights or focus"),
    (dict(focus="centre", weights_scale=65), ValueError, "weights_scale"),
])
def test_bad_masks_are_refused_before_any_work(photos, tmp_path, options, error, message):
    (tmp_path / "notes.png").write_text("not a picture\n")
    folders = {"mask.png": photos, "notes.png": tmp_path, "missing.png": tmp_path}
    if isinstance(options.get("weights"), str):
        options = dict(options, weights=str(folders[options["weights"]] / options["weights"]))
    with pytest.raises(error, match=message):
        batch.run([photos / "in"], tmp_path / "out", progress=False, **options)
    assert not (tmp_path / "out").exists() or not any((tmp_path / "out").iterdir())


def test_the_command_line_names_a_bad_mask(photos, tmp_path):
    missing = cli(photos / "in", "-o", tmp_path / "out", "--weights", tmp_path / "missing.png")
    assert missing.returncode == 2
    assert missing.stderr.startswith("primova.batch: error: weights: cannot read ") and "missing.png" in missing.stderr
    scale = cli(photos / "in", "-o", tmp_path / "out", "--weights-scale", "3")
    assert scale.returncode == 2 and "give one of them" in scale.stderr
    assert not (tmp_path / "out").exists()


def test_a_changed_mask_or_scale_redoes_the_images(photos, client, tmp_path):
    mask = tmp_path / "mask.png"
    mask.write_bytes((photos / "mask.png").read_bytes())
    run = dict(formats=("svg",), client=client, progress=False, weights=str(mask), **OPTIONS)
    assert batch.run([photos / "in"], tmp_path / "out", **run).done == 3
    assert batch.run([photos / "in"], tmp_path / "out", **run).skipped == 3
    assert batch.run([photos / "in"], tmp_path / "out", weights_scale=3, **run).done == 3
    Image.fromarray(np.full((28, 40), 255, np.uint8)).save(mask)
    assert batch.run([photos / "in"], tmp_path / "out", weights_scale=3, **run).done == 3
    # Without weights the scale decides nothing: a new default redoes no unweighted image.
    unweighted = batch.options.normalise_options({})
    assert batch.outputs.fingerprint(dict(unweighted, weights_scale=1), 0) == batch.outputs.fingerprint(unweighted, 0)
