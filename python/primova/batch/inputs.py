# SPDX-License-Identifier: MIT
"""The inputs: files, folders and glob patterns turned into named jobs, and
each image's seed."""
import glob
import hashlib
import os
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Union

from .outputs import output_stem

# What a folder contributes; files named explicitly or by a glob are taken
# whatever their extension.
IMAGE_EXTENSIONS = frozenset(
    ".png .jpg .jpeg .jpe .jfif .bmp .gif .tif .tiff .webp .ppm .pgm .pbm .pnm .tga".split()
)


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


def printable(text: str) -> str:
    """A name as it can be shown and written to JSON: bytes that are not
    UTF-8 (held by Python as lone surrogates) become \\xNN escapes."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")


def check_out_dir(inputs: Iterable[Union[str, os.PathLike]], out_dir: Union[str, os.PathLike]) -> None:
    """Refuses an output folder that is an input folder or inside one: its
    own outputs would be inputs of the next run."""
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    out_root = Path(out_dir).resolve()
    for item in inputs:
        folder = Path(os.fspath(item))
        if folder.is_dir():
            root = folder.resolve()
            if out_root == root or root in out_root.parents:
                raise ValueError("output folder %s is %s input folder %s; choose one outside it"
                                 % (printable(os.fspath(out_dir)), "the" if out_root == root else "inside the",
                                    printable(os.fspath(item))))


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


def _expand(item: Union[str, os.PathLike]) -> List[Job]:
    """The jobs of one input, unsorted; a missing one is a job with an error."""
    text = os.fspath(item)
    path = Path(text)
    if path.is_dir():
        return [Job(file, _relative(file, path)) for file in sorted(path.rglob("*"))
                if (file.is_file() and file.suffix.lower() in IMAGE_EXTENSIONS
                    and not any(part.startswith(".") for part in file.relative_to(path).parts))]
    if path.is_file():
        return [Job(path, path.name)]
    if glob.has_magic(text):
        root = _glob_root(text)
        matches = sorted(Path(m) for m in glob.glob(text, recursive=True) if Path(m).is_file())
        if not matches:
            return [Job(path, text, "pattern matched no files")]
        return [Job(file, _relative(file, root)) for file in matches]
    return [Job(path, text, "no such file or folder")]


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
    found = [job for item in inputs for job in _expand(item)]

    jobs: List[Job] = []
    seen_files = set()
    stems: Dict[str, str] = {}
    for job in sorted(found, key=lambda j: j.name):
        if job.error is None and printable(job.name) != job.name:
            # The name gives the seed and the output names, both UTF-8.
            job.name = printable(job.name)
            job.error = "file name is not valid UTF-8"
        if job.error is None:
            resolved = job.source.resolve()
            if out_root is not None and (resolved == out_root or out_root in resolved.parents):
                continue
            if resolved in seen_files:
                continue
            seen_files.add(resolved)
            stem = output_stem(job.name)
            if stem in stems:
                job.error = "output name clashes with %s" % stems[stem]
            else:
                stems[stem] = job.name
        jobs.append(job)
    return jobs
