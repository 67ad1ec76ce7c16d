# SPDX-License-Identifier: MIT
"""Carrying a run on: the runner's restore hooks, the shape document, pickled runners."""
import json
import pickle
from pathlib import Path

import numpy as np
import pytest

import primova

QUICK = dict(candidates=8, mutations=12)
# (name of the fixture, kinds, workers)
CARRIED_ON = [
    ("chelsea", "all", 1),
    ("chelsea", "triangle,rotated_ellipse", 3),
    ("horse", "all", 3),
    ("horse", "rectangle,quadratic_bezier", 1),
]


def _whole_and_half(image, kinds, workers, seed=5, steps=20):
    """A run of 2 * steps and the runner after its first steps of the same run."""
    whole = primova.Runner(image, seed=seed)
    whole.run(2 * steps, kinds=kinds, workers=workers, **QUICK)
    half = primova.Runner(image, seed=seed)
    half.run(steps, kinds=kinds, workers=workers, **QUICK)
    return whole, half


def _same_runs(a, b):
    assert a.results == b.results
    assert a.score == b.score
    assert a._seed_counter == b._seed_counter
    assert primova.to_json(a) == primova.to_json(b)
    assert np.array_equal(a.current, b.current)


@pytest.mark.parametrize("name, kinds, workers", CARRIED_ON)
def test_a_restored_runner_goes_on_as_the_uninterrupted_run(request, name, kinds, workers):
    image = request.getfixturevalue(name)
    whole, half = _whole_and_half(image, kinds, workers)
    resumed = primova.Runner(image, seed=5)
    resumed._restore(half.results, half._seed_counter, half.score)
    assert np.array_equal(resumed.current, half.current) and resumed.score == half.score
    resumed.run(20, kinds=kinds, workers=workers, **QUICK)
    _same_runs(resumed, whole)


def test_restore_is_refused_after_a_step_and_checks_its_arguments(chelsea):
    runner = primova.Runner(chelsea)
    runner.step(**QUICK)
    with pytest.raises(ValueError, match="not stepped"):
        runner._restore([], 0, 0.5)
    fresh = primova.Runner(chelsea)
    with pytest.raises(TypeError, match="score"):
        fresh._restore([], 0, "0.5")
    with pytest.raises(ValueError, match="seed_counter"):
        fresh._restore([], -1, 0.5)
    with pytest.raises(ValueError, match="alpha"):
        fresh._restore([], 0, 0.5, options={"alpha": 0})


def test_the_start_colour_and_the_options_used(chelsea, horse):
    assert primova.Runner(chelsea)._start_color == primova.average_color(chelsea)
    assert primova.Runner(horse)._start_color == (0, 0, 0, 0)
    assert primova.Runner(chelsea, start=chelsea)._start_color is None
    runner = primova.Runner(chelsea)
    assert runner._options == dict(kinds="all", alpha=128, candidates=50, mutations=100,
                                   workers=primova.DEFAULT_WORKERS, bounds=None)
    runner.step(kinds="circle,triangle", alpha=90, workers=2, bounds=(10, 0, 90, 50.5), **QUICK)
    assert runner._options == dict(kinds=["triangle", "circle"], alpha=90, candidates=8, mutations=12,
                                   workers=2, bounds=[10, 0, 90, 50.5])


def _same_geometry(a, b):
    # The document writes shape scores as the library's JSON does (six
    # digits), so shapes read back keep kind, data and colour exactly.
    assert [(s.code, s.data, s.color) for s in a] == [(s.code, s.data, s.color) for s in b]


# (name of the fixture, kinds, workers, bounds)
DOCUMENTED = [
    ("chelsea", "all", 1, None),
    ("chelsea", "all", 3, (10, 5, 80, 95)),
    ("chelsea", "rectangle,rotated_rectangle,quadratic_bezier", 3, None),
    ("horse", "triangle,rotated_ellipse,polyline", 1, (0, 20, 100, 100)),
]


