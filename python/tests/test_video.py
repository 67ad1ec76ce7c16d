# SPDX-License-Identifier: MIT
"""primova.approximate_video on a clip made at test time: 64 x 48 pixels, 10
frames of a pan over the bundled photo (Debian's ffmpeg)."""
import json
import logging
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image

import primova

from conftest import DATA

pytestmark = pytest.mark.skipif(not primova._primova.VIDEO_SUPPORTED, reason="built without FFmpeg")

QUICK = dict(workers=2, kinds="rotated_rectangle,rotated_ellipse")


@pytest.fixture(scope="session")
def clip(tmp_path_factory):
    if shutil.which("ffmpeg") is None:
        pytest.skip("ffmpeg makes the test clip")
    path = tmp_path_factory.mktemp("clip") / "clip.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", str(DATA / "chelsea.png"), "-vf",
                    "scale=128:-2,crop=64:48:'t*20':'t*5'", "-t", "1", "-r", "10", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", str(path)], check=True)
    return path


def test_every_frame_is_yielded_with_its_shapes_and_time(clip):
    frames = list(primova.approximate_video(clip, 20, **QUICK))
    assert [f.index for f in frames] == list(range(10))
    assert [round(f.time, 6) for f in frames] == [k / 10 for k in range(10)]
    for f in frames:
        assert f.rate == (10, 1)
        assert (f.width, f.height, f.input_size) == (64, 48, (64, 48))
        assert len(f.results) == 20
        assert f.start_color[3] == 255
        assert 0 < f.score < 1
    # Frame 0 is searched alone; the others carry shapes on.
    assert (frames[0].added, frames[0].carried) == (20, False)
    assert all(f.carried and f.added < 20 for f in frames[1:])
    svg = primova.to_svg(frames[3].results, frames[3].width, frames[3].height, background=frames[3].start_color)
    assert svg.count("<rect") >= 1


def test_the_same_clip_gives_the_same_shapes_whatever_the_threads(clip):
    def run(threads):
        return [(f.score, f.results) for f in primova.approximate_video(clip, 15, threads=threads, **QUICK)]
    assert run(1) == run(4)


def test_independent_frames_are_each_searched_from_the_start(clip):
    independent = list(primova.approximate_video(clip, 15, independent=True, **QUICK))
    carried = list(primova.approximate_video(clip, 15, **QUICK))
    assert all(f.added == 15 and not f.carried for f in independent)
    # The first frame is the same search; later ones score about as well.
    assert independent[0].score == carried[0].score
    assert all(c.score <= 1.15 * i.score for c, i in zip(carried, independent))


@pytest.mark.parametrize("options, count, rate", [
    (dict(fps=5), 5, (5, 1)),
    (dict(start=0.5), 5, (10, 1)),
    (dict(start=0.5, duration=0.2), 2, (10, 1)),
    (dict(fps=30, duration=0.3), 9, (30, 1)),
])
def test_rate_start_and_duration_choose_the_frames(clip, options, count, rate):
    frames = list(primova.approximate_video(clip, 5, **options, **QUICK))
    assert len(frames) == count
    assert frames[0].rate == rate


def test_resize_and_background(clip):
    frame = next(primova.approximate_video(clip, 5, resize=32, background=(10, 20, 30), **QUICK))
    assert (frame.width, frame.height) == (32, 24)
    assert frame.input_size == (64, 48)
    assert frame.start_color == (10, 20, 30, 255)


@pytest.mark.parametrize("path, options, error, message", [
    ("missing.mp4", {}, FileNotFoundError, "missing.mp4"),
    (None, dict(fps=0), ValueError, "fps must be a finite number above 0"),
    (None, dict(start=-1), ValueError, "start must be a finite number from 0"),
    (None, dict(duration="1"), TypeError, "duration must be a number"),
    (None, dict(shapes=0), ValueError, "shapes"),
    (None, dict(background=(1, 2)), ValueError, "background must be (r, g, b)"),
    (None, dict(kinds="hexagon"), ValueError, "hexagon"),
    (None, dict(alpha=0), ValueError, "alpha"),
    (None, dict(alpha="auto"), ValueError, "alpha: a clip takes a number, not 'auto'"),
    (3, {}, TypeError, "path must be a str"),
])
def test_bad_arguments_are_refused_before_any_frame(clip, tmp_path, path, options, error, message):
    given = clip if path is None else (tmp_path / path if isinstance(path, str) else path)
    shapes = options.pop("shapes", 5)
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        next(primova.approximate_video(given, shapes, **options))


