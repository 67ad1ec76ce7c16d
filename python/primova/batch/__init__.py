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
"""
import glob
import hashlib
import io
import json
import os
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

import primova

__all__ = ["FORMATS", "IMAGE_EXTENSIONS", "BatchResult", "Job", "collect_inputs", "image_seed", "run"]

FORMATS = ("svg", "json", "png")
# What a folder contributes; files named explicitly or by a glob are taken
# whatever their extension.
IMAGE_EXTENSIONS = frozenset(
    ".png .jpg .jpeg .jpe .jfif .bmp .gif .tif .tiff .webp .ppm .pgm .pbm .pnm .tga".split()
)
MANIFEST_DIR = ".primova"
MANIFEST_VERSION = 1
TEMP_SUFFIX = ".primova-tmp"
# mkstemp makes files private; outputs get the usual permissions instead.
_UMASK = os.umask(0)
os.umask(_UMASK)

_STEP_OPTIONS = ("kinds", "alpha", "candidates", "mutations", "workers", "threads", "bounds")
# Options that only change the speed: left out of the manifest, so a rerun
# with other values skips the images that are complete.
_SPEED_OPTIONS = ("threads",)
# The command-line tool's defaults, but for the threads: the cluster already
# runs one image per core, so each task runs its searches on one thread.
DEFAULTS: Dict[str, Any] = {
    "shapes": 300,
    "seed": 0,
    "kinds": "triangle,rotated_ellipse",
    "alpha": 128,
    "candidates": 50,
    "mutations": 100,
    "workers": primova.DEFAULT_WORKERS,
    "threads": 1,
    "bounds": None,
    "resize": 256,
}


def image_seed(base_seed: int, relative_path: str) -> int:
    """The seed of one image: the first 4 bytes (little-endian) of
    SHA-256 of "<base_seed>:<relative path with / separators>".

    Stable across machines, processes and Python versions (never hash()).
    """
    text = "%d:%s" % (base_seed, relative_path.replace(os.sep, "/"))
    return int.from_bytes(hashlib.sha256(text.encode("utf-8")).digest()[:4], "little")


@dataclass
class Job:
    """One input image: where it is and what it is called in the output."""

    source: Path  # the file to read
    name: str  # relative path with "/" separators: output name and seed
    error: Optional[str] = None  # set when the input itself is unusable


def _relative(path: Path, root: Path) -> str:
    return path.relative_to(root).as_posix()


def _glob_root(pattern: str) -> Path:
    """The part of a glob pattern before its first wildcard."""
    parts = Path(pattern).parts
    fixed = []
    for part in parts:
        if glob.has_magic(part):
            break
        fixed.append(part)
    return Path(*fixed) if fixed else Path(".")


def collect_inputs(inputs: Iterable[Union[str, os.PathLike]], out_dir: Union[str, os.PathLike, None] = None) -> List[Job]:
    """Expand files, folders (recursively, image extensions only) and glob
    patterns into jobs, sorted by name. Names are relative to the folder or
    the fixed part of the pattern; a named file is known by its file name.
    A missing file, an empty pattern or two inputs with the same output name
    become jobs that carry an error. Files under out_dir are left out.
    """
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    out_root = Path(out_dir).resolve() if out_dir is not None else None
    found: List[Job] = []
    for item in inputs:
        text = os.fspath(item)
        path = Path(text)
        if path.is_dir():
            for file in sorted(path.rglob("*")):
                if (file.is_file() and file.suffix.lower() in IMAGE_EXTENSIONS
                        and not any(part.startswith(".") for part in file.relative_to(path).parts)):
                    found.append(Job(file, _relative(file, path)))
        elif path.is_file():
            found.append(Job(path, path.name))
        elif glob.has_magic(text):
            root = _glob_root(text)
            matches = sorted(Path(m) for m in glob.glob(text, recursive=True) if Path(m).is_file())
            if not matches:
                found.append(Job(path, text, "pattern matched no files"))
            for file in matches:
                found.append(Job(file, _relative(file, root)))
        else:
            found.append(Job(path, text, "no such file or folder"))

    jobs: List[Job] = []
    seen_files = set()
    stems: Dict[str, str] = {}
    for job in sorted(found, key=lambda j: j.name):
        if job.error is None:
            resolved = job.source.resolve()
            if out_root is not None and (resolved == out_root or out_root in resolved.parents):
                continue
            if resolved in seen_files:
                continue
            seen_files.add(resolved)
            stem = _output_stem(job.name)
            if stem in stems:
                job.error = "output name clashes with %s" % stems[stem]
            else:
                stems[stem] = job.name
        jobs.append(job)
    return jobs


def _output_stem(name: str) -> str:
    path = Path(name)
    return path.with_suffix("").as_posix() if path.suffix else path.as_posix()


def _output_path(out_dir: Path, name: str, fmt: str) -> Path:
    return out_dir / (_output_stem(name) + "." + fmt)


def _manifest_path(out_dir: Path, name: str) -> Path:
    return out_dir / MANIFEST_DIR / (_output_stem(name) + ".json")


def _sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


# ---------------------------------------------------------------------------
# The task: bytes in, bytes out. Runs on a worker.

class _UnreadableImage(Exception):
    pass


def _working_size(width: int, height: int, longer_side: int) -> Tuple[int, int]:
    """The size whose longer side is longer_side; the shorter one rounded, at least 1."""
    if width >= height:
        return longer_side, max(1, int(height * longer_side / width + 0.5))
    return max(1, int(width * longer_side / height + 0.5)), longer_side


def _decode(data: bytes, resize: int):
    import numpy as np
    from PIL import Image, ImageOps, UnidentifiedImageError

    try:
        with Image.open(io.BytesIO(data)) as opened:
            opened.load()
            image = ImageOps.exif_transpose(opened)
            has_alpha = image.mode in ("RGBA", "LA", "PA", "RGBa", "La") or "transparency" in image.info
            image = image.convert("RGBA" if has_alpha else "RGB")
    except UnidentifiedImageError:
        raise _UnreadableImage("not an image file that PIL can read") from None
    except Exception as error:  # PIL raises many kinds for broken files
        raise _UnreadableImage("%s: %s" % (type(error).__name__, error)) from None
    original = image.size
    if resize and max(image.size) > resize:
        image = image.resize(_working_size(image.width, image.height, resize), Image.LANCZOS)
    return np.asarray(image), original


def _svg(runner, background, original: Tuple[int, int]) -> str:
    document = primova.to_svg(runner, background=background)
    if original != (runner.width, runner.height):
        # Shown at the input's size; the viewBox stays the working size.
        document = document.replace(
            'width="%d" height="%d" viewBox' % (runner.width, runner.height),
            'width="%d" height="%d" preserveAspectRatio="none" viewBox' % original, 1)
    return document


def _encode_png(current) -> bytes:
    from PIL import Image

    buffer = io.BytesIO()
    Image.fromarray(current, "RGBA").save(buffer, format="PNG")
    return buffer.getvalue()


def process_image(data: bytes, seed: int, options: Dict[str, Any], formats: Sequence[str]) -> Dict[str, Any]:
    """Approximate one encoded image; return its outputs as bytes.

    An image that cannot be decoded, or is too small, gives {"error": ...}:
    retrying would not help. Anything else that goes wrong raises, so that
    Dask retries the task.
    """
    started = time.perf_counter()
    try:
        target, original = _decode(data, options["resize"])
        runner = primova.Runner(target, seed=seed)
    except _UnreadableImage as error:
        return {"error": str(error)}
    except (TypeError, ValueError) as error:  # e.g. smaller than 2 x 2
        return {"error": str(error).replace("target", "image", 1)}
    runner.run(options["shapes"], **{key: options[key] for key in _STEP_OPTIONS})
    outputs: Dict[str, bytes] = {}
    for fmt in formats:
        if fmt == "svg":
            outputs[fmt] = _svg(runner, primova.average_color(target), original).encode("utf-8")
        elif fmt == "json":
            outputs[fmt] = primova.to_json(runner).encode("utf-8")
        elif fmt == "png":
            outputs[fmt] = _encode_png(runner.current)
    return {
        "outputs": outputs,
        "score": runner.score,
        "shapes": len(runner.results),
        "width": runner.width,
        "height": runner.height,
        "seconds": time.perf_counter() - started,
    }


# ---------------------------------------------------------------------------
# Files: written only by the calling process, atomically.

def _write_atomic(path: Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temp = tempfile.mkstemp(prefix="." + path.name + ".", suffix=TEMP_SUFFIX, dir=path.parent)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(temp, 0o666 & ~_UMASK)
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


def _remove_stale_temps(path: Path) -> None:
    """Temporary files left by a killed run for this output."""
    for stale in glob.glob(glob.escape(str(path.parent / ("." + path.name + "."))) + "*" + TEMP_SUFFIX):
        try:
            os.unlink(stale)
        except OSError:
            pass


def _fingerprint(options: Dict[str, Any], seed: int) -> str:
    """What decides an image's outputs: every option but those of speed."""
    described = {key: value for key, value in options.items() if key not in _SPEED_OPTIONS}
    described.update(seed=seed, library=primova.LIBRARY_VERSION)
    return _sha256(json.dumps(described, sort_keys=True).encode("utf-8"))


