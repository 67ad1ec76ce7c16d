# SPDX-License-Identifier: MIT
"""Carrying a run on: the runner's restore hooks, the shape document, pickled runners."""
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
