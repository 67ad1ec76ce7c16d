# SPDX-License-Identifier: MIT
"""Approximate many images at once, on one machine or a Dask cluster.

    from primova import batch
    summary = batch.run(["photos/"], "out/", formats=("svg", "png"), shapes=200)

or from a shell:

    python -m primova.batch photos/ -o out/ --format svg,png --shapes 200

Each image is one Dask task. Without a client, a local cluster sized to the
machine is started in this process (a thread per task: the library runs
without the GIL); pass client= (or --scheduler ADDRESS) to use an
existing cluster. Only the calling process touches the file system: it
reads each input, ships its bytes to a worker, and writes what comes back,
so workers need primova installed but no access to the files.

Reproducible whatever the scheduling: an image's seed is derived from the
base seed and its relative path (see image_seed), and the shapes depend on
the options (workers, the searches per step, included) but never on
threads, the library threads a task runs them on (1 by default, since the
cluster already does one image per core). So the same image gives the same
shapes on any worker, in any order, on any cluster.

Resumable: every output is written to a temporary file in its folder and
moved into place with os.replace; a manifest under OUT_DIR/.primova/ is
written last, holding the options that decide the shapes (not threads) and a
checksum of the input and of every output. An image whose manifest matches
the request and whose outputs are intact is skipped, whatever threads is now;
force=True redoes everything. A batch killed at any point can simply be
started again.

Faults: an image that cannot be read is recorded with its message and the
batch goes on; a task whose worker dies is rerun by Dask (retries). At the
end a summary is printed and OUT_DIR/report.json lists every image's
outcome and final score.

The package's modules, by concern: options (defaults and checks), inputs
(jobs and seeds), images (decoding and encoding), process (the task),
outputs (the files, manifests and report), records (progress and the
result) and driver (Dask).
"""
import os
import time
from pathlib import Path
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Union

# Everything primova.batch has offered is importable from it, wherever it lives now.
from .driver import CONNECT_TIMEOUT, Pending, SchedulerUnreachable, cluster_client, run_pending
from .inputs import (IMAGE_EXTENSIONS, Inputs, Job, check_out_dir, collect_inputs, image_seed, is_picture, printable,
                     scan_inputs)
from .options import (DEFAULTS, FORMATS, OPTION_TABLE, PLACEHOLDER_DEFAULTS, check_data_uri, check_retries, normalise_formats,
                      normalise_options)
from .outputs import (MANIFEST_DIR, MANIFEST_VERSION, TEMP_SUFFIX, complete_manifest, fingerprint, output_paths,
                      sha256 as _sha256, write_placeholder_map, write_report)
from .process import process_image
from .records import BatchResult, Records, progress_printer
from .weights import read_mask

__all__ = ["CONNECT_TIMEOUT", "FORMATS", "IMAGE_EXTENSIONS", "PLACEHOLDER_DEFAULTS", "BatchResult", "Job", "SchedulerUnreachable", "collect_inputs",
           "image_seed", "is_picture", "run", "scan_inputs"]


