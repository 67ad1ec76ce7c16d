# SPDX-License-Identifier: MIT
"""The inputs: files, folders and glob patterns turned into named jobs, and
each image's seed."""
import glob
import hashlib
import os
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Tuple, Union

from .outputs import output_stem

# What a folder contributes by name; a file without an extension is taken by
# its first bytes, and files named explicitly or by a glob are taken whatever
# their extension.
IMAGE_EXTENSIONS = frozenset(
    ".png .jpg .jpeg .jpe .jfif .bmp .gif .tif .tiff .webp .ppm .pgm .pbm .pnm .tga".split()
)
# The bytes is_picture needs.
SIGNATURE_BYTES = 12


def is_picture(head: bytes) -> bool:
    """Whether a file starting with these bytes is one the decoders read: the
    signatures the picture pipeline tells PNG, JPEG, WebP, GIF, TIFF and BMP
    by (image/src/decode.cpp)."""
    return (head.startswith(b"\x89PNG\r\n\x1a\n") or head.startswith(b"\xff\xd8\xff")
            or (head[:4] == b"RIFF" and head[8:12] == b"WEBP") or head[:6] in (b"GIF87a", b"GIF89a")
            or head[:4] in (b"II*\0", b"II+\0", b"MM\0*", b"MM\0+") or head[:2] == b"BM")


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
    name: str  # relative path with "/" separators: seed and, through stem, output names
    error: Optional[str] = None  # set when the input itself is unusable
    # The outputs' path in OUT_DIR without the format's extension: the name
    # without its own, unless that would clash (see collect_inputs).
    stem: str = ""

    def __post_init__(self) -> None:
        self.stem = self.stem or output_stem(self.name)


@dataclass
class Inputs:
    """What the inputs hold: the jobs, and the files of the folders searched
    that are no pictures the batch reads."""

    jobs: List[Job]
    not_pictures: List[Path]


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


def _inside(path: Path, root: Path) -> bool:
    return path == root or root in path.parents


def _folder_files(root: Path, out_root: Optional[Path]) -> List[Path]:
    """The files under root that are not hidden, by the routes they are found
    on. Symlinked folders are followed after the folder's own tree, so a file
    is known by a route through no link where it has one, and each real
    folder is searched once, which also ends the loop of a link to a folder
    above it. The output folder, reached through a link, is not searched."""
    files: List[Path] = []
    links: List[Path] = []
    searched = set()

    def search(start: Path) -> None:
        stack = [start]
        while stack:
            folder = stack.pop()
            try:
                info = folder.stat()
                if (info.st_dev, info.st_ino) in searched:
                    continue
                searched.add((info.st_dev, info.st_ino))
                if out_root is not None and _inside(folder.resolve(), out_root):
                    continue
                entries = sorted(os.scandir(folder), key=lambda entry: entry.name)
            except OSError:
                continue  # as a recursive glob does: an unreadable folder holds nothing
            below = []
            for entry in entries:
                if entry.name.startswith("."):
                    continue
                path = folder / entry.name
                try:
                    if entry.is_dir():
                        (links if entry.is_symlink() else below).append(path)
                    elif entry.is_file():
                        files.append(path)
                except OSError:
                    continue
            stack.extend(reversed(below))

    search(root)
    while links:
        search(links.pop(0))
    return files


def _is_folder_image(path: Path) -> Tuple[bool, Optional[str]]:
    """Whether a file of a folder is one to do, and why it cannot be read."""
    if path.suffix.lower() in IMAGE_EXTENSIONS:
        return True, None
    if path.suffix:
        return False, None
    try:
        with open(path, "rb") as file:
            head = file.read(SIGNATURE_BYTES)
    except OSError as error:
        return True, "cannot read: %s" % (error.strerror or error)
    return is_picture(head), None


def _expand(item: Union[str, os.PathLike], out_root: Optional[Path]) -> Tuple[List[Job], List[Path]]:
    """The jobs of one input, unsorted, and the files of a folder that are not
    pictures; a missing input is a job with an error."""
    text = os.fspath(item)
    path = Path(text)
    if path.is_dir():
        jobs, others = [], []
        for file in _folder_files(path, out_root):
            image, error = _is_folder_image(file)
            if image:
                jobs.append(Job(file, _relative(file, path), error))
            else:
                others.append(file)
        return jobs, others
    if path.is_file():
        return [Job(path, path.name)], []
    if glob.has_magic(text):
        root = _glob_root(text)
        matches = sorted(Path(m) for m in glob.glob(text, recursive=True) if Path(m).is_file())
        if not matches:
            return [Job(path, text, "pattern matched no files")], []
        return [Job(file, _relative(file, root)) for file in matches], []
    return [Job(path, text, "no such file or folder")], []


def _output_stems(jobs: List[Job]) -> None:
    """Gives jobs whose outputs would share a path their own extension in
    the outputs' names (pal.gif.svg and pal.bmp.svg, not two pal.svg), and
    again until no two share one; the others keep the name without it. The
    names are unique, so the full names cannot clash."""
    while True:
        owners: Dict[str, List[Job]] = {}
        for job in jobs:
            owners.setdefault(job.stem, []).append(job)
        clashing = [job for group in owners.values() if len(group) > 1 for job in group if job.stem != job.name]
        if not clashing:
            return
        for job in clashing:
            job.stem = job.name


def scan_inputs(inputs: Iterable[Union[str, os.PathLike]], out_dir: Union[str, os.PathLike, None] = None) -> Inputs:
    """collect_inputs' jobs, and the files that the folders hold besides
    pictures: those with an extension that is not an image's, and those
    without one whose first bytes are no picture's (is_picture). Hidden
    files and folders are neither."""
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    out_root = Path(out_dir).resolve() if out_dir is not None else None
    found: List[Job] = []
    not_pictures: Dict[Path, Path] = {}
    for item in inputs:
        jobs, others = _expand(item, out_root)
        found += jobs
        for other in others:
            not_pictures.setdefault(other.resolve(), other)

    jobs: List[Job] = []
    seen_files = set()
    names: Dict[str, Job] = {}
    for job in sorted(found, key=lambda j: j.name):
        if job.error is None and printable(job.name) != job.name:
            # The name gives the seed and the output names, both UTF-8.
            job.name = printable(job.name)
            job.error = "file name is not valid UTF-8"
        if job.error is None:
            resolved = job.source.resolve()
            if out_root is not None and _inside(resolved, out_root):
                continue
            if resolved in seen_files:
                continue
            seen_files.add(resolved)
            if job.name in names:
                job.error = "output name clashes with %s" % job.name
            else:
                names[job.name] = job
        jobs.append(job)
    _output_stems(list(names.values()))
    return Inputs(jobs, sorted(not_pictures.values()))


def collect_inputs(inputs: Iterable[Union[str, os.PathLike]], out_dir: Union[str, os.PathLike, None] = None) -> List[Job]:
    """Expand files, folders (recursively, through symlinked folders: image
    extensions, and files without an extension that start as a picture does)
    and glob patterns into jobs, sorted by name. Names are relative to the
    folder or the fixed part of the pattern; a named file is known by its
    file name. Each job's outputs are its name without the extension, or with
    it where two would share a path. A missing file, an empty pattern or two
    inputs of the same name become jobs that carry an error. Files under
    out_dir are left out.
    """
    return scan_inputs(inputs, out_dir).jobs
