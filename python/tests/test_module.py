# SPDX-License-Identifier: MIT
"""The primova module: same results as the C++ library, numpy manners, clear errors."""
import gc
import inspect
import math
import os
import pickle
import re
import signal
import subprocess
import threading
import time

import numpy as np
import pytest
from PIL import Image

import primova
from conftest import REPO, sample


def kind_mask(kinds):
    names = primova.KINDS if kinds == "all" else [kinds] if isinstance(kinds, str) else kinds
    mask = 0
    for name in names:
        mask |= 1 << primova.KINDS.index(name)
    return mask


CASES = {
    "rgb-all-kinds": dict(image="chelsea", start=None, seed=7, kinds="all", alpha=128, candidates=20,
                          mutations=30, workers=1, threads=0, steps=12, bounds=None),
    "rgba-workers-threads-bounds": dict(image="horse", start=None, seed=123, kinds=["triangle", "polyline"],
                                        alpha=200, candidates=10, mutations=20, workers=3, threads=2, steps=8,
                                        bounds=(10, 20, 90.5, 80)),
    "start-image": dict(image="chelsea", start="coffee", seed=4000000000, kinds=["rotated_ellipse", "line"],
                        alpha=64, candidates=8, mutations=15, workers=5, threads=1, steps=8, bounds=None),
}


@pytest.mark.parametrize("refine", [None, 1])
@pytest.mark.parametrize("name", sorted(CASES))
def test_same_shapes_scores_and_documents_as_cpp(name, refine, cpp_driver, tmp_path, chelsea, horse):
    case = CASES[name]
    images = {"chelsea": chelsea, "horse": horse}
    target = images[case["image"]]
    height, width = target.shape[:2]
    rgba = np.dstack([target, np.full((height, width), 255, np.uint8)]) if target.shape[2] == 3 else target
    (tmp_path / "target.rgba").write_bytes(rgba.tobytes())
    start = None
    start_arg = "-"
    if case["start"]:
        start = sample(case["start"] + ".png", size=(width, height))
        start_rgba = np.dstack([start, np.full((height, width), 255, np.uint8)])
        (tmp_path / "start.rgba").write_bytes(start_rgba.tobytes())
        start_arg = str(tmp_path / "start.rgba")
    args = [str(cpp_driver), str(tmp_path), str(width), str(height), str(tmp_path / "target.rgba"), start_arg,
            str(case["seed"]), str(kind_mask(case["kinds"])), str(case["alpha"]), str(case["candidates"]),
            str(case["mutations"]), str(case["workers"]), str(case["threads"]), str(case["steps"])]
    if case["bounds"]:
        args += [repr(float(value)) for value in case["bounds"]]
    environment = dict(os.environ)
    if refine is not None:
        environment["PRIMOVA_DRIVER_REFINE"] = str(refine)
    subprocess.run(args, check=True, env=environment)

    runner = primova.Runner(target, start=start, seed=case["seed"])
    options = {key: case[key] for key in ("kinds", "alpha", "candidates", "mutations", "workers", "threads", "bounds")}
    scores = []
    for _ in range(case["steps"]):
        runner.step(**options)
        scores.append(runner.score)
    if refine is not None:
        # The refined run: never worse, and each shape's score the full
        # difference after it, so they need not fall shape by shape.
        before = runner.score
        runner.refine(refine, threads=case["threads"])
        assert runner.score <= before
        scores.append(runner.score)

    assert scores == [float(line) for line in (tmp_path / "scores.txt").read_text().split()]
    assert primova.to_json(runner) == (tmp_path / "shapes.json").read_text()
    assert primova.to_shape_array(runner.results) == (tmp_path / "shapes.txt").read_text()
    assert primova.to_svg(runner) == (tmp_path / "shapes.svg").read_text()
    assert primova.to_bmp(runner) == (tmp_path / "current.bmp").read_bytes()
    assert len(runner.results) > 0
    assert all(shape.color[3] == case["alpha"] for shape in runner.results)
    kept_scores = [shape.score for shape in runner.results]
    if refine is None:
        assert kept_scores == sorted(set(kept_scores), reverse=True), "the default rule keeps only improvements"


