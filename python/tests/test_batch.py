# SPDX-License-Identifier: MIT
"""primova.batch on a small Dask cluster: same bytes as a plain run, resumable, faults reported."""
import io
import json
import logging
import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import primova
from primova import batch
from conftest import DATA

OPTIONS = dict(shapes=12, candidates=8, mutations=15, workers=3, seed=5, kinds="triangle,ellipse,line")
FORMATS = ("svg", "json", "png")
GOOD = ["cat.png", "coffee.jpg", "sub/clock.png", "sub/horse.png"]
# The decoders' reasons (the batch decodes as primova.load does).
BAD = {"broken.png": "truncated", "notes.png": "supported format"}


def make_photos(folder: Path, size=(40, 28), copies=1):
    """A folder of small sample photos (RGB, RGBA, grey, JPEG), a truncated PNG and a text file."""
    sources = {"cat.png": ("chelsea.png", "RGB"), "coffee.jpg": ("coffee.png", "RGB"),
               "sub/clock.png": ("clock_motion.png", "L"), "sub/horse.png": ("horse.png", "RGBA")}
    for copy in range(copies):
        prefix = "" if copy == 0 else "copy%d/" % copy
        for name, (source, mode) in sources.items():
            path = folder / prefix / name
            path.parent.mkdir(parents=True, exist_ok=True)
            with Image.open(DATA / source) as image:
                image.convert(mode).resize(size, Image.BILINEAR).save(path)
    (folder / "broken.png").write_bytes((folder / "cat.png").read_bytes()[:200])
    (folder / "notes.png").write_text("not a picture\n")
    return folder


def reference(path: Path, name: str, options=OPTIONS):
    """What one image should give, computed without Dask or the batch code
    (on every core: the thread count never changes the shapes)."""
    with Image.open(path) as image:
        image.load()
        has_alpha = image.mode in ("RGBA", "LA") or "transparency" in image.info
        target = np.asarray(image.convert("RGBA" if has_alpha else "RGB"))
    runner = primova.Runner(target, seed=batch.image_seed(options["seed"], name))
    colours = {name: options[name] for name in ("alpha", "alpha_range", "palette") if name in options}
    runner.run(options["shapes"], kinds=options["kinds"], candidates=options["candidates"],
               mutations=options["mutations"], workers=options["workers"], threads=0, **colours)
    if options.get("refine") is not None:
        runner.refine(options["refine"])
    # The PNG as the tool writes it: the shapes drawn anew, by the tool's
    # encoder (test_batch_raster holds it against the tool itself).
    png = primova._primova._encode_png(primova.render(runner))
    # A picture with transparency starts from transparent black: no
    # background; an opaque one from its average colour, or the refined one.
    opaque = target.shape[-1] == 3 or bool((target[..., 3] == 255).all())
    background = (primova.average_color(target) if options.get("refine") is None else runner._start_color) \
        if opaque else None
    return {"svg": primova.to_svg(runner, background=background).encode(),
            "json": primova.to_document_json(runner, input_size=image.size).encode() + b"\n",
            "png": png, "current": runner.current, "score": runner.score}


def outputs(out: Path, names=GOOD, formats=FORMATS):
    return {(name, fmt): (out / name).with_suffix("." + fmt) for name in names for fmt in formats}


def assert_complete_and_valid(out: Path, names=GOOD):
    for (name, fmt), path in outputs(out, names).items():
        data = path.read_bytes()
        if fmt == "svg":
            root = ElementTree.fromstring(data)
            assert root.tag.endswith("svg") and len(root) > 1
        elif fmt == "json":
            assert len(json.loads(data)["shapes"]) > 0
        else:
            with Image.open(io.BytesIO(data)) as image:
                image.load()
        manifest = json.loads((out / ".primova" / name).with_suffix(".json").read_text())
        assert manifest["outputs"][fmt] == batch._sha256(data)
    assert not list(out.rglob("*" + batch.TEMP_SUFFIX)), "no temporary files are left behind"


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
    return make_photos(tmp_path_factory.mktemp("photos"))