def run(
    inputs: Iterable[Union[str, os.PathLike]],
    out_dir: Union[str, os.PathLike],
    formats: Sequence[str] = ("svg",),
    client: Any = None,
    *,
    scheduler: Optional[str] = None,
    tasks: Optional[int] = None,
    force: bool = False,
    retries: int = 2,
    report: Union[str, os.PathLike, None] = "report.json",
    progress: Union[bool, Callable[[Dict[str, Any]], Any]] = True,
    placeholder_map: Union[str, os.PathLike, None] = "placeholders.json",
    data_uri: str = "percent",
    **options: Any,
) -> BatchResult:
    """Approximate every input image and write the requested formats.

    inputs: files, folders (searched recursively, through symlinked folders,
    for image files: by extension, or without one by their first bytes) and
    glob patterns. out_dir: where OUT_DIR/<relative path>.<format> is
    written, the input's extension dropped unless two inputs would then share
    a name (see collect_inputs).
    formats: any of "svg" (the shapes over a background rect of the start
    colour, the target's average), "json" (the shape document of
    primova.to_document_json, which Runner.from_document reads), and "png" and "jpg" (the final image as the tool draws
    it; the PNG by the tool's encoder, the JPEG at the tool's quality, 92,
    without alpha).

    client: a distributed.Client to run on; or scheduler="tcp://host:8786"
    (SchedulerUnreachable when it does not answer within CONNECT_TIMEOUT s);
    otherwise a local cluster running `tasks` images at once (default: one
    per CPU) in this process is started and closed again. force: redo images
    that are complete.
    retries: how often Dask reruns a task that raised or whose worker died.
    report: the JSON report's path, relative to out_dir (None: no report).
    progress: True prints a line per finished image to stderr; a callable
    gets each image's record instead; False is silent.

    options (defaults as the command-line tool's, in DEFAULTS): shapes
    (steps per image, 300), seed (base seed, 0), kinds ("triangle,
    rotated_ellipse"), alpha (128, or "auto"), candidates (50), mutations (100),
    workers (searches per step, primova.DEFAULT_WORKERS; changes the
    shapes), threads (library threads per task, 1; never changes the
    shapes), bounds (None), alpha_range (None), palette (None; a number
    takes that many colours of each image), as for primova.Runner.step; resize (primova.DEFAULT_RESIZE, 512): search
    on a copy whose longer side is at most this many pixels, 0 for full
    size. output_size (2 to 65535, None by default) is the longer side of
    every output, SVG included; without it the SVG is shown at the input's
    size and the PNG and JPEG are the working size.
    refine (None by default): the rounds of primova.Runner.refine run after
    the steps (0 = colours only); the SVG's background is then the refined
    start colour.
    weights (None by default): the path of a grey mask picture that weights
    every image alike (the tool's --weights): white counts weights_scale
    (the tool's default unless given, 1 to 64) times as much as black. A mask
    of an image's own size is resized as the image is, one of its working
    size taken as it is, one of any other size stretched to the working
    size. Documents record the path as given. focus="centre" is the built-in
    mask in place of weights. A mask that cannot be read is refused before
    any work; a changed mask file redoes the images.

    placeholder=True makes the SVG the tool's --placeholder: few shapes
    (unless shapes, resize or kinds are given: primova.PLACEHOLDER_SHAPES
    rotated ellipses on a primova.PLACEHOLDER_RESIZE copy), blurred (blur,
    in working pixels; None: the grid's longer side / 32), compact and sized
    by the page at the input's aspect ratio. The formats must include "svg".
    At the end OUT_DIR/<placeholder_map> (None: none) maps each image done or
    skipped, by its relative name, to {"uri": its data URI, "width", "height":
    the input's size}, for a site generator; data_uri "percent" (the
    default) or "base64" encodes the URIs. blur also blurs a plain SVG.

    Returns a BatchResult; result.ok is False when any image failed, and
    result.not_pictures lists the files of the folders that are not images.
    """
    started = time.monotonic()
    formats = normalise_formats(formats)
    check_retries(retries)
    check_data_uri(data_uri)
    options = normalise_options(options)
    mask = read_mask(options)
    if options["placeholder"] and "svg" not in formats:
        raise ValueError("placeholder needs the svg format: the placeholders are the SVG outputs")
    inputs = [inputs] if isinstance(inputs, (str, os.PathLike)) else list(inputs)
    check_out_dir(inputs, out_dir)
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    scanned = scan_inputs(inputs, out_dir)
    jobs = scanned.jobs

    records = Records(options["seed"], progress_printer(progress, len(jobs)))
    # Sort out what is already complete before starting any cluster.
    pending = _pending_images(jobs, out_dir, formats, options, force, records.record)
    if pending:
        with cluster_client(client, scheduler, tasks) as active:
            run_pending(active, pending, out_dir, formats, options, retries, records.record, mask)

    result = records.finish(jobs, time.monotonic() - started)
    result.not_pictures = [printable(str(path)) for path in scanned.not_pictures]
    if options["placeholder"] and placeholder_map is not None:
        result.placeholders = write_placeholder_map(out_dir / placeholder_map, out_dir, result.images, data_uri,
                                                    {job.name: job.stem for job in jobs})
    if report is not None:
        result.report = write_report(out_dir / report, result, options, formats)
    return result


def _pending_images(jobs: Sequence[Job], out_dir: Path, formats: Sequence[str], options: Dict[str, Any],
                    force: bool, record: Callable[..., None]) -> List[Pending]:
    """The images still to do. Those that cannot be read are recorded as
    failed, and those whose outputs are complete as skipped (unless force)."""
    pending: List[Pending] = []
    for job in jobs:
        if job.error is not None:
            record(job, "failed", error=job.error)
            continue
        try:
            data = job.source.read_bytes()
        except OSError as error:
            record(job, "failed", error="cannot read: %s" % (error.strerror or error))
            continue
        seed = image_seed(options["seed"], job.name)
        image_fingerprint = fingerprint(options, seed)
        manifest = None if force else complete_manifest(out_dir, job.stem, _sha256(data), image_fingerprint, formats)
        if manifest is not None:
            record(job, "skipped", score=manifest.get("score"), shapes=manifest.get("shapes"),
                   outputs=output_paths(out_dir, job.stem, formats))
        else:
            pending.append(Pending(job, image_fingerprint, seed))
        del data
    return pending
