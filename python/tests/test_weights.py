# SPDX-License-Identifier: MIT
"""Runner's weights=, weights_scale= and focus=: the run they give, carried
on by documents and pickles, the tool's own with the same mask, and the
arguments refused."""
import json
import pickle
import subprocess

import numpy as np
import pytest
from PIL import Image

import primova

QUICK = dict(candidates=10, mutations=10, workers=2)


def shapes_of(runner):
    return [(s.kind, s.data, s.color) for s in runner.results]


@pytest.fixture(scope="module")
def mask(chelsea):
    greys = np.zeros(chelsea.shape[:2], np.uint8)
    greys[8:20, 12:30] = 255
    return greys


@pytest.mark.parametrize("weighting", [dict(focus="centre"), dict(weights="mask", weights_scale=20)])
def test_a_weighted_run_carries_on_from_its_document_and_its_pickle(chelsea, mask, weighting):
    weighting = dict(weighting, **({"weights": mask} if weighting.get("weights") == "mask" else {}))
    whole = primova.Runner(chelsea, seed=3, **weighting)
    whole.run(14, **QUICK)
    head = primova.Runner(chelsea, seed=3, **weighting)
    head.run(6, **QUICK)
    document = primova.to_document(head)
    recorded = document["options"]["weights"]
    assert recorded["scale"] == weighting.get("weights_scale", 14)
    assert ("focus" in recorded) == ("focus" in weighting)
    again = primova.Runner.from_document(json.dumps(document), chelsea, weights=weighting.get("weights"))
    again.run(8)
    assert shapes_of(again) == shapes_of(whole) and again.score == whole.score
    copy = pickle.loads(pickle.dumps(head))
    copy.run(8)
    assert shapes_of(copy) == shapes_of(whole) and copy.score == whole.score


def test_weights_change_the_run_and_floats_are_greys(chelsea, mask):
    plain = primova.Runner(chelsea, seed=1)
    plain.run(10, **QUICK)
    weighted = primova.Runner(chelsea, seed=1, weights=mask)
    weighted.run(10, **QUICK)
    floats = primova.Runner(chelsea, seed=1, weights=mask / 255.0)
    floats.run(10, **QUICK)
    assert shapes_of(weighted) != shapes_of(plain)
    assert shapes_of(floats) == shapes_of(weighted)
    assert "weights" not in plain._options and "weights" not in primova.to_document(plain)["options"]
    # The score is the weighted error, from the start.
    assert primova.Runner(chelsea, weights=mask).score != primova.Runner(chelsea).score


def test_documents_need_the_recorded_mask_again(chelsea, mask):
    masked = primova.Runner(chelsea, weights=mask)
    masked.run(2, **QUICK)
    focused = primova.Runner(chelsea, focus="centre")
    focused.run(2, **QUICK)
    with pytest.raises(ValueError, match="pass it again as weights="):
        primova.Runner.from_document(primova.to_document(masked), chelsea)
    with pytest.raises(ValueError, match="not the mask the run was weighted by"):
        primova.Runner.from_document(primova.to_document(masked), chelsea, weights=255 - mask)
    with pytest.raises(ValueError, match="leave weights= out"):
        primova.Runner.from_document(primova.to_document(focused), chelsea, weights=mask)
    with pytest.raises(ValueError, match="leave weights= out"):
        primova.Runner.from_document(primova.to_document(primova.Runner(chelsea)), chelsea, weights=mask)


@pytest.mark.parametrize("arguments, error, match", [
    (dict(weights="short"), ValueError, "the target's shape"),
    (dict(weights="mask", focus="centre"), ValueError, "not both"),
    (dict(focus="middle"), ValueError, "not a focus"),
    (dict(focus=1), TypeError, "focus"),
    (dict(focus="centre", weights_scale=65), ValueError, "weights_scale"),
    (dict(weights="int32"), TypeError, "dtype"),
    (dict(weights="twice"), ValueError, "from 0 to 1"),
    (dict(weights=[[0, 1]]), TypeError, "numpy array"),
])
def test_bad_weights_are_refused(chelsea, mask, arguments, error, match):
    arrays = {"mask": mask, "short": mask[:5], "int32": mask.astype(np.int32), "twice": mask * 2.0}
    arguments = {k: arrays.get(v, v) if isinstance(v, str) and k == "weights" else v for k, v in arguments.items()}
    with pytest.raises(error, match=match):
        primova.Runner(chelsea, **arguments)


def test_refine_keeps_the_weights(chelsea, mask):
    runner = primova.Runner(chelsea, weights=mask)
    runner.run(12, **QUICK)
    before = runner.score
    runner.refine(1)
    assert runner.score < before
    copy = primova.Runner.from_document(primova.to_document(runner), chelsea, weights=mask)
    assert copy.score == runner.score and copy._refined == 1


def test_the_tool_makes_the_same_run_with_the_same_mask(tool, tmp_path):
    from conftest import DATA
    full = np.zeros((300, 451), np.uint8)  # chelsea.png's size
    full[60:200, 150:300] = 255
    Image.fromarray(full).save(tmp_path / "face.png")
    subprocess.run([str(tool), str(DATA / "chelsea.png"), "-n", "12", "-r", "48", "-k", "all", "--candidates", "10",
                    "--mutations", "10", "--workers", "2", "--weights", str(tmp_path / "face.png"), "-q",
                    "-o", str(tmp_path / "tool.json")], check=True)
    recorded = json.loads((tmp_path / "tool.json").read_text())
    target = primova.load(str(DATA / "chelsea.png"), resize=48)
    # The mask as the tool reads it: decoded and resized as the photo, its
    # luma the grey.
    rgb = primova.load(str(tmp_path / "face.png"), resize=48)[:, :, :3].astype(np.uint32)
    greys = ((299 * rgb[:, :, 0] + 587 * rgb[:, :, 1] + 114 * rgb[:, :, 2] + 500) // 1000).astype(np.uint8)
    assert primova.Runner.from_document(recorded, target, weights=greys).width == 48
    fresh = primova.Runner(target, weights=greys)
    fresh.run(12, kinds="all", candidates=10, mutations=10, workers=2)
    assert [list(s.data) for s in fresh.results] == [shape["data"] for shape in recorded["shapes"]]
    assert fresh._options["weights"]["fnv1a64"] == recorded["options"]["weights"]["fnv1a64"]