@pytest.mark.parametrize("name, kinds, workers, bounds", DOCUMENTED)
def test_a_run_read_back_from_its_document_goes_on_exactly(request, name, kinds, workers, bounds):
    image = request.getfixturevalue(name)
    whole = primova.Runner(image, seed=9)
    whole.run(40, kinds=kinds, workers=workers, bounds=bounds, **QUICK)
    half = primova.Runner(image, seed=9)
    half.run(20, kinds=kinds, workers=workers, bounds=bounds, **QUICK)
    for document in (primova.to_document(half), primova.to_document_json(half)):
        resumed = primova.Runner.from_document(document, image)
        assert np.array_equal(resumed.current, half.current) and resumed.score == half.score
        resumed.run(20)  # with the recorded options
        _same_geometry(resumed.results, whole.results)
        assert resumed.results[20:] == whole.results[20:]
        assert resumed.score == whole.score and resumed._seed_counter == whole._seed_counter
        assert primova.to_json(resumed) == primova.to_json(whole)
        assert np.array_equal(resumed.current, whole.current)


def test_the_document_members(chelsea, horse):
    runner = primova.Runner(chelsea, seed=4)
    runner.run(5, kinds=["circle", "rectangle"], alpha=100, workers=2, bounds=(0, 0, 50, 100), **QUICK)
    document = primova.to_document(runner, input_size=(400, 280))
    assert list(document) == ["format", "version", "input", "working", "scale", "start", "kindNames", "options",
                              "seedCounter", "score", "shapes"]
    assert document["format"] == "primova-shapes" and document["version"] == 1
    assert document["input"] == {"width": 400, "height": 280}
    assert document["working"] == {"width": runner.width, "height": runner.height}
    assert document["scale"] == 400 / runner.width
    assert document["start"] == {"color": list(primova.average_color(chelsea))}
    assert document["kindNames"] == {str(1 << i): name for i, name in enumerate(primova.KINDS)}
    assert document["options"] == dict(kinds=["rectangle", "circle"], alpha=100, candidates=8, mutations=12,
                                       workers=2, bounds=[0, 0, 50, 100], seed=4)
    assert document["seedCounter"] == runner._seed_counter and document["score"] == runner.score
    assert document["shapes"] == json.loads(primova.to_json(runner))["shapes"]
    assert primova.to_document(primova.Runner(horse))["start"] == {"color": [0, 0, 0, 0]}
    assert primova.to_document(primova.Runner(chelsea, start=chelsea))["start"] == {"image": None}
    assert primova.to_document(runner, start="photo.png")["start"] == {"image": "photo.png"}
    assert primova.to_document(runner, options={"kinds": "all"})["options"]["kinds"] == "all"
    text = primova.to_document_json(runner)
    assert json.loads(text) == primova.to_document(runner)
    # The shapes are the library's text, byte for byte; the reals are %.17g.
    assert text.endswith(primova.to_json(runner)[1:])
    assert '"score":%.17g,' % runner.score in text


def test_a_run_from_a_start_picture_needs_it_back(chelsea):
    start = np.full_like(chelsea, 90)
    runner = primova.Runner(chelsea, start=start, seed=2)
    runner.run(8, workers=1, **QUICK)
    document = primova.to_document(runner)
    with pytest.raises(ValueError, match="member 'start'"):
        primova.Runner.from_document(document, chelsea)
    resumed = primova.Runner.from_document(document, chelsea, start=start)
    runner.run(5, workers=1, **QUICK)
    resumed.run(5)
    assert resumed.results[8:] == runner.results[8:] and resumed.score == runner.score


def _damaged(document, change):
    copy = json.loads(json.dumps(document))
    change(copy)
    return copy


