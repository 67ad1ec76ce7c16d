# SPDX-License-Identifier: MIT
"""Driving Dask: the client to run on, and the pending images fed to it a
few at a time, each stored as soon as it comes back."""
import os
import warnings
from contextlib import contextmanager
from pathlib import Path
from typing import Any, Callable, Dict, Iterator, List, NamedTuple, Optional, Sequence, Tuple

from .inputs import Job
from .outputs import output_paths, sha256, store
from .process import process_image


# How long a --scheduler address may take to answer before the batch gives up.
CONNECT_TIMEOUT = 10


class SchedulerUnreachable(Exception):
    """The scheduler named did not answer; the message says which and how long was waited."""


class Pending(NamedTuple):
    """An image to do: its job, the fingerprint of its outputs and its seed."""

    job: Job
    fingerprint: str
    seed: int


@contextmanager
def _large_object_warnings_off() -> Iterator[None]:
    """Dask warns when a task carries much data, as every task here carries
    its image's bytes on purpose (only this process reads the files). The
    filters are the process's, so they also hold on Dask's own threads
    while the batch runs."""
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", message=r"(Large object|Sending large graph) of size", category=UserWarning)
        yield


def _scheduler_client(address: str):
    import logging

    from distributed import Client

    # Dask logs each failed attempt; the one line that matters is ours.
    comm_log = logging.getLogger("distributed")
    level = comm_log.level
    comm_log.setLevel(logging.CRITICAL)
    try:
        return Client(address, timeout=CONNECT_TIMEOUT)
    except (OSError, TimeoutError) as error:
        reason = (str(error).splitlines() or [type(error).__name__])[0]
        message = "cannot reach the scheduler at %s within %d s" % (address, CONNECT_TIMEOUT)
        if not reason.startswith("Timed out"):
            message += ": " + reason
        raise SchedulerUnreachable(message) from None
    finally:
        comm_log.setLevel(level)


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


@contextmanager
def cluster_client(client: Any, scheduler: Optional[str], tasks: Optional[int]) -> Iterator[Any]:
    """The client given; else one of the scheduler at that address; else one
    of a local cluster. What is started here is closed again."""
    if client is not None:
        yield client
        return
    with _large_object_warnings_off():
        own_cluster = None
        if scheduler is not None:
            own_client = _scheduler_client(scheduler)
        else:
            own_client, own_cluster = _local_client(tasks)
        try:
            yield own_client
        finally:
            own_client.close()
            if own_cluster is not None:
                own_cluster.close()


def run_pending(client, pending: List[Pending], out_dir: Path, formats: Sequence[str], options: Dict[str, Any],
                retries: int, record: Callable[..., None], mask: Optional[bytes] = None) -> None:
    from distributed import as_completed

    # A bounded number of tasks in flight, so the inputs' bytes are read
    # only shortly before a worker can take them.
    threads = sum(client.nthreads().values()) or 1
    window = max(2, 2 * threads)
    queue = list(reversed(pending))
    running: Dict[Any, Tuple[Pending, str]] = {}
    completed = as_completed()

    def submit_next() -> None:
        while queue and len(running) < window:
            image = queue.pop()
            try:
                data = image.job.source.read_bytes()
            except OSError as error:
                record(image.job, "failed", error="cannot read: %s" % (error.strerror or error))
                continue
            future = client.submit(process_image, data, image.seed, options, formats, mask, retries=retries, pure=False,
                                   key="primova-%s-%s" % (Path(image.job.name).name, os.urandom(6).hex()))
            running[future] = (image, sha256(data))  # the bytes actually processed
            completed.add(future)

    with _large_object_warnings_off():
        submit_next()
        for future in completed:
            _finish(future, running.pop(future), out_dir, formats, record)
            submit_next()


def _finish(future, running: Tuple[Pending, str], out_dir: Path, formats: Sequence[str],
            record: Callable[..., None]) -> None:
    """Stores and records one image whose task has ended."""
    image, source_sha = running
    try:
        outcome = future.result()
    except Exception as error:
        outcome = {"error": "task failed: %s: %s" % (type(error).__name__, error)}
    finally:
        future.release()
    job = image.job
    if "error" in outcome:
        record(job, "failed", error=outcome["error"])
    else:
        store(out_dir, job.name, job.stem, source_sha, image.fingerprint, image.seed, formats, outcome)
        record(job, "done", score=outcome["score"], shapes=outcome["shapes"],
               outputs=output_paths(out_dir, job.stem, formats), seconds=round(outcome["seconds"], 3))