@pytest.fixture(scope="module")
def expected(photos):
    return {name: reference(photos / name, name) for name in GOOD}


def test_image_seed_is_stable():
    assert batch.image_seed(0, "a/b.png") == batch.image_seed(0, "a/b.png")
    assert len({batch.image_seed(s, n) for s in (0, 1) for n in ("a.png", "b.png", "a/b.png")}) == 6
    # Pinned: a seed must not change between releases, or resumed batches mix two runs.
    assert batch.image_seed(0, "cat.png") == int.from_bytes(__import__("hashlib").sha256(b"0:cat.png").digest()[:4],
                                                            "little")


def test_collect_inputs(photos, tmp_path):
    names = [job.name for job in batch.collect_inputs([photos]) if job.error is None]
    assert names == sorted(GOOD + list(BAD)), "a folder gives its image files, recursively"
    (photos / "readme.txt").write_text("x")
    try:
        jobs = batch.collect_inputs([str(photos / "sub" / "*.png"), photos / "cat.png", photos / "readme.txt",
                                     photos / "cat.png", tmp_path / "missing.png", str(tmp_path / "*.gif")])
    finally:
        (photos / "readme.txt").unlink()
    by_name = {job.name: job.error for job in jobs}
    assert by_name["clock.png"] is None and by_name["horse.png"] is None and by_name["cat.png"] is None
    assert by_name["readme.txt"] is None, "a file named explicitly is taken whatever its extension"
    assert by_name[str(tmp_path / "missing.png")] == "no such file or folder"
    assert by_name[str(tmp_path / "*.gif")] == "pattern matched no files"
    assert len(jobs) == 6, "the same file given twice is done once"
    # Outputs that would share a name keep the inputs' extensions (see
    # test_batch_inputs); only the same name twice is left with no name of its own.
    (tmp_path / "cat.png").write_bytes(b"")
    clash = batch.collect_inputs([photos / "cat.png", tmp_path / "cat.png"])
    assert [job.error for job in clash] == [None, "output name clashes with cat.png"]


def test_batch_matches_a_plain_run_and_reports_bad_files(photos, expected, client, tmp_path):
    out = tmp_path / "out"
    records = []
    result = batch.run([photos], out, formats=FORMATS, client=client, progress=records.append, **OPTIONS)
    assert (result.done, result.skipped, result.failed) == (4, 0, 2) and not result.ok
    assert len(records) == 6
    for (name, fmt), path in outputs(out).items():
        assert path.read_bytes() == expected[name][fmt], (name, fmt)
    assert_complete_and_valid(out)

    report = json.loads((out / "report.json").read_text())
    assert report["summary"]["done"] == 4 and report["summary"]["failed"] == 2
    images = {entry["input"]: entry for entry in report["images"]}
    assert set(images) == set(GOOD) | set(BAD)
    for name in GOOD:
        assert images[name]["status"] == "done" and images[name]["score"] == expected[name]["score"]
    for name, message in BAD.items():
        assert images[name]["status"] == "failed" and message in images[name]["error"]
        assert not (out / name).with_suffix(".svg").exists()