DAMAGE = [
    ("format", lambda d: d.update(format="other"), "'format'"),
    ("version above 1", lambda d: d.update(version=2), "'version': 2 is newer"),
    ("version", lambda d: d.update(version="1"), "'version'"),
    ("missing", lambda d: d.pop("seedCounter"), "'seedCounter': missing"),
    ("input", lambda d: d.update(input={"width": 0, "height": 2}), "'input.width'"),
    ("scale", lambda d: d.update(scale=-1), "'scale'"),
    ("start", lambda d: d.update(start={"color": [1, 2, 3]}), "'start.color'"),
    ("kindNames", lambda d: d["kindNames"].update({"4": "square"}), "'kindNames.4'"),
    ("options", lambda d: d["options"].pop("seed"), "'options.seed': missing"),
    ("alpha", lambda d: d["options"].update(alpha=0), "'options.alpha'"),
    ("kinds", lambda d: d["options"].update(kinds=["hexagon"]), r"'options.kinds\[0\]'"),
    ("bounds", lambda d: d["options"].update(bounds=[0, 0, 120, 100]), r"'options.bounds\[2\]'"),
    ("refine", lambda d: d["options"].update(refine=-1), "'options.refine'"),
    ("refine type", lambda d: d["options"].update(refine="2"), "'options.refine'"),
    ("seedCounter", lambda d: d.update(seedCounter=-3), "'seedCounter'"),
    ("score", lambda d: d.update(score=None), "'score'"),
    ("shapes", lambda d: d.update(shapes={}), "'shapes'"),
    ("shape type", lambda d: d["shapes"][1].update(type=3), r"'shapes\[1\].type'"),
    ("shape data", lambda d: d["shapes"][0].update(data=[1, 2]), r"'shapes\[0\].data'"),
    ("shape color", lambda d: d["shapes"][0].update(color=[0, 0, 0, 256]), r"'shapes\[0\].color\[3\]'"),
    # What the writers could not write back: the tool's own reader refuses it.
    ("unknown", lambda d: d.update(note=1), "'note': unknown member"),
    ("unknown option", lambda d: d["options"].update(threads=2), "'options.threads': unknown member"),
    ("unknown in a shape", lambda d: d["shapes"][0].update(id="a"), r"'shapes\[0\].id': unknown member"),
    ("beyond float", lambda d: d["shapes"][0]["data"].__setitem__(0, 1e39), r"'shapes\[0\].data\[0\]': 1e\+39 is beyond"),
    ("beyond 2**24", lambda d: d["shapes"][0]["data"].__setitem__(1, -2.0 ** 24 - 2), r"'shapes\[0\].data\[1\]'"),
    ("infinite", lambda d: d["shapes"][0].update(score=float("inf")), "not JSON"),
    ("height", lambda d: d["input"].update(height=d["input"]["height"] * 2), "'scale': input .* by one factor"),
    ("working size", lambda d: d.update(input={"width": 20000, "height": 10000}, working={"width": 20000, "height": 10000},
                                        scale=1), "'working': 20000 x 10000 pixels are more than the limit of 100000000"),
]


@pytest.mark.parametrize("what, change, message", DAMAGE, ids=[case[0] for case in DAMAGE])
def test_a_damaged_document_is_refused_naming_the_member(chelsea, what, change, message):
    runner = primova.Runner(chelsea)
    runner.run(3, kinds="triangle", workers=1, **QUICK)
    document = primova.to_document(runner)
    with pytest.raises(ValueError, match=message) as error:
        primova.Runner.from_document(_damaged(document, change), chelsea)
    assert "\n" not in str(error.value)


def test_a_target_of_another_size_or_text_that_is_no_document_is_refused(chelsea):
    runner = primova.Runner(chelsea)
    document = primova.to_document(runner)
    with pytest.raises(ValueError, match="'working'"):
        primova.Runner.from_document(document, chelsea[:-2])
    with pytest.raises(ValueError, match="not valid JSON"):
        primova.Runner.from_document("{", chelsea)
    text = primova.to_document_json(runner)
    for bad, message in [(text + "\0junk", "bytes after the end, from a NUL byte"), (text + "x", "not valid JSON"),
                         ("[" * 10 ** 6 + "]" * 10 ** 6, "nested more than 16 deep")]:
        with pytest.raises(ValueError, match=message):
            primova.Runner.from_document(bad, chelsea)
    with pytest.raises(ValueError, match="'working': 40 x 28 pixels are more than the limit of 1000"):
        primova.Runner.from_document(text, chelsea, max_pixels=1000)
    with pytest.raises(ValueError, match="not a JSON object"):
        primova.Runner.from_document("[]", chelsea)


