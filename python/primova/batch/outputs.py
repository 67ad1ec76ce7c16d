# SPDX-License-Identifier: MIT
"""The files a batch writes, only ever from the calling process and
atomically: each image's outputs, its manifest and the report.

A manifest holds the options that decide the shapes and a checksum of the
input and of every output; an image whose manifest matches the request and
whose outputs are intact is complete.
"""
import glob
import hashlib
import json
import os
import tempfile
from pathlib import Path
from typing import Any, Dict, Optional, Sequence

import primova

from .options import SPEED_OPTIONS

MANIFEST_DIR = ".primova"
MANIFEST_VERSION = 1
# The json output's document version: json outputs written before it (the
# library's bare shape list) are not vouched for.
JSON_DOCUMENT_VERSION = 1
# The png and jpg outputs' drawing and encoding, those of the tool: raster
# outputs written before it (the runner's own picture, a PNG always RGBA)
# are not vouched for.
RASTER_VERSION = 1
RASTER_FORMATS = ("png", "jpg")
TEMP_SUFFIX = ".primova-tmp"
# mkstemp makes files private; outputs get the usual permissions instead.
_UMASK = os.umask(0)
os.umask(_UMASK)


def output_stem(name: str) -> str:
    """An input's outputs' path without the format's extension, when no
    other input's would be the same: its name without its own extension."""
    path = Path(name)
    return path.with_suffix("").as_posix() if path.suffix else path.as_posix()


# The functions below take a job's stem (Job.stem), which collect_inputs
# decides for all inputs at once.
def output_path(out_dir: Path, stem: str, fmt: str) -> Path:
    return out_dir / (stem + "." + fmt)


def output_paths(out_dir: Path, stem: str, formats: Sequence[str]) -> list:
    """The outputs of one image as they are listed in its record."""
    return [output_path(out_dir, stem, fmt).as_posix() for fmt in formats]


def manifest_path(out_dir: Path, stem: str) -> Path:
    return out_dir / MANIFEST_DIR / (stem + ".json")


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def write_atomic(path: Path, data: bytes) -> None:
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


def fingerprint(options: Dict[str, Any], seed: int) -> str:
    """What decides an image's outputs: every option but those of speed."""
    described = {key: value for key, value in options.items() if key not in SPEED_OPTIONS}
    # Left out when unset, so manifests written before they existed still match.
    for key, unset in (("output_size", None), ("placeholder", False), ("blur", None), ("refine", None),
                       ("weights", None), ("weights_sha256", None), ("focus", None)):
        if key in described and described[key] == unset:
            described.pop(key)
    # The scale weighs nothing without a mask or a focus.
    if "weights" not in described and "focus" not in described:
        described.pop("weights_scale", None)
    described.update(seed=seed, library=primova.LIBRARY_VERSION)
    return sha256(json.dumps(described, sort_keys=True).encode("utf-8"))


def complete_manifest(out_dir: Path, stem: str, source_sha: str, fingerprint: str,
                      formats: Sequence[str]) -> Optional[dict]:
    """The manifest of an image whose outputs are all present and intact, else None."""
    try:
        manifest = json.loads(manifest_path(out_dir, stem).read_text("utf-8"))
        if (manifest.get("version") != MANIFEST_VERSION or manifest.get("source_sha256") != source_sha
                or manifest.get("fingerprint") != fingerprint):
            return None
        if "json" in formats and manifest.get("json_document") != JSON_DOCUMENT_VERSION:
            return None
        if any(fmt in formats for fmt in RASTER_FORMATS) and manifest.get("raster") != RASTER_VERSION:
            return None
        for fmt in formats:
            expected = manifest["outputs"][fmt]
            if sha256(output_path(out_dir, stem, fmt).read_bytes()) != expected:
                return None
        return manifest
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return None


def store(out_dir: Path, name: str, stem: str, source_sha: str, fingerprint: str, seed: int,
          formats: Sequence[str], outcome: Dict[str, Any]) -> None:
    """Writes one image's outputs, then the manifest that vouches for them."""
    manifest_file = manifest_path(out_dir, stem)
    # The manifest goes first, so a run killed while writing outputs leaves
    # no manifest that vouches for them; it is written again last.
    try:
        manifest_file.unlink()
    except FileNotFoundError:
        pass
    digests = {}
    for fmt in formats:
        path = output_path(out_dir, stem, fmt)
        _remove_stale_temps(path)
        write_atomic(path, outcome["outputs"][fmt])
        digests[fmt] = sha256(outcome["outputs"][fmt])
    manifest = {"version": MANIFEST_VERSION, "input": name, "source_sha256": source_sha,
                "fingerprint": fingerprint, "seed": seed, "score": outcome["score"], "shapes": outcome["shapes"],
                "width": outcome["width"], "height": outcome["height"], "input_size": outcome["input_size"],
                "outputs": digests}
    if "json" in formats:
        manifest["json_document"] = JSON_DOCUMENT_VERSION
    if any(fmt in formats for fmt in RASTER_FORMATS):
        manifest["raster"] = RASTER_VERSION
    _remove_stale_temps(manifest_file)
    write_atomic(manifest_file, (json.dumps(manifest, indent=2) + "\n").encode("utf-8"))


def write_report(path: Path, result, options: Dict[str, Any], formats: Sequence[str]) -> Path:
    """The report of a batch: its counts, options and every image's record."""
    document = {"summary": {"done": result.done, "skipped": result.skipped, "failed": result.failed,
                            "not_pictures": len(result.not_pictures), "seconds": round(result.seconds, 3)},
                "options": dict(options, formats=list(formats)), "images": result.images,
                "not_pictures": result.not_pictures}
    write_atomic(path, (json.dumps(document, indent=2) + "\n").encode("utf-8"))
    return path


def write_placeholder_map(path: Path, out_dir: Path, images: Sequence[Dict[str, Any]], encoding: str,
                          stems: Dict[str, str]) -> Path:
    """One JSON object for a site generator: each image done or skipped, by
    its relative name, to its placeholder's data URI and the picture's own
    width and height (for <img width height>). Made from the SVG outputs and
    manifests on disk, which skipped images have too; stems maps each name to
    its outputs' stem."""
    placeholders = {}
    for entry in images:
        if entry["status"] not in ("done", "skipped"):
            continue
        name = entry["input"]
        svg = output_path(out_dir, stems[name], "svg").read_text("utf-8").rstrip("\n")
        width, height = json.loads(manifest_path(out_dir, stems[name]).read_text("utf-8"))["input_size"]
        placeholders[name] = {"uri": primova.svg_data_uri(svg, encoding), "width": width, "height": height}
    write_atomic(path, (json.dumps(placeholders, indent=2, ensure_ascii=False) + "\n").encode("utf-8"))
    return path