def test_rerun_skips_complete_images_and_redoes_damaged_ones(photos, expected, client, tmp_path):
    out = tmp_path / "out"
    run = lambda **extra: batch.run([photos], out, formats=FORMATS, client=client, progress=False,
                                    **dict(OPTIONS, **extra))
    run()
    stamps = {key: path.stat().st_mtime_ns for key, path in outputs(out).items()}
    time.sleep(0.01)

    again = run()
    assert (again.done, again.skipped, again.failed) == (0, 4, 2)
    assert {key: path.stat().st_mtime_ns for key, path in outputs(out).items()} == stamps
    assert {e["input"]: e["score"] for e in again.images if e["status"] == "skipped"} == \
        {name: expected[name]["score"] for name in GOOD}

    (out / "sub" / "clock.png").unlink()
    (out / "cat.json").write_bytes((out / "cat.json").read_bytes()[:-3])  # a damaged output
    redo = run()
    assert (redo.done, redo.skipped) == (2, 2)
    assert sorted(e["input"] for e in redo.images if e["status"] == "done") == ["cat.png", "sub/clock.png"]
    for key, path in outputs(out).items():
        assert path.read_bytes() == expected[key[0]][key[1]]
        if key[0] not in ("cat.png", "sub/clock.png"):
            assert path.stat().st_mtime_ns == stamps[key], "complete images are not touched"

    stamps = {key: path.stat().st_mtime_ns for key, path in outputs(out).items()}
    threaded = run(threads=3)
    assert (threaded.done, threaded.skipped) == (0, 4), "threads only changes the speed"
    assert {key: path.stat().st_mtime_ns for key, path in outputs(out).items()} == stamps
    other_workers = run(workers=OPTIONS["workers"] + 1)
    assert other_workers.done == 4, "workers changes the shapes"
    assert (out / "cat.svg").read_bytes() != expected["cat.png"]["svg"]

    changed = run(shapes=OPTIONS["shapes"] + 1)
    assert changed.done == 4, "other options make other outputs"
    forced = run(shapes=OPTIONS["shapes"] + 1, force=True)
    assert forced.done == 4 and forced.skipped == 0


def test_a_lost_worker_is_replaced_and_its_images_redone(tmp_path):
    distributed = pytest.importorskip("distributed")
    photos = make_photos(tmp_path / "photos", copies=2)
    names = [job.name for job in batch.collect_inputs([photos]) if job.name not in BAD]
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR)
    killed = []
    with distributed.Client(cluster) as client:
        pids = client.run(os.getpid)

        def progress(entry):
            if entry["status"] == "done" and not killed:
                victim = sorted(pids.values())[0]
                os.kill(victim, signal.SIGKILL)  # a worker process of this test's cluster
                killed.append(victim)

        options = dict(OPTIONS, shapes=40)
        result = batch.run([photos], tmp_path / "out", formats=FORMATS, client=client, progress=progress,
                           **options)
    cluster.close()
    assert killed and (result.done, result.failed) == (len(names), 2)
    wanted = {name: reference(photos / name, name, options) for name in names}
    for (name, fmt), path in outputs(tmp_path / "out", names).items():
        assert path.read_bytes() == wanted[name][fmt]


def test_resize_searches_a_smaller_copy(client, tmp_path):
    Image.open(DATA / "coffee.png").convert("RGB").resize((90, 60)).save(tmp_path / "big.png")
    result = batch.run([tmp_path / "big.png"], tmp_path / "out", formats=("svg", "png"), client=client,
                       progress=False, resize=30, shapes=3, candidates=3, mutations=3)
    assert result.done == 1
    svg = (tmp_path / "out" / "big.svg").read_text()
    assert 'width="90" height="60" viewBox="0 0 30 20" preserveAspectRatio="none"' in svg
    assert Image.open(tmp_path / "out" / "big.png").size == (30, 20)


def test_refine_lowers_the_score_and_decides_the_outputs(photos, client, tmp_path):
    out = tmp_path / "out"
    # Files given one by one are named (and seeded) by their own names.
    names = {"cat.png": "cat.png", "sub/horse.png": "horse.png"}
    inputs = [photos / path for path in names]
    refined = {path: reference(photos / path, name, dict(OPTIONS, refine=1)) for path, name in names.items()}
    plain = {path: reference(photos / path, name) for path, name in names.items()}
    result = batch.run(inputs, out, formats=FORMATS, client=client, progress=False, refine=1, **OPTIONS)
    assert result.done == 2
    for path, name in names.items():
        for fmt in FORMATS:
            assert (out / name).with_suffix("." + fmt).read_bytes() == refined[path][fmt], (name, fmt)
        assert refined[path]["score"] < plain[path]["score"]
        assert json.loads((out / name).with_suffix(".json").read_text())["options"]["refine"] == 1
    # The rounds are part of what decides the outputs: the same skips, none redoes.
    again = batch.run(inputs, out, formats=FORMATS, client=client, progress=False, refine=1, **OPTIONS)
    assert (again.done, again.skipped) == (0, 2)
    assert batch.run(inputs, out, formats=FORMATS, client=client, progress=False, **OPTIONS).done == 2
    assert (out / "cat.svg").read_bytes() == plain["cat.png"]["svg"]
    for rounds, error in ((-1, ValueError), (101, ValueError), ("2", TypeError), (True, TypeError)):
        with pytest.raises(error, match="refine"):
            batch.run(inputs, out, progress=False, refine=rounds)
    from primova.batch.__main__ import parser
    assert parser().parse_args(["in", "-o", "out", "--refine"]).refine == 2
    assert parser().parse_args(["in", "-o", "out", "--refine", "0"]).refine == 0
    assert parser().parse_args(["in", "-o", "out"]).refine is None


