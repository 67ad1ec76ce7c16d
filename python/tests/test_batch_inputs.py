# SPDX-License-Identifier: MIT
"""What primova.batch takes from its inputs: output names that cannot clash,
pictures told by their bytes, symlinked folders, and the files it leaves."""
import io
import json

import pytest
from PIL import Image

from primova import _primova, batch
from conftest import sample
from test_batch import cli, client  # noqa: F401 (a fixture)

FAST = dict(shapes=3, candidates=4, mutations=4, workers=1)
# The decoders' formats, as PIL writes them.
FORMATS = ("PNG", "JPEG", "WEBP", "GIF", "TIFF", "BMP")
SUFFIX_FORMATS = {".png": "PNG", ".jpg": "JPEG", ".gif": "GIF", ".bmp": "BMP", ".webp": "WEBP", ".tif": "TIFF"}


def picture_bytes(fmt, size=(24, 16)):
    data = io.BytesIO()
    Image.fromarray(sample("chelsea.png", size)).save(data, format=fmt)
    return data.getvalue()


def write_picture(path, fmt=None):
    """A small photo at path, in the format its extension names (PNG without one)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(picture_bytes(fmt or SUFFIX_FORMATS.get(path.suffix, "PNG")))
    return path


@pytest.mark.parametrize("files, stems", [
    # The outputs of both would be pal.svg: each keeps its extension.
    (["pal.gif", "pal.bmp"], {"pal.gif": "pal.gif", "pal.bmp": "pal.bmp"}),
    # Those that clash with nothing keep their names, in other folders too.
    (["pal.gif", "pal.bmp", "cat.png", "sub/pal.png"],
     {"pal.gif": "pal.gif", "pal.bmp": "pal.bmp", "cat.png": "cat", "sub/pal.png": "sub/pal"}),
    # A name kept whole that is another's stem makes that one keep its extension too.
    (["pal.gif", "pal.bmp", "pal.gif.png"], {"pal.gif": "pal.gif", "pal.bmp": "pal.bmp", "pal.gif.png": "pal.gif.png"}),
    # A picture without an extension has none to keep.
    (["pal", "pal.png"], {"pal": "pal", "pal.png": "pal.png"}),
    # Names differ by case as they always did.
    (["Pal.gif", "pal.bmp"], {"Pal.gif": "Pal", "pal.bmp": "pal"}),
])
def test_outputs_that_would_share_a_name_keep_their_extensions(tmp_path, files, stems):
    for name in files:
        write_picture(tmp_path / "in" / name)
    jobs = batch.collect_inputs([tmp_path / "in"], tmp_path / "out")
    assert [job.error for job in jobs] == [None] * len(files)
    assert {job.name: job.stem for job in jobs} == stems
    outputs = [batch.output_paths(tmp_path, job.stem, batch.FORMATS) for job in jobs]
    assert len({path for paths in outputs for path in paths}) == len(files) * len(batch.FORMATS)


def test_a_folder_with_pal_gif_and_pal_bmp_is_done_and_finishes_when_started_again(client, tmp_path):  # noqa: F811
    for name in ("pal.gif", "pal.bmp", "cat.png"):
        write_picture(tmp_path / "in" / name)
    out = tmp_path / "out"
    run = lambda **extra: batch.run([tmp_path / "in"], out, formats=("svg", "png"), client=client, progress=False,
                                    **dict(FAST, **extra))
    result = run()
    assert (result.done, result.failed) == (3, 0), result.images
    outputs = {entry["input"]: entry["outputs"] for entry in result.images}
    assert outputs == {name: [(out / (stem + "." + fmt)).as_posix() for fmt in ("svg", "png")]
                       for name, stem in (("cat.png", "cat"), ("pal.bmp", "pal.bmp"), ("pal.gif", "pal.gif"))}
    assert sorted(path.name for path in (out / ".primova").iterdir()) == ["cat.json", "pal.bmp.json", "pal.gif.json"]
    again = run()
    assert (again.done, again.skipped, again.failed) == (0, 3, 0)

    placeholders = run(placeholder=True)
    assert placeholders.done == 3
    mapped = json.loads(placeholders.placeholders.read_text("utf-8"))
    assert sorted(mapped) == ["cat.png", "pal.bmp", "pal.gif"]
    assert all(entry["uri"].startswith("data:image/svg+xml,") and entry["width"] == 24 for entry in mapped.values())


def test_a_folder_scan_tells_pictures_by_their_bytes_and_follows_linked_folders(tmp_path):
    photos = tmp_path / "photos"
    for fmt in FORMATS:
        write_picture(photos / ("scan_" + fmt.lower()), fmt)  # no extension
    write_picture(photos / "a.png")
    (photos / "notes").write_text("no picture\n")
    (photos / "readme.txt").write_text("no picture either\n")
    write_picture(photos / ".hidden")  # neither taken nor counted
    write_picture(tmp_path / "elsewhere" / "b.jpg")
    write_picture(tmp_path / "elsewhere" / "deeper" / "c")
    (photos / "linked").symlink_to(tmp_path / "elsewhere", target_is_directory=True)
    (photos / "twice").symlink_to(tmp_path / "elsewhere", target_is_directory=True)  # one real folder: once
    (photos / "loop").symlink_to(photos, target_is_directory=True)
    (photos / "sub").mkdir()
    (photos / "sub" / "up").symlink_to(tmp_path, target_is_directory=True)  # photos again, and elsewhere
    (photos / "sub" / "z").symlink_to(tmp_path / "out", target_is_directory=True)
    write_picture(tmp_path / "out" / "old.png")  # the output folder is never searched

    scanned = batch.scan_inputs([photos], tmp_path / "out")
    assert [(job.name, job.error) for job in scanned.jobs] == [
        (name, None) for name in sorted(["a.png", "linked/b.jpg", "linked/deeper/c"]
                                        + ["scan_" + fmt.lower() for fmt in FORMATS])]
    assert scanned.not_pictures == [photos / "notes", photos / "readme.txt"]
    assert [job.name for job in batch.collect_inputs([photos], tmp_path / "out")] == \
        [job.name for job in scanned.jobs]


@pytest.mark.parametrize("head, picture", [
    *[pytest.param(picture_bytes(fmt), True, id=fmt) for fmt in FORMATS],
    (b"\x89PNG\r\n\x1a", False),  # a signature cut short
    (b"\xff\xd8", False),
    (b"RIFF\0\0\0\0WAVE", False),
    (b"GIF88a", False),
    (b"II*\x01", False),
    (b"MM\0\x2c", False),
    (b"B", False),
    (b"hello, world", False),
])
def test_pictures_are_told_by_the_signatures_the_decoders_know(head, picture):
    assert batch.is_picture(head[:batch.inputs.SIGNATURE_BYTES]) is picture
    # The pipeline's own detection: what is no picture here, it refuses as no known format.
    try:
        _primova._load(head, 0, 10**8, "")
        refused = None
    except ValueError as error:
        refused = str(error)
    assert (refused is not None and "not a picture in a supported format" in refused) is not picture, refused


def test_the_files_that_are_not_pictures_are_counted_in_the_summary(client, tmp_path):  # noqa: F811
    folder = tmp_path / "in"
    write_picture(folder / "a.png")
    write_picture(folder / "b")
    (folder / "notes").write_text("no picture\n")
    (folder / "list.csv").write_text("1,2\n")
    result = batch.run([folder], tmp_path / "out", client=client, progress=False, **FAST)
    assert (result.done, result.failed) == (2, 0)
    assert result.not_pictures == [str(folder / "list.csv"), str(folder / "notes")]
    assert result.summary().startswith("done 2, skipped 0, failed 0, not pictures 2 in ")
    report = json.loads((tmp_path / "out" / "report.json").read_text("utf-8"))
    assert report["summary"]["not_pictures"] == 2 and report["not_pictures"] == result.not_pictures

    run = cli(folder, "-o", tmp_path / "cli", "-n", 2, "--candidates", 3, "--mutations", 3, "--tasks", 1)
    assert run.returncode == 0 and "done 2, skipped 0, failed 0, not pictures 2 in " in run.stderr, run.stderr
    # Nothing else to say: no count.
    (folder / "notes").unlink()
    (folder / "list.csv").unlink()
    again = cli(folder, "-o", tmp_path / "cli", "-n", 2, "--candidates", 3, "--mutations", 3, "--tasks", 1)
    assert "done 0, skipped 2, failed 0 in " in again.stderr, again.stderr
