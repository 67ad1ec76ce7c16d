# SPDX-License-Identifier: MIT
"""Ctrl-C in the middle of a long call: KeyboardInterrupt at once, and the runner as before the call.

Each case runs in a Python of its own, with Python's own SIGINT handler: the
child sets up a runner, says "ready", makes the long call, says
"interrupted" when KeyboardInterrupt comes, and then compares its runner
with a twin that was never asked for the interrupted work.
"""
import json
import os
import select
import signal
import subprocess
import sys
import time

import pytest

from conftest import DATA

CHILD = r"""
import json, sys
import numpy as np
from PIL import Image
import primova

case = sys.argv[1]
with Image.open(sys.argv[2]) as image:
    picture = np.asarray(image.convert("RGB").resize((120, 80), Image.BILINEAR)).copy()
QUICK = dict(candidates=10, mutations=20, workers=2)
# Steps of some milliseconds: Ctrl-C lands in one of them.
ORDINARY = dict(candidates=20000, mutations=20000, workers=2)
ENDLESS = 2**32 - 1


def make(seed=3):
    runner = primova.Runner(picture, seed=seed)
    runner.run(4, **QUICK)
    return runner


def state(runner):
    return (runner.results, runner.score, runner.current.tobytes(), runner._seed_counter, runner._refined)


runner = make()
twin = make()
steps = []
render_before = None
if case == "render":
    # Many shapes over the whole picture, drawn large: minutes of drawing.
    w, h = runner.width, runner.height
    cover = primova._primova._shape(1, [0.0, 0.0, float(w - 1), float(h - 1)], (200, 30, 30, 128), 0.5)
    runner = primova.Runner(picture)
    runner._restore([cover] * 50000, 0, 0.5)
    render_before = primova.render(twin, size=300)

counter = runner._seed_counter
print("ready", flush=True)
try:
    if case == "step-candidates":
        runner.step(candidates=ENDLESS - 2, workers=1, threads=1)
    elif case == "step-climb":
        runner.step(mutations=ENDLESS, workers=3, threads=0)
    elif case == "run-endless":
        runner.run(5, mutations=ENDLESS, workers=4, progress=lambda i, n, s: steps.append(i))
    elif case == "run-steps":
        runner.run(10**6, **ORDINARY)
    elif case == "refine":
        runner.refine(100, mutations=ENDLESS)
    elif case == "render":
        primova.render(runner, size=4000)
    print("finished", flush=True)
    sys.exit(1)
except KeyboardInterrupt:
    print("interrupted", flush=True)

report = {}
if case == "render":
    report["same_render_after"] = bool((primova.render(twin, size=300) == render_before).all())
else:
    # The twin does what the runner finished: the steps run() completed,
    # as many as the seed counter went on by (two searches a step).
    if case == "run-steps":
        report["completed_steps"] = (runner._seed_counter - counter) // 2
        twin.run(report["completed_steps"], **ORDINARY)
    else:
        report["completed_steps"] = len(steps)
    report["same_state"] = state(runner) == state(twin)
    report["same_next_steps"] = [runner.step(**QUICK) == twin.step(**QUICK) for _ in range(3)]
    report["same_refine"] = runner.refine(1) == twin.refine(1)
print(json.dumps(report), flush=True)
"""


def read_line(stream, deadline):
    """The next line the child writes, or None when the deadline passes first."""
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return None
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            return line.decode() or None
        line += chunk
    return line.decode().strip()


CASES = [
    # (case, what is interrupted)
    ("step-candidates", "a step's endless random phase, on one thread"),
    ("step-climb", "a step's endless climb, on every thread"),
    ("run-endless", "run(n) in its first step"),
    ("run-steps", "run(n) of ordinary steps, in one of them"),
    ("refine", "an endless refine pass"),
    ("render", "a large render of many shapes"),
]


@pytest.mark.parametrize("case", [c for c, _ in CASES])
def test_ctrl_c_ends_a_long_call_at_once_and_leaves_the_runner_as_before(case):
    child = subprocess.Popen([sys.executable, "-c", CHILD, case, str(DATA / "chelsea.png")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert read_line(child.stdout, time.monotonic() + 120) == "ready"
        # Well into the call (a signal before it would be raised all the same).
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        # Generous for a busy machine: a liveness check, not a timing.
        assert read_line(child.stdout, time.monotonic() + 5) == "interrupted"
        report = json.loads(read_line(child.stdout, time.monotonic() + 120))
        assert child.wait(timeout=60) == 0
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        child.stdout.close()
        child.stderr.close()
    if case == "render":
        assert report["same_render_after"]
        return
    assert report["same_state"], report
    assert report["same_next_steps"] == [True, True, True], report
    assert report["same_refine"], report
    if case == "run-endless":
        assert report["completed_steps"] == 0
    if case == "run-steps":
        assert report["completed_steps"] > 0
