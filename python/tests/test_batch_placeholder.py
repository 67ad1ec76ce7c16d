# SPDX-License-Identifier: MIT
"""primova.batch in placeholder mode: the tool's placeholders, and one map
of every image's data URI and size for a site generator."""
import base64
import json
import logging
import subprocess
import sys
import urllib.parse

import numpy as np
import pytest
from PIL import Image

import primova
from primova import batch
from test_batch import BAD, GOOD, make_photos

SIZE = (40, 28)  # of make_photos' pictures


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                       dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR)
    with distributed.Client(cluster) as dask_client:
        yield dask_client
    cluster.close()


@pytest.fixture(scope="module")
def photos(tmp_path_factory):
    return make_photos(tmp_path_factory.mktemp("photos"), size=SIZE)


def placeholder(path, name, seed=0, blur=None):
    """What one image's placeholder should be, without Dask or the batch: its
    placeholder search on the tool's pixels, drawn as the tool draws it."""
    target = primova.load(path, primova.PLACEHOLDER_RESIZE)
    runner = primova.Runner(target, seed=batch.image_seed(seed, name))
    runner.run(primova.PLACEHOLDER_SHAPES, kinds=primova.PLACEHOLDER_KINDS)
    opaque = bool((target[..., 3] == 255).all())
    background = primova.average_color(target) if opaque else None
    with Image.open(path) as image:
        return primova.to_placeholder(runner, display_size=image.size, background=background, blur=blur)


def uri_text(uri):
    """The document a data URI holds, as a browser reads it."""
    if uri.startswith("data:image/svg+xml;base64,"):
        return base64.b64decode(uri.split(",", 1)[1]).decode("utf-8")
    assert uri.startswith("data:image/svg+xml,")
    return urllib.parse.unquote(uri.split(",", 1)[1])


def test_the_map_holds_every_placeholder_and_survives_a_rerun(photos, client, tmp_path):
    out = tmp_path / "out"
    result = batch.run([photos], out, client=client, progress=False, placeholder=True)
    assert (result.done, result.skipped, result.failed) == (4, 0, 2)
    assert result.placeholders == out / "placeholders.json"
    placeholders = json.loads(result.placeholders.read_text())
    assert list(placeholders) == sorted(GOOD), "failed images are left out"
    for name in GOOD:
        svg = (out / name).with_suffix(".svg").read_text()
        assert svg == placeholder(photos / name, name), name
        entry = placeholders[name]
        assert (entry["width"], entry["height"]) == SIZE
        assert uri_text(entry["uri"]) == svg.replace('"', "'")
    report = json.loads((out / "report.json").read_text())
    assert report["options"]["placeholder"] is True and report["options"]["shapes"] == primova.PLACEHOLDER_SHAPES

    # Done again, every image is skipped and the map is the same; base64
    # changes only the map.
    again = batch.run([photos], out, client=client, progress=False, placeholder=True)
    assert (again.done, again.skipped) == (0, 4)
    assert json.loads(again.placeholders.read_text()) == placeholders
    coded = batch.run([photos], out, client=client, progress=False, placeholder=True, data_uri="base64",
                      placeholder_map="site/map.json")
    assert coded.skipped == 4 and coded.placeholders == out / "site" / "map.json"
    for name, entry in json.loads(coded.placeholders.read_text()).items():
        assert uri_text(entry["uri"]) == (out / name).with_suffix(".svg").read_text()
    # Another blur is another placeholder; a plain batch writes no map.
    blurred = batch.run([photos], out, client=client, progress=False, placeholder=True, blur=0.5,
                        placeholder_map="blurred.json")
    assert blurred.done == 4
    assert (out / "cat.svg").read_text() == placeholder(photos / "cat.png", "cat.png", blur=0.5)
    plain = batch.run([photos], tmp_path / "plain", client=client, progress=False, shapes=3, candidates=3)
    assert plain.placeholders is None and not (tmp_path / "plain" / "placeholders.json").exists()
    assert "<?xml" in (tmp_path / "plain" / "cat.svg").read_text()


def test_a_plain_batch_keeps_its_manifests():
    # The new options, unset, leave the fingerprint of an older batch as it was.
    options = batch.options.normalise_options({})
    older = {key: value for key, value in options.items() if key not in ("placeholder", "blur")}
    assert batch.fingerprint(options, 3) == batch.fingerprint(older, 3)
    assert batch.fingerprint(dict(options, placeholder=True), 3) != batch.fingerprint(options, 3)
    # Placeholder defaults, unless given.
    chosen = batch.options.normalise_options(dict(placeholder=True, shapes=7))
    assert (chosen["shapes"], chosen["resize"], chosen["kinds"]) == (7, primova.PLACEHOLDER_RESIZE,
                                                                      list(primova.PLACEHOLDER_KINDS))


@pytest.mark.parametrize("arguments, error", [
    (dict(placeholder=True, formats=("png",)), ValueError),
    (dict(placeholder="yes"), TypeError),
    (dict(blur=-1), ValueError),
    (dict(blur=float("inf")), ValueError),
    (dict(blur="soft"), TypeError),
    (dict(placeholder=True, data_uri="hex"), ValueError),
])
def test_bad_placeholder_options_fail_before_any_work(photos, tmp_path, arguments, error):
    with pytest.raises(error):
        batch.run([photos], tmp_path / "out", progress=False, **arguments)
    assert not (tmp_path / "out").exists() or not list((tmp_path / "out").rglob("*.svg"))


def test_cli_placeholder(photos, tmp_path):
    run = subprocess.run([sys.executable, "-m", "primova.batch", str(photos), "-o", str(tmp_path / "out"),
                          "--placeholder", "--data-uri", "base64", "--tasks", "2", "-n", "5"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 1, run.stderr  # the two bad files
    assert "failed 2" in run.stderr and "placeholders.json" in run.stderr
    placeholders = json.loads((tmp_path / "out" / "placeholders.json").read_text())
    assert sorted(placeholders) == sorted(GOOD)
    assert all(entry["uri"].startswith("data:image/svg+xml;base64,") for entry in placeholders.values())
    svg = uri_text(placeholders["cat.png"]["uri"])
    assert svg.count("<ellipse") == 5 and "stdDeviation" in svg
    bad = subprocess.run([sys.executable, "-m", "primova.batch", str(photos), "-o", str(tmp_path / "x"),
                          "--placeholder", "-f", "png"], capture_output=True, text=True, timeout=120)
    assert bad.returncode == 2 and "placeholder needs the svg format" in bad.stderr