@pytest.mark.parametrize("name, kinds, workers", CARRIED_ON)
def test_a_pickled_runner_goes_on_as_the_original(request, name, kinds, workers):
    image = request.getfixturevalue(name)
    original = primova.Runner(image, seed=11)
    original.run(15, kinds=kinds, workers=workers, **QUICK)
    copy = pickle.loads(pickle.dumps(original))
    _same_runs(copy, original)
    assert np.array_equal(copy.target, original.target) and copy.seed == original.seed
    assert copy._options == original._options and copy._start_color == original._start_color
    for runner in (original, copy):
        runner.run(10, kinds=kinds, workers=workers, **QUICK)
    _same_runs(copy, original)


def test_a_pickle_keeps_the_start_picture_and_the_recorded_options(chelsea, horse):
    start = np.full_like(horse, 200)
    original = primova.Runner(horse, start=start, seed=3)
    original.run(6, workers=2, **QUICK)
    copy = pickle.loads(pickle.dumps(original))
    original.run(6, workers=2, **QUICK)
    copy.run(6, workers=2, **QUICK)
    _same_runs(copy, original)
    # A runner read from a document keeps its recorded options through a pickle.
    half = primova.Runner(chelsea, seed=1)
    half.run(5, kinds="ellipse", workers=3, bounds=(0, 0, 60, 60), **QUICK)
    resumed = primova.Runner.from_document(primova.to_document(half), chelsea)
    copy = pickle.loads(pickle.dumps(resumed))
    half.run(5, kinds="ellipse", workers=3, bounds=(0, 0, 60, 60), **QUICK)
    copy.run(5)
    assert copy.results[5:] == half.results[5:] and copy.score == half.score


@pytest.mark.parametrize("name, start", [("chelsea", None), ("horse", None), ("chelsea", 90)])
def test_a_refined_run_is_documented_pickled_and_carried_on(request, name, start):
    image = request.getfixturevalue(name)
    picture = None if start is None else np.full_like(image, start)
    runner = primova.Runner(image, start=picture, seed=6)
    runner.run(12, kinds="rotated_ellipse,triangle", workers=2, **QUICK)
    before, counter = runner.score, runner._seed_counter
    refined = runner.refine(1)
    assert runner.score <= before and runner._seed_counter == counter
    assert refined == runner.results and len(refined) == 12
    assert runner._refined == 1
    document = primova.to_document(runner)
    assert document["options"]["refine"] == 1 and document["score"] == runner.score
    assert json.loads(primova.to_document_json(runner)) == document
    # The document keeps shape scores to six digits; the pickle exactly.
    copies = [primova.Runner.from_document(document, image, start=picture), pickle.loads(pickle.dumps(runner))]
    for copy in copies:
        assert copy._refined == 1 and copy.score == runner.score
        _same_geometry(copy.results, runner.results)
        assert np.array_equal(copy.current, runner.current)
    assert copies[1].results == runner.results
    # Shapes read back move again when refined again; all copies alike.
    for other in copies + [runner]:
        other.refine(1, threads=2)
    for copy in copies:
        assert copy.results == runner.results and copy.score == runner.score
    assert [shape.data for shape in runner.results] != [shape.data for shape in refined]
    for copy in copies:
        copy.run(3, kinds="rotated_ellipse,triangle", workers=2, **QUICK)
    assert copies[0].results == copies[1].results


def test_refine_checks_its_arguments(chelsea):
    runner = primova.Runner(chelsea)
    for rounds, error in ((-1, ValueError), (101, ValueError), ("2", TypeError), (1.5, TypeError)):
        with pytest.raises(error, match="rounds"):
            runner.refine(rounds)
    with pytest.raises(ValueError, match="threads"):
        runner.refine(0, threads=-1)
    with pytest.raises(TypeError, match="refine"):
        primova.approximate(chelsea, 1, refine="2")
    assert runner._refined is None
    # No shapes: the start colour alone is refit.
    runner.refine(0)
    assert runner.results == [] and runner.score <= primova.Runner(chelsea).score


def test_a_damaged_runner_state_is_refused(chelsea):
    state = primova.Runner(chelsea).__getstate__()
    for damaged in (state[:12], (2,) + state[1:], state[:5] + (b"short",) + state[6:]):
        with pytest.raises(ValueError, match="Runner state"):
            primova.Runner.__new__(primova.Runner).__setstate__(damaged)
    for score in (float("nan"), float("inf")):
        with pytest.raises(ValueError, match="score must be a finite number"):
            primova.Runner.__new__(primova.Runner).__setstate__(state[:7] + (score,) + state[8:])
        with pytest.raises(ValueError, match="score must be a finite number"):
            primova.Runner(chelsea)._restore([], 0, score)