def test_threads_never_change_results_and_workers_do(chelsea):
    def outcome(**options):
        runner = primova.Runner(chelsea, seed=13)
        runner.run(6, kinds="triangle,rotated_ellipse", candidates=5, mutations=10, **options)
        return runner.results, runner.score, runner.current

    results, score, current = outcome(workers=5)
    assert len(results) > 0
    for threads in (1, 2, 0, 7):
        other_results, other_score, other_current = outcome(workers=5, threads=threads)
        assert other_results == results and other_score == score, threads
        assert np.array_equal(other_current, current), threads

    # The default is a fixed worker count, whatever the machine.
    assert outcome()[0] == outcome(workers=primova.DEFAULT_WORKERS)[0]
    by_workers = [outcome(workers=workers, threads=1)[0] for workers in (1, 2, 5)]
    assert len({tuple(shapes) for shapes in by_workers}) == 3, "each worker count gives other shapes"


def test_default_workers_is_the_librarys():
    # One number for every front end (the library's default, which the tool
    # uses too), so they agree on what an option left out means.
    header = (REPO / "include" / "primova" / "runner" / "imagerunneroptions.h").read_text()
    assert re.search(r"std::uint32_t threadCount = (\d+);", header).group(1) == str(primova.DEFAULT_WORKERS)
    for method in (primova.Runner.step, primova.Runner.run):
        parameters = inspect.signature(method).parameters
        assert parameters["workers"].default == primova.DEFAULT_WORKERS
        assert parameters["threads"].default == 0


def test_shapes_are_values(chelsea):
    runner = primova.Runner(chelsea, seed=3)
    shapes = runner.run(6, candidates=5, mutations=10, workers=1)
    assert shapes == runner.results and len(shapes) > 0
    for shape in shapes:
        assert shape.kind in primova.KINDS
        assert shape.code == 1 << primova.KINDS.index(shape.kind)
        assert isinstance(shape.data, tuple) and all(isinstance(v, float) for v in shape.data)
        assert len(shape.color) == 4 and shape.color[3] == 128
        assert 0.0 <= shape.score <= 1.0
        assert repr(shape).startswith("Shape(kind='%s'" % shape.kind)
    copies = pickle.loads(pickle.dumps(shapes))
    assert copies == shapes and {hash(s) for s in copies} == {hash(s) for s in shapes}
    assert primova.to_svg(copies, runner.width, runner.height) == primova.to_svg(runner)
    assert primova.to_json(copies) == primova.to_json(runner)


def test_current_target_and_score(chelsea):
    runner = primova.Runner(chelsea)
    current = runner.current
    assert current.shape == chelsea.shape[:2] + (4,) and current.dtype == np.uint8
    assert not current.flags.writeable
    with pytest.raises(ValueError):
        current[0, 0, 0] = 1
    # Without a start image the current image is the target's average colour.
    assert (current == np.array(primova.average_color(chelsea), np.uint8)).all()
    assert (runner.target[..., :3] == chelsea).all() and (runner.target[..., 3] == 255).all()
    before = runner.current
    kept = runner.step(kinds="ellipse", workers=1)
    assert kept is not None and kept.score == runner.score
    assert (before == current).all(), "a returned array is a copy, not a view"
    assert not (runner.current == before).all()


def test_start_image_is_copied(chelsea):
    start = np.zeros_like(chelsea)
    runner = primova.Runner(chelsea, start=start, seed=1)
    runner.run(3, workers=1, candidates=5, mutations=5)
    assert (start == 0).all(), "the library paints into the runner's copy, never the caller's array"
    assert (runner.current[..., 3] == 255).all()


def test_caller_may_drop_or_change_arrays(chelsea, horse):
    reference = primova.Runner(chelsea.copy(), start=horse[..., :3].copy(), seed=9)
    expected = reference.run(5, workers=2, candidates=5, mutations=10)

    target, start = chelsea.copy(), horse[..., :3].copy()
    runner = primova.Runner(target, start=start, seed=9)
    target[:] = 0
    start[:] = 255
    del target, start
    gc.collect()
    np.ones((200, 200, 4), np.uint8)  # reuse freed memory
    assert runner.run(5, workers=2, candidates=5, mutations=10) == expected


def test_non_contiguous_and_rgb_inputs_match_contiguous_rgba(chelsea):
    rgba = np.dstack([chelsea, np.full(chelsea.shape[:2], 255, np.uint8)])
    flipped_twice = np.ascontiguousarray(rgba[::-1])[::-1]  # negative strides
    transposed = np.ascontiguousarray(rgba.transpose(1, 0, 2)).transpose(1, 0, 2)
    inputs = [chelsea, rgba, flipped_twice, transposed, rgba[:, :, :3], Image.fromarray(chelsea)]
    expected = primova.Runner(rgba, seed=5).run(4, workers=1, candidates=5, mutations=5)
    for image in inputs:
        assert primova.Runner(image, seed=5).run(4, workers=1, candidates=5, mutations=5) == expected