def _complete(out_dir: Path, job: Job, source_sha: str, fingerprint: str, formats: Sequence[str]) -> Optional[dict]:
    """The manifest of an image whose outputs are all present and intact, else None."""
    try:
        manifest = json.loads(_manifest_path(out_dir, job.name).read_text("utf-8"))
        if (manifest.get("version") != MANIFEST_VERSION or manifest.get("source_sha256") != source_sha
                or manifest.get("fingerprint") != fingerprint):
            return None
        for fmt in formats:
            expected = manifest["outputs"][fmt]
            if _sha256(_output_path(out_dir, job.name, fmt).read_bytes()) != expected:
                return None
        return manifest
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return None


# ---------------------------------------------------------------------------
# The batch

@dataclass
class BatchResult:
    """The outcome of a batch: counts, wall-clock seconds and one record per image."""

    done: int = 0
    skipped: int = 0
    failed: int = 0
    seconds: float = 0.0
    images: List[Dict[str, Any]] = field(default_factory=list)
    report: Optional[Path] = None

    @property
    def ok(self) -> bool:
        """True when no image failed."""
        return self.failed == 0

    def summary(self) -> str:
        return "done %d, skipped %d, failed %d in %.1f s" % (self.done, self.skipped, self.failed, self.seconds)


def _normalise_options(options: Dict[str, Any]) -> Dict[str, Any]:
    unknown = set(options) - set(DEFAULTS)
    if unknown:
        raise TypeError("unknown option(s): %s" % ", ".join(sorted(unknown)))
    merged = dict(DEFAULTS, **options)
    kinds = merged["kinds"]
    if isinstance(kinds, str):
        kinds = [name.strip() for name in kinds.split(",")]
    try:
        kinds = list(kinds)
    except TypeError:
        raise TypeError("kinds must be a kind name, a list of kind names or \"all\"") from None
    merged["kinds"] = "all" if "all" in kinds else kinds
    if merged["bounds"] is not None:
        merged["bounds"] = [float(value) for value in merged["bounds"]]
    for name, low in (("shapes", 0), ("resize", 0)):
        value = merged[name]
        if value is None and name == "resize":
            merged[name] = value = 0
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError("%s must be an integer, got %s" % (name, type(value).__name__))
        if not low <= value <= 2**31 - 1:
            raise ValueError("%s must be between %d and %d, got %d" % (name, low, 2**31 - 1, value))
    if merged["resize"] == 1:
        raise ValueError("resize must be 0 (full size) or at least 2")
    # The module checks every step option and the seed, here, before
    # anything is submitted.
    import numpy as np
    probe = primova.Runner(np.zeros((2, 2, 3), np.uint8), seed=merged["seed"])
    probe.run(0, **{key: merged[key] for key in _STEP_OPTIONS})
    if isinstance(merged["kinds"], list):
        merged["kinds"] = sorted(set(merged["kinds"]), key=primova.KINDS.index)
    return merged