def test_a_file_that_is_no_clip_is_a_value_error(tmp_path):
    path = tmp_path / "broken.mp4"
    path.write_bytes(b"not a clip at all")
    with pytest.raises(ValueError, match="broken.mp4: cannot"):
        next(primova.approximate_video(path, 5))


@pytest.mark.parametrize("options, arguments", [
    ({}, []),
    (dict(independent=True, fps=5, resize=40), ["--independent", "--fps", "5", "-r", "40"]),
])
def test_the_clip_document_is_the_tools_byte_for_byte(clip, tool, tmp_path, options, arguments):
    frames = primova.approximate_video(clip, 12, **options, **QUICK)
    document = primova.to_clip_document_json(frames)
    subprocess.run([str(tool), str(clip), "-q", "-n", "12", "--workers", "2", "-k", QUICK["kinds"], *arguments,
                    "-o", str(tmp_path / "tool.json")], check=True)
    assert document == (tmp_path / "tool.json").read_text()
    assert json.loads(document)["frames"][1]["options"].get("refine") == (None if options else 1)


@pytest.fixture(scope="module")
def left_mask(tmp_path_factory):
    """A mask of the clip's size, white on its left half."""
    greys = np.zeros((48, 64), np.uint8)
    greys[:, :32] = 255
    path = tmp_path_factory.mktemp("mask") / "left.png"
    Image.fromarray(greys).save(path)
    return path, greys


@pytest.mark.parametrize("weighting", ["focus", "file", "array"])
def test_a_weighted_clip_document_is_the_tools_byte_for_byte(clip, tool, tmp_path, left_mask, weighting):
    path, greys = left_mask
    options = {"focus": dict(focus="centre"), "file": dict(weights=path, weights_scale=20),
               "array": dict(weights=greys, weights_scale=20)}[weighting]
    flags = ["--focus", "centre"] if weighting == "focus" else ["--weights", str(path), "--weights-scale", "20"]
    frames = list(primova.approximate_video(clip, 12, **options, **QUICK))
    subprocess.run([str(tool), str(clip), "-q", "-n", "12", "--workers", "2", "-k", QUICK["kinds"], *flags,
                    "-o", str(tmp_path / "tool.json")], check=True)
    tool_document = (tmp_path / "tool.json").read_text()
    document = primova.to_clip_document_json(frames)
    if weighting == "array":
        # The same run, its mask only named otherwise.
        document = document.replace('"mask":"array"', '"mask":%s' % json.dumps(str(path)))
    assert document == tool_document
    plain = list(primova.approximate_video(clip, 12, **QUICK))
    assert [f.results for f in frames] != [f.results for f in plain]
    recorded = json.loads(tool_document)["frames"]
    assert all(frame["options"]["weights"] == recorded[0]["options"]["weights"] for frame in recorded)


@pytest.mark.parametrize("options, error, message", [
    (dict(weights="square"), ValueError, "mask is 30 x 30 pixels"),
    (dict(weights="short"), ValueError, "the target's shape"),
    (dict(focus="middle"), ValueError, "not a focus"),
    (dict(focus="centre", weights="left"), ValueError, "not both"),
    (dict(focus="centre", weights_scale=0), ValueError, "weights_scale"),
])
def test_bad_weights_for_a_clip_are_refused(clip, tmp_path, left_mask, options, error, message):
    Image.fromarray(np.zeros((30, 30), np.uint8)).save(tmp_path / "square.png")
    given = {"square": tmp_path / "square.png", "short": left_mask[1][:5], "left": left_mask[0]}
    options = {name: given.get(value, value) if isinstance(value, str) else value for name, value in options.items()}
    with pytest.raises(error, match=message):
        next(primova.approximate_video(clip, 5, **options))