def test_approximate_is_runner_and_run(chelsea):
    calls = []
    runner = primova.approximate(chelsea, shapes=5, seed=2, kinds="circle", workers=1, candidates=5,
                                 progress=lambda i, n, score: calls.append((i, n, score)))
    assert isinstance(runner, primova.Runner)
    manual = primova.Runner(chelsea, seed=2)
    manual.run(5, kinds="circle", workers=1, candidates=5)
    assert runner.results == manual.results
    assert [c[:2] for c in calls] == [(i, 5) for i in range(1, 6)]
    assert calls[-1][2] == runner.score


def test_tiny_images_and_extreme_options_never_abort():
    rng = np.random.default_rng(0)
    for shape in [(2, 2, 3), (2, 5, 4), (5, 2, 3), (3, 3, 4)]:
        image = rng.integers(0, 256, shape, dtype=np.uint8)
        runner = primova.Runner(image, seed=1)
        # The whole picture of a side of 2 spans a single pixel, which is
        # refused as a rectangle under 2 pixels.
        for bounds in [None] + ([(0, 0, 100, 100)] if min(shape[:2]) > 2 else []):
            runner.run(3, kinds="all", alpha=255, candidates=3, mutations=20, workers=2, bounds=bounds)
        # As the tool refuses them: under 2 pixels, or right to left.
        for bounds in [(0, 0, 0, 0), (50, 50, 50, 50), (100, 100, 0, 0)]:
            with pytest.raises(ValueError, match="^bounds: "):
                runner.run(3, bounds=bounds)
        with pytest.raises(ValueError, match="candidates must be between 1 and 4294967293, got 0"):
            runner.run(1, candidates=0)
        runner.run(2, alpha=1, candidates=1, mutations=0, workers=1)
    assert isinstance(primova.to_svg(runner), str)


def test_kind_spellings_are_equivalent(chelsea):
    def shapes(kinds):
        return primova.Runner(chelsea, seed=11).run(3, kinds=kinds, workers=1, candidates=5, mutations=5)

    assert shapes("circle,line") == shapes(["line", "circle"]) == shapes(("circle", "line"))
    # Read as the command-line tool reads --kinds: case folded, '-' as '_'.
    assert (shapes("triangle,rotated_ellipse") == shapes("Triangle, rotated-ellipse")
            == shapes(["TRIANGLE", "Rotated-Ellipse"]))
    assert shapes("all") == shapes(list(primova.KINDS))
    assert all(s.kind in ("circle", "line") for s in shapes("circle, line"))


@pytest.mark.parametrize("kinds, names", [
    ("Triangle, rotated-ellipse", ("triangle", "rotated_ellipse")),
    (["line", "CIRCLE", "line"], ("circle", "line")),
    ("polyline,all", primova.KINDS),
    ("all", primova.KINDS),
])
def test_parse_kinds(kinds, names):
    assert primova.parse_kinds(kinds) == names


@pytest.mark.parametrize("kinds", ["hexagon", "triangle, hexagon", ["circle", "hexagon"]])
def test_parse_kinds_names_the_bad_kind_and_the_choices(kinds):
    with pytest.raises(ValueError) as raised:
        primova.parse_kinds(kinds)
    message = str(raised.value)
    assert "unknown shape kind 'hexagon'" in message
    assert all(name in message for name in primova.KINDS) and "all" in message