def _local_client(tasks: Optional[int]):
    """A cluster in this process: one Dask worker with a thread per task.

    A step runs without the GIL, so threads use every core; and unlike
    worker processes, threads need no importable __main__, so scripts
    without a main guard and interactive sessions work as they are.
    """
    import logging

    from distributed import Client, LocalCluster

    count = tasks or os.cpu_count() or 1
    cluster = LocalCluster(n_workers=1, threads_per_worker=count, processes=False, dashboard_address="127.0.0.1:0",
                           silence_logs=logging.ERROR)
    return Client(cluster), cluster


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
    **options: Any,
) -> BatchResult:
    """Approximate every input image and write the requested formats.

    inputs: files, folders (searched recursively for image files) and glob
    patterns. out_dir: where OUT_DIR/<relative path>.<format> is written.
    formats: any of "svg" (the shapes over a background rect of the start
    colour, the target's average), "json" (the library's shape document) and
    "png" (the final current image).

    client: a distributed.Client to run on; or scheduler="tcp://host:8786";
    otherwise a local cluster running `tasks` images at once (default: one
    per CPU) in this process is started and closed again. force: redo images
    that are complete.
    retries: how often Dask reruns a task that raised or whose worker died.
    report: the JSON report's path, relative to out_dir (None: no report).
    progress: True prints a line per finished image to stderr; a callable
    gets each image's record instead; False is silent.

    options (defaults as the command-line tool's, in DEFAULTS): shapes
    (steps per image, 300), seed (base seed, 0), kinds ("triangle,
    rotated_ellipse"), alpha (128), candidates (50), mutations (100),
    workers (searches per step, primova.DEFAULT_WORKERS; changes the
    shapes), threads (library threads per task, 1; never changes the
    shapes), bounds (None), as for primova.Runner.step; resize (256): search
    on a copy whose longer side is at most this many pixels, 0 for full
    size. The SVG is then shown at the input's size; the PNG is the working
    size.

    Returns a BatchResult; result.ok is False when any image failed.
    """
    started = time.monotonic()
    formats = tuple(dict.fromkeys(formats if not isinstance(formats, str) else formats.split(",")))
    for fmt in formats:
        if fmt not in FORMATS:
            raise ValueError("unknown format %r; expected some of %s" % (fmt, ", ".join(FORMATS)))
    if not formats:
        raise ValueError("formats must name at least one format")
    if isinstance(retries, bool) or not isinstance(retries, int) or retries < 0:
        raise ValueError("retries must be a non-negative integer")
    options = _normalise_options(options)
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    jobs = collect_inputs(inputs, out_dir)

    result = BatchResult()
    records: Dict[str, Dict[str, Any]] = {}
    say = _progress_printer(progress, len(jobs))

    def record(job: Job, status: str, **fields: Any) -> None:
        entry = {"input": job.name, "source": str(job.source), "status": status, "score": None, "shapes": None,
                 "seed": image_seed(options["seed"], job.name), "outputs": [], "error": None, "seconds": None}
        entry.update(fields)
        records[job.name] = entry
        if status == "done":
            result.done += 1
        elif status == "skipped":
            result.skipped += 1
        else:
            result.failed += 1
        say(entry)

    # Sort out what is already complete before starting any cluster.
    pending: List[Tuple[Job, str, str, int]] = []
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
        source_sha = _sha256(data)
        fingerprint = _fingerprint(options, seed)
        manifest = None if force else _complete(out_dir, job, source_sha, fingerprint, formats)
        if manifest is not None:
            record(job, "skipped", score=manifest.get("score"), shapes=manifest.get("shapes"),
                   outputs=[_output_path(out_dir, job.name, fmt).as_posix() for fmt in formats])
        else:
            pending.append((job, source_sha, fingerprint, seed))
        del data

    if pending:
        own_cluster = None
        if client is None:
            if scheduler is not None:
                from distributed import Client
                client = Client(scheduler)
                own_client = client
            else:
                client, own_cluster = _local_client(tasks)
                own_client = client
        else:
            own_client = None
        try:
            _run_pending(client, pending, out_dir, formats, options, retries, record)
        finally:
            if own_client is not None:
                own_client.close()
            if own_cluster is not None:
                own_cluster.close()

    result.seconds = time.monotonic() - started
    result.images = [records[job.name] for job in jobs if job.name in records]
    if report is not None:
        report_path = out_dir / report
        document = {"summary": {"done": result.done, "skipped": result.skipped, "failed": result.failed,
                                "seconds": round(result.seconds, 3)},
                    "options": dict(options, formats=list(formats)), "images": result.images}
        _write_atomic(report_path, (json.dumps(document, indent=2) + "\n").encode("utf-8"))
        result.report = report_path
    return result