# What pickle.loads makes of a crafted stream that names the class and never
# sets its state: an object no constructor filled.
UNMADE = {"Runner": b"\x80\x02cprimova._primova\nRunner\nq\x00)\x81q\x01.",
          "Shape": b"\x80\x02cprimova._primova\nShape\nq\x00)\x81q\x01."}
UNMADE_USES = {
    "Runner": [repr, pickle.dumps, lambda r: r.run(1), lambda r: r.step(), lambda r: r.score, lambda r: r.current,
               lambda r: r.results, lambda r: r.width, lambda r: r.refine(0), lambda r: setattr(r, "seed", 3),
               lambda r: r.__getstate__(), primova.to_json, primova.to_document, primova.render,
               lambda r: primova.to_svg(r), primova.to_bmp],
    "Shape": [repr, hash, pickle.dumps, lambda s: s.kind, lambda s: s.data, lambda s: s.color, lambda s: s.score,
              lambda s: s == s, lambda s: primova.to_json([s]), lambda s: primova.to_svg([s], 10, 10)],
}


@pytest.mark.parametrize("name", sorted(UNMADE))
def test_an_object_made_without_its_constructor_raises_on_every_use(name):
    made = [pickle.loads(UNMADE[name]), getattr(primova, name).__new__(getattr(primova, name))]
    for unmade in made:
        for use in UNMADE_USES[name]:
            with pytest.raises(ValueError, match="made without its constructor"):
                use(unmade)


def test_every_document_the_module_writes_reads_back(chelsea):
    runner = primova.Runner(chelsea, seed=4)
    runner.run(5, kinds="rectangle,quadratic_bezier,polyline", bounds=(5, 5, 95, 90), **QUICK)
    written = [primova.to_document(runner), primova.to_document(runner, input_size=(400, 280)),
               primova.to_document(runner, start="start.png"), primova.to_document(runner, options={"seed": 9})]
    runner.refine(0)
    written.append(primova.to_document(runner))
    for document in written:
        text = primova._document.document_text(document)
        assert primova._document.read_document(text)["shapes"] == document_shapes(document)
    # A writer refuses what the reader would: sizes no one factor gives,
    # options beyond a document's ranges.
    for members, message in [(dict(input_size=(400, 560)), "'scale': input 400 x 560 does not shrink"),
                             (dict(options={"candidates": 0}), "'options.candidates': 0 is out of range"),
                             (dict(options={"mutations": 2 ** 32}), "'options.mutations'")]:
        with pytest.raises(ValueError, match="would not read back: .*" + message):
            primova.to_document(runner, **members)


def document_shapes(document):
    return [primova._primova._shape(s["type"], s["data"], s["color"], s["score"]) for s in document["shapes"]]


def test_documents_written_before_still_read():
    for name in ["chelsea-all.json", "coffee-bounds.json", "horse-refined.json", "clock-start-image.json",
                 "python-color.json", "python-start-refined.json"]:
        text = (Path(__file__).resolve().parents[2] / "tests" / "data" / "documents" / name).read_text("utf-8")
        document = primova._document.read_document(text)
        assert len(document["shapes"]) == len(json.loads(text)["shapes"])
        if "color" in document["start"] and not document["options"]["bounds"]:
            assert max(primova.render(text, 100).shape[:2]) == 100


def test_to_svg_takes_a_longer_side_size(chelsea):
    runner = primova.Runner(chelsea)
    runner.run(3, workers=1, **QUICK)
    assert (runner.width, runner.height) == (40, 28)
    for size, shown in [(100, (100, 70)), (20, (20, 14)), (1, (1, 1))]:
        assert primova.to_svg(runner, size=size) == primova.to_svg(runner, display_size=shown)
    assert primova.to_svg(runner.results, 28, 40, size=100) == \
        primova.to_svg(runner.results, 28, 40, display_size=(70, 100))
    for arguments, error in [(dict(size=0), ValueError), (dict(size=2.0), TypeError),
                             (dict(size=10, display_size=(10, 7)), ValueError)]:
        with pytest.raises(error, match="size"):
            primova.to_svg(runner, **arguments)
    with pytest.raises(TypeError, match="width is required unless results is a Runner"):
        primova.to_svg(runner.results, size=10)


