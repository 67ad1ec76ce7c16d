# SPDX-License-Identifier: MIT
"""What a batch tells: one record per image as it finishes, the progress
line printed for it, and the BatchResult that collects them."""
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable, Dict, List, Optional, Sequence, Union

from .inputs import Job, image_seed, printable


@dataclass
class BatchResult:
    """The outcome of a batch: counts, wall-clock seconds and one record per image."""

    done: int = 0
    skipped: int = 0
    failed: int = 0
    seconds: float = 0.0
    images: List[Dict[str, Any]] = field(default_factory=list)
    report: Optional[Path] = None
    placeholders: Optional[Path] = None  # the map of placeholder URIs, when written
    # The files of the folders searched that are no pictures the batch reads, by path.
    not_pictures: List[str] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        """True when no image failed."""
        return self.failed == 0

    def summary(self) -> str:
        others = ", not pictures %d" % len(self.not_pictures) if self.not_pictures else ""
        return "done %d, skipped %d, failed %d%s in %.1f s" % (self.done, self.skipped, self.failed, others,
                                                             self.seconds)


def progress_printer(progress: Union[bool, Callable[[Dict[str, Any]], Any]], total: int):
    """What is called with each record: the caller's callable, a printer of
    one line per image to stderr, or nothing."""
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


class Records:
    """The records of a batch's images, counted as they come in."""

    def __init__(self, base_seed: int, say: Callable[[Dict[str, Any]], Any]):
        self._base_seed = base_seed
        self._say = say
        self._records: Dict[str, Dict[str, Any]] = {}
        self.result = BatchResult()

    def record(self, job: Job, status: str, **fields: Any) -> None:
        entry = {"input": printable(job.name), "source": printable(str(job.source)), "status": status, "score": None, "shapes": None,
                 "seed": image_seed(self._base_seed, printable(job.name)), "outputs": [], "error": None, "seconds": None}
        entry.update(fields)
        self._records[job.name] = entry
        if status == "done":
            self.result.done += 1
        elif status == "skipped":
            self.result.skipped += 1
        else:
            self.result.failed += 1
        self._say(entry)

    def finish(self, jobs: Sequence[Job], seconds: float) -> BatchResult:
        """The result, its records in the jobs' order."""
        self.result.seconds = seconds
        self.result.images = [self._records[job.name] for job in jobs if job.name in self._records]
        return self.result