def test_exporters(chelsea):
    runner = primova.Runner(chelsea, seed=8)
    runner.run(6, kinds="rotated_ellipse", workers=1, candidates=5, mutations=10)
    group = primova.to_svg(runner)
    polygon = primova.to_svg(runner, rotated_ellipse="polygon")
    assert "<g transform=" in group and "<g transform=" not in polygon and "<polygon" in polygon
    lines = primova.to_svg(runner, background=(1, 2, 3)).split("\n")
    assert lines[2] == '<rect x="0" y="0" width="40" height="28" fill="rgb(1,2,3)" />'
    assert lines[:2] + lines[3:] == group.split("\n")
    assert 'fill="rgb(1,2,3)" fill-opacity="0.0313726" />' in primova.to_svg(runner, background=(1, 2, 3, 8))
    assert primova.to_svg([], 3, 4).endswith('viewBox="0 0 3 4">\n</svg>')
    shown = primova.to_svg(runner, display_size=(400, 280)).split("\n")
    assert shown[1].endswith('width="400" height="280" preserveAspectRatio="none" viewBox="0 0 40 28">')
    # Shown ten times as large, the shapes are drawn as the picture at that
    # size draws them: a rotated ellipse's outline pixels add a tenth of the
    # mean half pixel (sqrt(2) / pi) they add on the grid to each radius.
    def radii(line):
        return [float(v) for v in line.split("scale(")[1].split(")")[0].split()]
    for large, small in zip(shown[2:-1], group.split("\n")[2:-1]):
        for a, b in zip(radii(small), radii(large)):
            assert a - b == pytest.approx(0.9 * math.sqrt(2) / math.pi, abs=2e-4)
    assert primova.to_svg(runner, display_size=(40, 28)).split("\n")[2:] == group.split("\n")[2:]
    # A prefix changes the ids and nothing else; the default keeps 0, 1, 2, ...
    ids = [' id="%d"' % i for i in range(len(runner.results))]
    assert all(group.count(i) == 1 for i in ids)
    for form in ("group", "polygon"):
        plain = primova.to_svg(runner, rotated_ellipse=form)
        prefixed = primova.to_svg(runner, rotated_ellipse=form, id_prefix="cat-1_")
        assert prefixed.count(' id="') == plain.count(' id="') == len(ids)
        assert prefixed.count(' id="cat-1_') == len(ids)
        assert prefixed.replace(' id="cat-1_', ' id="') == plain
        assert primova.to_svg(runner, rotated_ellipse=form, id_prefix="") == plain
    assert primova.to_json([]) == '{"shapes":\n[\n]}' and primova.to_shape_array([]) == ""

    bmp = primova.to_bmp(runner)
    assert bmp[:2] == b"BM" and bmp == primova.to_bmp(runner.current)
    assert len(bmp) == 54 + (3 * 40) * 28
    one = primova.to_bmp(np.array([[[10, 20, 30, 40]]], np.uint8))
    assert len(one) == 58 and one[54:] == bytes([30, 20, 10, 0])
    assert primova.average_color(np.zeros((0, 0, 3), np.uint8)) == (0, 0, 0, 0)


def test_two_threads_match_one_after_the_other(chelsea, horse):
    jobs = [(chelsea, 21), (horse, 22)]
    options = dict(candidates=10, mutations=20, workers=2)
    sequential = [primova.Runner(image, seed=seed).run(8, **options) for image, seed in jobs]

    results = [None, None]
    barrier = threading.Barrier(2)

    def work(index):
        image, seed = jobs[index]
        runner = primova.Runner(image, seed=seed)
        barrier.wait()
        results[index] = runner.run(8, **options)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == sequential