@pytest.mark.parametrize("colours", [dict(alpha="auto"), dict(alpha_range=(40, 160)), dict(palette=3),
                                     dict(palette=["#d62828", (0, 48, 73)], alpha=200, refine=1)])
def test_alpha_ranges_and_palettes_give_the_modules_outputs(photos, client, tmp_path, colours):
    options = dict(OPTIONS, **colours)
    expected = reference(photos / "cat.png", "cat.png", options)
    result = batch.run([photos / "cat.png"], tmp_path / "out", formats=FORMATS, client=client, progress=False,
                       **options)
    assert result.done == 1
    for fmt in FORMATS:
        assert (tmp_path / "out" / "cat").with_suffix("." + fmt).read_bytes() == expected[fmt], fmt


def test_the_command_line_reads_alpha_auto_ranges_and_palettes():
    from primova.batch.__main__ import parser
    args = parser().parse_args(["in", "-o", "out", "-a", "auto", "--alpha-range", "3,90", "--palette", "8"])
    assert (args.alpha, args.alpha_range, args.palette) == ("auto", [3, 90], 8)
    assert parser().parse_args(["in", "-o", "out", "--palette", "#ffffff,#000000"]).palette == "#ffffff,#000000"
    for bad in (["-a", "most"], ["--alpha-range", "3"], ["--alpha-range", "a,b"]):
        with pytest.raises(SystemExit):
            parser().parse_args(["in", "-o", "out", *bad])


def test_bad_options_fail_before_any_work(photos, tmp_path):
    for options, error in [(dict(alpha=0), ValueError), (dict(kinds="hexagon"), ValueError),
                           (dict(workers=0), ValueError), (dict(threads=-1), ValueError),
                           (dict(shapes=-1), ValueError), (dict(shapes=1.5), TypeError),
                           (dict(colour=1), TypeError), (dict(resize=1), ValueError),
                           (dict(bounds=(0, 0, 200, 50)), ValueError), (dict(palette=0), ValueError),
                           (dict(alpha="auto", palette=3), ValueError), (dict(alpha_range=(9, 3)), ValueError)]:
        with pytest.raises(error):
            batch.run([photos], tmp_path / "out", progress=False, **options)
    with pytest.raises(ValueError, match="unknown format"):
        batch.run([photos], tmp_path / "out", formats=("svg", "gif"), progress=False)
    assert not list((tmp_path / "out").glob("*.svg"))


def test_kinds_are_read_as_the_module_reads_them(photos, tmp_path):
    # However they are spelt, the same kinds give the same manifest and report.
    normalise = batch.options.normalise_options
    assert normalise(dict(kinds="Rotated-Rectangle, rotated-ellipse")) == normalise({})
    assert normalise(dict(kinds=["LINE", "circle", "line"]))["kinds"] == ["circle", "line"]
    assert normalise(dict(kinds="all"))["kinds"] == normalise(dict(kinds=list(primova.KINDS)))["kinds"] == "all"
    with pytest.raises(ValueError) as raised:
        batch.run([photos], tmp_path / "out", progress=False, kinds="triangle,hexagon")
    assert "unknown shape kind 'hexagon'" in str(raised.value) and "rotated_ellipse" in str(raised.value)