def _run_pending(client, pending, out_dir: Path, formats, options, retries: int, record) -> None:
    from distributed import as_completed

    # A bounded number of tasks in flight, so the inputs' bytes are read
    # only shortly before a worker can take them.
    threads = sum(client.nthreads().values()) or 1
    window = max(2, 2 * threads)
    queue = list(reversed(pending))
    running: Dict[Any, Tuple[Job, str, str, int]] = {}
    completed = as_completed()

    def submit_next() -> None:
        while queue and len(running) < window:
            job, source_sha, fingerprint, seed = queue.pop()
            try:
                data = job.source.read_bytes()
            except OSError as error:
                record(job, "failed", error="cannot read: %s" % (error.strerror or error))
                continue
            source_sha = _sha256(data)  # the bytes actually processed
            future = client.submit(process_image, data, seed, options, formats, retries=retries, pure=False,
                                   key="primova-%s-%s" % (Path(job.name).name, os.urandom(6).hex()))
            running[future] = (job, source_sha, fingerprint, seed)
            completed.add(future)

    submit_next()
    for future in completed:
        job, source_sha, fingerprint, seed = running.pop(future)
        try:
            outcome = future.result()
        except Exception as error:
            outcome = {"error": "task failed: %s: %s" % (type(error).__name__, error)}
        finally:
            future.release()
        if "error" in outcome:
            record(job, "failed", error=outcome["error"])
        else:
            _store(out_dir, job, source_sha, fingerprint, seed, formats, outcome)
            record(job, "done", score=outcome["score"], shapes=outcome["shapes"],
                   outputs=[_output_path(out_dir, job.name, fmt).as_posix() for fmt in formats],
                   seconds=round(outcome["seconds"], 3))
        submit_next()