def test_one_runner_shared_by_threads_stays_consistent(chelsea):
    runner = primova.Runner(chelsea, seed=4)
    reads = []

    def stepper():
        runner.run(10, workers=1, candidates=5, mutations=5)

    def reader():
        for _ in range(50):
            reads.append((runner.score, runner.current.shape, len(runner.results)))

    threads = [threading.Thread(target=stepper), threading.Thread(target=stepper), threading.Thread(target=reader)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    results = runner.results
    assert len(results) > 0 and runner.score == results[-1].score
    assert [s.score for s in results] == sorted((s.score for s in results), reverse=True)


def test_ctrl_c_interrupts_run_between_steps():
    image = np.random.default_rng(1).integers(0, 256, (16, 16, 3), dtype=np.uint8)
    runner = primova.Runner(image)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            runner.run(10**9, workers=1, candidates=1, mutations=1)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 10
    assert 0 < len(runner.results) < 10**9


def test_progress_errors_propagate(chelsea):
    runner = primova.Runner(chelsea)

    def progress(i, n, score):
        if i == 2:
            raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        runner.run(5, workers=1, candidates=2, mutations=2, progress=progress)


IMAGE = np.zeros((8, 8, 3), np.uint8)

BAD_INPUTS = [
    # (call, exception, text naming the argument)
    (lambda: primova.Runner(IMAGE.astype(np.float32)), TypeError, "target must have dtype uint8"),
    (lambda: primova.Runner(IMAGE.astype(np.int64) + 256), ValueError, "target values must be from 0 to 255, got 256"),
    (lambda: primova.Runner(None), TypeError, "target"),
    (lambda: primova.Runner("picture.png"), TypeError, "target"),
    (lambda: primova.Runner([[0, 1], [2, -1]]), ValueError, "target values must be from 0 to 255, got -1"),
    (lambda: primova.Runner(np.zeros((8, 8, 1, 1), np.uint8)), ValueError, "target must have shape"),
    (lambda: primova.Runner(np.zeros((2, 8, 8, 3), np.uint8)), ValueError, "target must have shape"),
    (lambda: primova.Runner(np.zeros((8, 8, 2), np.uint8)), ValueError, "target must have shape (height, width) for grey"),
    (lambda: primova.Runner(np.zeros((1, 8, 3), np.uint8)), ValueError, "target must be at least 2 x 2"),
    (lambda: primova.Runner(np.zeros((8, 1, 4), np.uint8)), ValueError, "target must be at least 2 x 2"),
    (lambda: primova.Runner(np.zeros((0, 0, 3), np.uint8)), ValueError, "target must be at least 2 x 2"),
    (lambda: primova.Runner(IMAGE, start=np.zeros((8, 9, 3), np.uint8)), ValueError, "start must have the target's size"),
    (lambda: primova.Runner(IMAGE, start=IMAGE.astype(float)), TypeError, "start must have dtype uint8"),
    (lambda: primova.Runner(IMAGE, seed=-1), ValueError, "seed must be between 0 and 4294967295"),
    (lambda: primova.Runner(IMAGE, seed=2**32), ValueError, "seed"),
    (lambda: primova.Runner(IMAGE, seed=1.5), TypeError, "seed must be an integer"),
    (lambda: primova.Runner(IMAGE).step(alpha=0), ValueError, "alpha must be between 1 and 255"),
    (lambda: primova.Runner(IMAGE).step(alpha=256), ValueError, "alpha must be between 1 and 255"),
    (lambda: primova.Runner(IMAGE).step(alpha=True), TypeError, "alpha must be an integer"),
    (lambda: primova.Runner(IMAGE).step(kinds="hexagon"), ValueError, "unknown shape kind 'hexagon'"),
    (lambda: primova.Runner(IMAGE).step(kinds=["circle", "Hexagon"]), ValueError, "unknown shape kind 'Hexagon'"),
    (lambda: primova.Runner(IMAGE).step(kinds="circle,,line"), ValueError, "missing shape kind name"),
    (lambda: primova.parse_kinds(32), TypeError, "kinds"),
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((4, (1.0, 2.0), (1, 2, 3, 4), 0.5)), ValueError,
     "bad Shape state: a triangle takes 6 values, got 2"),
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((3, (1.0, 2.0, 3.0, 4.0), (1, 2, 3, 4), 0.5)),
     ValueError, "bad Shape state"),
    # Values no document could hold back, from a state or a document's raw data.
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((32, (1.0, float("nan"), 3.0), (1, 2, 3, 4), 0.5)),
     ValueError, "bad Shape state: data.1.: not a finite number"),
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((32, (1.0, 2.0, float("inf")), (1, 2, 3, 4), 0.5)),
     ValueError, "bad Shape state: data.2.: not a finite number"),
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((32, (1e39, 2.0, 3.0), (1, 2, 3, 4), 0.5)),
     ValueError, "bad Shape state: data.0.: 1e.39 is beyond the limit of -16777216 to 16777216"),
    (lambda: primova.Shape.__new__(primova.Shape).__setstate__((32, (1.0, 2.0, 3.0), (1, 2, 3, 4), float("nan"))),
     ValueError, "bad Shape state: score: not a finite number"),
    (lambda: primova._primova._shape(32, [1.0, 2.0, 1e39], [1, 2, 3, 4], 0.5), ValueError, "data.2.: 1e.39 is beyond"),
    (lambda: primova._primova._shape(32, [1.0, 2.0, 3.0], [1, 2, 3, 4], float("inf")), ValueError,
     "score: not a finite number"),
    (lambda: primova.Runner(IMAGE).step(kinds=[]), ValueError, "kinds must name at least one kind"),
    (lambda: primova.Runner(IMAGE).step(kinds=[32]), TypeError, "kinds must hold kind names"),
    (lambda: primova.Runner(IMAGE).step(kinds=32), TypeError, "kinds"),
    (lambda: primova.Runner(IMAGE).step(candidates=-1), ValueError, "candidates must be between 1"),
    (lambda: primova.Runner(IMAGE).step(mutations=-5), ValueError, "mutations must be between 0"),
    (lambda: primova.Runner(IMAGE).step(workers=0), ValueError, "workers must be between 1 and 1024"),
    (lambda: primova.Runner(IMAGE).step(workers=1025), ValueError, "workers must be between 1 and 1024"),
    (lambda: primova.Runner(IMAGE).run(1, workers=2.0), TypeError, "workers must be an integer"),
    (lambda: primova.approximate(IMAGE, workers=None), TypeError, "workers must be an integer"),
    (lambda: primova.Runner(IMAGE).step(threads=-1), ValueError, "threads must be between 0 and 1024"),
    (lambda: primova.Runner(IMAGE).step(threads=100000), ValueError, "threads must be between 0 and 1024"),
    (lambda: primova.Runner(IMAGE).run(1, threads="4"), TypeError, "threads must be an integer"),
    (lambda: primova.Runner(IMAGE).step(bounds=(0, 0, 50)), ValueError, "bounds must hold 4 values"),
    (lambda: primova.Runner(IMAGE).step(bounds="0,0,1,1"), TypeError, "bounds"),
    (lambda: primova.Runner(IMAGE).step(bounds=(0, 0, 50, float("nan"))), ValueError, "bounds: nan is out of range"),
    (lambda: primova.Runner(IMAGE).step(bounds=(-10, 0, 50, 50)), ValueError, "bounds: -10 is out of range: give 0 to 100"),
    (lambda: primova.Runner(IMAGE).step(bounds=(0, 0, 150, 50)), ValueError, "bounds: 150 is out of range: give 0 to 100"),
    (lambda: primova.Runner(IMAGE).step(bounds=(0, 0, "a", 50)), TypeError, "bounds must hold numbers"),
    (lambda: primova.Runner(IMAGE).run(-1), ValueError, "n must be between 0"),
    (lambda: primova.Runner(IMAGE).run(3, progress=5), TypeError, "progress must be callable"),
    (lambda: primova.approximate(IMAGE, shapes=-2), ValueError, "n must be between 0"),
    (lambda: primova.approximate(IMAGE, colour=3), TypeError, "colour"),
    (lambda: primova.to_svg([1, 2], 10, 10), TypeError, "results must hold primova.Shape"),
    (lambda: primova.to_svg(None, 10, 10), TypeError, "results must be an iterable"),
    (lambda: primova.to_svg([], -1, 10), ValueError, "width must be between 0"),
    (lambda: primova.to_svg([]), TypeError, "width is required"),
    (lambda: primova.to_svg([], 1, 1, rotated_ellipse="circle"), ValueError, "rotated_ellipse"),
    (lambda: primova.to_svg([], 1, 1, background=(1, 2)), ValueError, "background"),
    (lambda: primova.to_svg([], 1, 1, display_size=(0, 5)), ValueError, "display_size"),
    (lambda: primova.to_svg([], 1, 1, display_size=5), TypeError, "display_size"),
    (lambda: primova.to_svg([], 1, 1, id_prefix="1a"), ValueError, "id_prefix must be empty or a letter"),
    (lambda: primova.to_svg([], 1, 1, id_prefix="a b"), ValueError, "id_prefix"),
    (lambda: primova.to_svg([], 1, 1, id_prefix=3), TypeError, "id_prefix must be a str"),
    (lambda: primova.to_json("shapes"), TypeError, "results must be an iterable"),
    (lambda: primova.to_shape_array([None]), TypeError, "results must hold primova.Shape"),
    (lambda: primova.to_bmp(np.zeros((4, 4, 5), np.uint8)), ValueError, "image must have shape"),
    (lambda: primova.to_bmp(np.full((4, 4, 3), 300, np.uint16)), ValueError, "image values must be from 0 to 255"),
]


@pytest.mark.parametrize("call, error, text", BAD_INPUTS, ids=[b[2] for b in BAD_INPUTS])
def test_bad_input_raises(call, error, text):
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
        call()


def test_failed_calls_leave_the_runner_usable(chelsea):
    runner = primova.Runner(chelsea, seed=6)
    with pytest.raises(ValueError):
        runner.step(alpha=0)
    expected = primova.Runner(chelsea, seed=6).run(3, workers=1, candidates=5, mutations=5)
    assert runner.run(3, workers=1, candidates=5, mutations=5) == expected


def test_docstrings_and_metadata():
    assert primova.LIBRARY_VERSION == primova.__version__
    public = [primova.Runner, primova.Shape, primova.approximate, primova.to_svg, primova.to_json,
              primova.to_shape_array, primova.to_bmp, primova.average_color, primova.parse_kinds,
              primova.Runner.step, primova.Runner.run, primova.Runner.score, primova.Runner.current, primova.Shape.data]
    assert all(obj.__doc__ and len(obj.__doc__.strip()) > 20 for obj in public)