def test_an_image_too_small_is_reported_with_the_modules_message():
    png = io.BytesIO()
    Image.new("RGB", (5, 1)).save(png, format="PNG")
    outcome = batch.process_image(png.getvalue(), 0, batch.options.normalise_options({}), ["svg"])
    assert outcome == {"error": "image must be at least 2 x 2 pixels, got 5 x 1"}


def cli(*args, **kwargs):
    command = [sys.executable, "-m", "primova.batch", *map(str, args)]
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def test_cli_exit_status(photos, expected, tmp_path):
    common = ["-f", "svg,json", "-f", "png", "--tasks", "2", "-n", OPTIONS["shapes"], "--candidates",
              OPTIONS["candidates"], "--mutations", OPTIONS["mutations"], "--workers", OPTIONS["workers"],
              "--seed", OPTIONS["seed"], "-k", OPTIONS["kinds"]]
    bad = cli(photos, "-o", tmp_path / "all", *common)
    assert bad.returncode == 1, bad.stderr
    assert "done 4, skipped 0, failed 2" in bad.stderr and "broken.png" in bad.stderr
    for (name, fmt), path in outputs(tmp_path / "all").items():
        assert path.read_bytes() == expected[name][fmt]

    good = cli(str(photos / "sub" / "*.png"), "-o", tmp_path / "good", *common, "-q")
    assert good.returncode == 0, good.stderr
    assert (good.stdout, good.stderr) == ("", ""), "-q prints nothing when every image is done"
    assert cli(photos, "-o", tmp_path / "x", "--alpha", "300").returncode == 2
    assert cli(photos, "-o", tmp_path / "x", "--workers", "0").returncode == 2

    # Complete whatever -j; another --workers redoes every image.
    again = cli(photos, "-o", tmp_path / "all", *common, "-j", "3")
    assert "done 0, skipped 4, failed 2" in again.stderr, again.stderr
    other = cli(photos, "-o", tmp_path / "all", *common, "--workers", OPTIONS["workers"] + 1)
    assert "done 4, skipped 0, failed 2" in other.stderr, other.stderr


def test_cli_runs_on_an_existing_scheduler(photos, tmp_path):
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False, protocol="tcp://",
                                       host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                       silence_logs=logging.ERROR)
    try:
        run = cli(str(photos / "sub" / "*.png"), "-o", tmp_path, "--scheduler", cluster.scheduler_address,
                  "-f", "svg,png", "-n", OPTIONS["shapes"], "--candidates", OPTIONS["candidates"],
                  "--mutations", OPTIONS["mutations"], "--workers", OPTIONS["workers"], "--seed", OPTIONS["seed"],
                  "-k", OPTIONS["kinds"])
    finally:
        cluster.close()
    assert run.returncode == 0, run.stderr
    for name in ("clock.png", "horse.png"):
        wanted = reference(photos / "sub" / name, name)  # named relative to the pattern's folder
        for fmt in ("svg", "png"):
            assert (tmp_path / name).with_suffix("." + fmt).read_bytes() == wanted[fmt]


def test_killed_batch_finishes_when_started_again(tmp_path):
    photos = make_photos(tmp_path / "photos", size=(64, 48), copies=3)
    names = [job.name for job in batch.collect_inputs([photos]) if job.name not in BAD]
    out = tmp_path / "out"
    args = [photos, "-o", out, "-f", "svg,json,png", "--tasks", "2", "-n", 300, "--candidates", 20, "--workers", 1]
    command = [sys.executable, "-m", "primova.batch", *map(str, args)]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        deadline = time.monotonic() + 60
        while not list((out / ".primova").glob("**/*.json")) and time.monotonic() < deadline:
            time.sleep(0.02)
        killed_mid_run = process.poll() is None
        os.killpg(process.pid, signal.SIGKILL)  # the batch and its worker processes
    finally:
        process.wait()
    done_before = len(list((out / ".primova").glob("**/*.json")))
    assert killed_mid_run and 0 < done_before < len(names), "the kill landed in the middle of the batch"

    again = cli(*args)
    assert again.returncode == 1, again.stderr  # the two bad files
    assert "skipped %d" % done_before in again.stderr
    assert_complete_and_valid(out, names)
    clean = tmp_path / "clean"
    assert cli(*args[:2], clean, *args[3:]).returncode == 1
    for (name, fmt), path in outputs(out, names).items():
        assert path.read_bytes() == outputs(clean, names)[name, fmt].read_bytes()