def test_a_clip_document_takes_frames_only():
    with pytest.raises(ValueError, match="VideoFrame objects of a clip"):
        primova.to_clip_document_json([])


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=False,
                                       dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR)
    with distributed.Client(cluster) as dask_client:
        yield dask_client
    cluster.close()


def test_the_batch_takes_clips_beside_pictures(clip, client, tmp_path):
    from primova import batch
    inputs = tmp_path / "in"
    inputs.mkdir()
    shutil.copy(clip, inputs / "pan.mp4")
    shutil.copy(clip, inputs / "noextension")
    shutil.copy(DATA / "chelsea.png", inputs / "cat.png")
    (inputs / "broken.webm").write_bytes(b"\x1a\x45\xdf\xa3 but nothing after")
    out = tmp_path / "out"
    options = dict(shapes=8, workers=2, kinds=QUICK["kinds"])
    result = batch.run([inputs], out, formats=("json", "svg", "png"), client=client, progress=False, **options)
    assert (result.done, result.failed) == (3, 1)
    document = json.loads((out / "pan.json").read_text())
    assert document["format"] == "primova-clip" and len(document["frames"]) == 10
    # Known by its first bytes; its own name gives it another seed.
    assert len(json.loads((out / "noextension.json").read_text())["frames"]) == 10
    # The poster is the first frame, its shapes those of the document's first frame.
    assert (out / "pan.svg").read_text().count("<rect") >= 1
    assert (out / "pan.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert json.loads((out / "cat.json").read_text())["format"] == "primova-shapes"
    report = json.loads((out / "report.json").read_text())
    failed = [image for image in report["images"] if image["status"] == "failed"]
    assert [image["input"] for image in failed] == ["broken.webm"]
    # The seed is the clip's name's, as for a picture.
    seed = batch.image_seed(0, "pan.mp4")
    frames = list(primova.approximate_video(clip, 8, seed=seed, workers=2, kinds=QUICK["kinds"]))
    assert document == json.loads(primova.to_clip_document_json(frames))
    # A rerun finds them complete.
    again = batch.run([inputs], out, formats=("json", "svg", "png"), client=client, progress=False, **options)
    assert again.skipped == 3


def test_the_batch_refuses_what_a_clip_cannot_take(clip, client, tmp_path):
    from primova import batch
    for option, error in [(dict(refine=1), "takes no refine"), (dict(palette=3), "takes no alpha range or palette")]:
        result = batch.run([clip], tmp_path / "out", formats=("json",), client=client, progress=False, shapes=4,
                           **option)
        assert result.failed == 1
        report = json.loads((tmp_path / "out" / "report.json").read_text())
        assert error in report["images"][0]["error"]


def test_the_batch_weights_every_frame_of_a_clip(clip, client, tmp_path, left_mask):
    from primova import batch
    shutil.copy(clip, tmp_path / "pan.mp4")
    # Of neither the clip's nor its working size: stretched, as for a picture.
    small = tmp_path / "small.png"
    Image.fromarray(left_mask[1][::2, ::2]).save(small)
    seed = batch.image_seed(0, "pan.mp4")
    options = dict(shapes=8, workers=2, kinds=QUICK["kinds"])
    for weighting in (dict(focus="centre"), dict(weights=str(small), weights_scale=20)):
        out = tmp_path / ("out-" + "-".join(weighting))
        result = batch.run([tmp_path / "pan.mp4"], out, formats=("json",), client=client, progress=False,
                           **options, **weighting)
        assert result.done == 1, result.images
        document = (out / "pan.json").read_text()
        if "focus" in weighting:
            frames = primova.approximate_video(clip, 8, seed=seed, workers=2, kinds=QUICK["kinds"], **weighting)
            assert document == primova.to_clip_document_json(frames)
        recorded = {json.dumps(frame["options"]["weights"]) for frame in json.loads(document)["frames"]}
        assert len(recorded) == 1 and ('"mask": "%s"' % small in recorded.pop()) == ("weights" in weighting)