COLOURED = [
    # (step options, what the document records)
    (dict(alpha="auto"), {"alphaRange": [1, 255]}),
    (dict(alpha_range=(30, 200)), {"alphaRange": [30, 200]}),
    (dict(palette=["#c82828", (20, 60, 220)], alpha=90), {"palette": [[200, 40, 40], [20, 60, 220]]}),
    (dict(palette="#c82828,#143cdc"), {"palette": [[200, 40, 40], [20, 60, 220]]}),
    (dict(palette=5), {}),
]


def _colours_kept(runner, options, recorded):
    """Every shape's colour as the options say."""
    palette = [list(colour) for colour in runner._options.get("palette", [])]
    assert ("palette" in recorded or "palette" in options) == bool(palette)
    if "palette" in recorded:
        assert palette == recorded["palette"]
    low, high = runner._options.get("alpha_range", (None, None))
    for shape in runner.results:
        if palette:
            assert list(shape.color[:3]) in palette and shape.color[3] == runner._options["alpha"]
        elif low is not None:
            assert low <= shape.color[3] <= high
        else:
            assert shape.color[3] == runner._options["alpha"]


@pytest.mark.parametrize("options, recorded", COLOURED)
def test_an_alpha_range_or_a_palette_is_kept_documented_pickled_and_refined(chelsea, options, recorded):
    whole = primova.Runner(chelsea, seed=4)
    whole.run(12, **options, **QUICK)
    half = primova.Runner(chelsea, seed=4)
    half.run(6, **options, **QUICK)
    document = primova.to_document(half)
    for member, value in recorded.items():
        assert document["options"][member] == value
    for copy in (primova.Runner.from_document(document, chelsea),
                 primova.Runner.from_document(primova.to_document_json(half), chelsea),
                 pickle.loads(pickle.dumps(half))):
        assert copy._options == half._options
        copy.run(6)  # with the recorded options
        assert copy.results[6:] == whole.results[6:] and copy.score == whole.score
    _colours_kept(whole, options, recorded)
    before = whole.score
    whole.refine(1)
    assert whole.score <= before
    _colours_kept(whole, options, recorded)
    # A number given later is every shape's alpha again, None any colour.
    whole.step(alpha=100, palette=None, **QUICK)
    assert "alpha_range" not in whole._options and "palette" not in whole._options


@pytest.mark.parametrize("arguments, error, message", [
    (dict(alpha="most"), ValueError, "alpha must be an int or 'auto'"),
    (dict(alpha_range=(200, 30)), ValueError, "alpha_range: give two opacities"),
    (dict(alpha_range=(0, 30)), ValueError, "alpha_range"),
    (dict(alpha_range=30), TypeError, "alpha_range must be None or a .min, max. pair"),
    (dict(palette=0), ValueError, "palette: 0 is out of range: give 1 to 256 colours"),
    (dict(palette=[]), ValueError, "palette: give at least one colour"),
    (dict(palette=["#12345"]), ValueError, "palette: '#12345' is not a colour #RRGGBB"),
    (dict(palette=[(1, 2)]), ValueError, "palette colours must hold 3 channels"),
    (dict(palette=[(1, 2, 300)]), ValueError, "palette"),
    (dict(palette=[["#ffffff"] * 257][0]), ValueError, "palette: more than 256 colours"),
    (dict(palette=1.5), TypeError, "palette must be None, a number of colours or a list of colours"),
    (dict(alpha="auto", palette=["#ffffff"]), ValueError, "palette: palette colours take one alpha"),
])
def test_bad_alpha_ranges_and_palettes_are_refused_naming_them(chelsea, arguments, error, message):
    runner = primova.Runner(chelsea)
    with pytest.raises(error, match=message):
        runner.step(**arguments)
    assert runner.results == [] and runner._options == primova.Runner(chelsea)._options