def _store(out_dir: Path, job: Job, source_sha: str, fingerprint: str, seed: int, formats, outcome) -> None:
    manifest_path = _manifest_path(out_dir, job.name)
    # The manifest goes first, so a run killed while writing outputs leaves
    # no manifest that vouches for them; it is written again last.
    try:
        manifest_path.unlink()
    except FileNotFoundError:
        pass
    digests = {}
    for fmt in formats:
        path = _output_path(out_dir, job.name, fmt)
        _remove_stale_temps(path)
        _write_atomic(path, outcome["outputs"][fmt])
        digests[fmt] = _sha256(outcome["outputs"][fmt])
    manifest = {"version": MANIFEST_VERSION, "input": job.name, "source_sha256": source_sha,
                "fingerprint": fingerprint, "seed": seed, "score": outcome["score"], "shapes": outcome["shapes"],
                "width": outcome["width"], "height": outcome["height"], "outputs": digests}
    _remove_stale_temps(manifest_path)
    _write_atomic(manifest_path, (json.dumps(manifest, indent=2) + "\n").encode("utf-8"))


def _progress_printer(progress, total: int):
    if callable(progress):
        return progress
    if not progress:
        return lambda entry: None
    count = [0]

    def say(entry: Dict[str, Any]) -> None:
        count[0] += 1
        line = "[%d/%d] %-7s %s" % (count[0], total, entry["status"], entry["input"])
        if entry["status"] == "failed":
            line += ": " + entry["error"]
        elif entry["score"] is not None:
            line += "  score %.6f" % entry["score"]
            if entry["seconds"] is not None:
                line += "  %.2f s" % entry["seconds"]
        print(line, file=sys.stderr, flush=True)

    return say