def test_an_output_folder_in_an_input_folder_is_refused(photos, tmp_path):
    for out, where in [(photos, "is the input folder"), (photos / "out", "is inside the input folder"),
                       (photos / "sub" / "deeper", "is inside the input folder")]:
        with pytest.raises(ValueError, match=where):
            batch.run([photos / "sub", photos], out, progress=False)
        assert not out.exists() or out == photos
    refused = cli(photos, "-o", photos / "out")
    assert refused.returncode == 2 and "inside the input folder" in refused.stderr, refused.stderr
    assert not (photos / "report.json").exists() and not (photos / "out").exists()


def test_a_file_name_that_is_not_utf8_fails_only_that_image(client, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    Image.open(DATA / "coffee.png").convert("RGB").resize((20, 14)).save(folder / "good.png")
    bad = os.path.join(os.fsencode(folder), b"caf\xe9.png")
    with open(bad, "wb") as copy:
        copy.write((folder / "good.png").read_bytes())
    result = batch.run([folder], tmp_path / "out", client=client, progress=False, shapes=2, candidates=3,
                       mutations=3)
    assert (result.done, result.failed) == (1, 1)
    report = json.loads((tmp_path / "out" / "report.json").read_text("utf-8"))
    images = {entry["input"]: entry for entry in report["images"]}
    assert images["good.png"]["status"] == "done"
    assert images["caf\\xe9.png"]["status"] == "failed"
    assert images["caf\\xe9.png"]["error"] == "file name is not valid UTF-8"


def test_quiet_prints_only_failures_and_no_dask_warnings(tmp_path):
    # An input over a megabyte: Dask warns of large objects in a task.
    folder = tmp_path / "in"
    folder.mkdir()
    noise = np.random.default_rng(3).integers(0, 256, (700, 700, 3), dtype=np.uint8)
    Image.fromarray(noise).save(folder / "noise.png")
    assert (folder / "noise.png").stat().st_size > 1 << 20
    args = ["-n", 1, "--candidates", 2, "--mutations", 2, "--tasks", 1, "-r", 16]
    loud = cli(folder, "-o", tmp_path / "loud", *args)
    assert loud.returncode == 0 and "done 1" in loud.stderr and "arge" not in loud.stderr, loud.stderr
    quiet = cli(folder, "-o", tmp_path / "quiet", *args, "-q")
    assert (quiet.returncode, quiet.stdout, quiet.stderr) == (0, "", "")
    (folder / "broken.png").write_bytes(b"not a picture")
    failing = cli(folder, "-o", tmp_path / "failing", *args, "-q")
    assert failing.returncode == 1 and failing.stdout == ""
    lines = failing.stderr.splitlines()
    assert len(lines) == 2 and lines[0].startswith("failed  broken.png: ") and "done 1, skipped 0, failed 1" in lines[1]


def test_an_unreachable_scheduler_is_one_line_and_status_1(tmp_path):
    import socket

    with socket.socket() as probe:  # a port nothing listens on
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    (tmp_path / "in").mkdir()
    Image.new("RGB", (8, 8)).save(tmp_path / "in" / "a.png")
    run = cli(tmp_path / "in", "-o", tmp_path / "out", "--scheduler", "tcp://127.0.0.1:%d" % port)
    assert run.returncode == 1 and run.stdout == ""
    assert run.stderr.splitlines() == ["primova.batch: error: cannot reach the scheduler at tcp://127.0.0.1:%d "
                                       "within %d s" % (port, batch.CONNECT_TIMEOUT)], run.stderr
    assert "%d s" % batch.CONNECT_TIMEOUT in cli("--help").stdout


def test_output_size_and_jpeg(photos, client, tmp_path):
    fit = batch.options.fit_longer_side
    for size, side, wanted in [((451, 300), 1000, (1000, 665)), ((300, 451), 2, (1, 2)), ((4, 2), 5, (5, 3)),
                               ((2, 4), 3, (2, 3)), ((40, 28), 40, (40, 28))]:
        assert fit(size, side) == wanted, (size, side)  # halves round away from zero, as the library's

    out = tmp_path / "out"
    run = lambda **extra: batch.run([photos / "cat.png"], out, formats=("svg", "jpg", "png"), client=client,
                                    progress=False, **dict(OPTIONS, **extra))
    assert run(output_size=100).done == 1
    svg = (out / "cat.svg").read_text()
    assert 'width="100" height="70" viewBox="0 0 40 28" preserveAspectRatio="none"' in svg
    wanted = reference(photos / "cat.png", "cat.png")
    # The PNG and JPEG are drawn anew at output_size; the JPEG holds the PNG's pixels.
    with Image.open(out / "cat.png") as drawn:
        assert (drawn.mode, drawn.size) == ("RGB", (100, 70)), "an opaque picture, as the tool writes it"
        jpeg = io.BytesIO()
        drawn.convert("RGB").save(jpeg, format="JPEG", quality=92, optimize=True)
    assert (out / "cat.jpg").read_bytes() == jpeg.getvalue()
    with Image.open(out / "cat.jpg") as picture:
        assert (picture.format, picture.mode, picture.size) == ("JPEG", "RGB", (100, 70))
    with Image.open(io.BytesIO(wanted["png"])) as working:
        assert working.size == (40, 28)

    assert run(output_size=100).skipped == 1
    unset = batch.options.normalise_options({})
    before = {key: value for key, value in unset.items() if key != "output_size"}
    assert batch.fingerprint(unset, 1) == batch.fingerprint(before, 1), "older manifests still match"
    assert run().done == 1 and (out / "cat.svg").read_bytes() == wanted["svg"], "no output_size: the input's size"
    for value, error in [(1, ValueError), (65536, ValueError), (2.5, TypeError)]:
        with pytest.raises(error, match="output_size"):
            run(output_size=value)
    assert cli(photos / "cat.png", "-o", tmp_path / "x", "--output-size", "1").returncode == 2


def test_the_json_output_is_a_shape_document_that_carries_the_run_on(photos, expected, client, tmp_path):
    out = tmp_path / "out"
    run = lambda: batch.run([photos / "cat.png"], out, formats=("json", "png"), client=client, progress=False,
                            **OPTIONS)
    assert run().done == 1
    text = (out / "cat.json").read_text("utf-8")
    document = json.loads(text)
    with Image.open(photos / "cat.png") as image:
        target = np.asarray(image.convert("RGB"))
        assert document["input"] == {"width": image.size[0], "height": image.size[1]}
    assert document["format"] == "primova-shapes"
    assert document["options"]["seed"] == batch.image_seed(OPTIONS["seed"], "cat.png")
    resumed = primova.Runner.from_document(text, target)
    assert resumed.score == expected["cat.png"]["score"]
    assert np.array_equal(resumed.current, expected["cat.png"]["current"])
    # A json output from before the document (the bare shape list) is not
    # vouched for by its manifest: the image is done again.
    manifest_path = out / ".primova" / "cat.json"
    manifest = json.loads(manifest_path.read_text())
    assert manifest["json_document"] == 1
    bare = json.dumps(json.loads(primova.to_json(resumed))).encode()
    (out / "cat.json").write_bytes(bare)
    del manifest["json_document"]
    manifest["outputs"]["json"] = batch._sha256(bare)
    manifest_path.write_text(json.dumps(manifest))
    assert run().done == 1 and (out / "cat.json").read_text("utf-8") == text
    assert run().skipped == 1
