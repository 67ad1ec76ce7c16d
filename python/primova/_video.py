# SPDX-License-Identifier: MIT
"""primova.approximate_video: a clip, frame by frame, as the tool's clip input."""
import json
import math
import os
from typing import Any, Dict, Iterable, Iterator, NamedTuple, Optional, Sequence, Tuple

from . import _primova
from ._document import FORMAT, VERSION, _kind_names, document_text
from ._primova import DEFAULT_MAX_PIXELS, DEFAULT_RESIZE, DEFAULT_WORKERS, Shape

# The option table's, as Runner's signature shows it.
_WEIGHTS_SCALE = next(int(entry["default"]) for entry in _primova._option_table() if entry["name"] == "weights_scale")


class VideoFrame:
    """One frame of a clip in shapes.

    index: the frame's number from 0; time: when it is shown, in seconds from
    the clip's start (or from start=); rate: the frames per second as (num,
    den). results: the kept shapes (Shape), on the width x height grid the
    frame was searched on; input_size: the clip's own size. start_color: the
    opaque (r, g, b, a) colour the shapes are drawn over. score: the
    difference from the frame (0 = exact). added: the shapes searched for
    this frame (the others came from the frame before); carried: whether it
    started from the frame before's shapes. options: the search's options
    as a shape document records them; seed_counter the model's.

        primova.to_svg(frame.results, frame.width, frame.height, background=frame.start_color)
    """

    __slots__ = ("index", "time", "rate", "width", "height", "input_size", "results", "start_color", "score",
                 "added", "carried", "seed_counter", "options")

    def __init__(self, values: Tuple[Any, ...], options: Dict[str, Any]):
        for name, value in zip(self.__slots__, values):
            setattr(self, name, value)
        self.options = dict(options, refine=1) if self.carried else dict(options)

    def __repr__(self) -> str:
        return ("VideoFrame(index=%d, time=%.3f, shapes=%d, added=%d, score=%.6f, %dx%d)"
                % (self.index, self.time, len(self.results), self.added, self.score, self.width, self.height))


class MaskPicture(NamedTuple):
    """An encoded mask picture in memory, for approximate_video's weights:
    name is what the documents record; stretch resizes a mask of neither
    the clip's nor the working size to the working size instead of refusing
    it (primova.batch gives one mask to clips of every size)."""

    data: bytes
    name: str
    stretch: bool = False


def _seconds(value: Optional[float], name: str, zero: bool) -> float:
    """A number of seconds (or frames per second), None for 0: the clip's own."""
    if value is None:
        return 0.0
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError("%s must be a number or None, got %s" % (name, type(value).__name__))
    if not math.isfinite(value) or value < 0 or (value == 0 and not zero) or value > 1e6:
        raise ValueError("%s must be a finite number %s 1000000, got %r"
                         % (name, "from 0 to" if zero else "above 0, at most", value))
    return float(value)


def approximate_video(
    path: Any,
    shapes: int = 200,
    *,
    seed: int = 0,
    resize: int = DEFAULT_RESIZE,
    fps: Optional[float] = None,
    start: float = 0.0,
    duration: Optional[float] = None,
    independent: bool = False,
    background: Optional[Sequence[int]] = None,
    kinds: Any = "all",
    alpha: int = 128,
    candidates: int = 50,
    mutations: int = 100,
    workers: int = DEFAULT_WORKERS,
    threads: int = 0,
    max_pixels: int = DEFAULT_MAX_PIXELS,
    weights: Any = None,
    weights_scale: int = _WEIGHTS_SCALE,
    focus: Optional[str] = None,
) -> Iterator[VideoFrame]:
    """Approximate every frame of a clip with `shapes` shapes; yields a
    VideoFrame for each, as it is done.

    path: a clip (.mp4, .webm, .mkv, .mov, .m4v, .avi, .ogv) that FFmpeg
    reads. Each frame is searched on a copy whose longer side is at most
    resize (0 = full size), as the tool's -r. Frame 0 is searched as a
    photo is; each later one starts from the shapes of the one before, their
    colours refit and geometry re-climbed against it, the shapes that no
    longer pay dropped and new ones searched, so that still parts keep their
    shapes and the frames do not flicker. independent=True searches every
    frame on its own (from the same seed).

    fps: the frames per second (None: the clip's own; another rate repeats
    or skips frames); start: the seconds into the clip of the first frame;
    duration: how many seconds (None: to the end). background: the opaque
    (r, g, b) colour of frame 0 (and of every independent frame) instead of
    its average. kinds, alpha, candidates, mutations, workers and threads as
    for Runner.step; the same clip and options give the same shapes as the
    tool's `primova CLIP` (with the same -k) whatever threads.

    weights, weights_scale and focus weight every frame alike, as for
    Runner: weights an (H, W) array of greys at the frames' working size, or
    the path of a mask picture, read as the tool's --weights reads it (of the
    clip's size, resized as the frames are, or of the working size) and
    recorded by its path as given; focus='centre' the built-in mask.

    Ctrl-C ends the frame in progress with KeyboardInterrupt; the frames
    yielded before stay. Raises FileNotFoundError for a missing file,
    ValueError for one FFmpeg cannot read, RuntimeError when this build has
    no video support (FFmpeg's libraries).
    """
    if not _primova.VIDEO_SUPPORTED:
        raise RuntimeError("this primova was built without video support (FFmpeg's libraries)")
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError("path must be a str or os.PathLike, got %s" % type(path).__name__)
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(2, "No such file or directory", path)
    if not isinstance(independent, bool):
        raise TypeError("independent must be a bool, got %s" % type(independent).__name__)
    if background is not None:
        channels = list(background)
        if len(channels) != 3 or any(isinstance(c, bool) or not isinstance(c, int) or not 0 <= c <= 255
                                     for c in channels):
            raise ValueError("background must be (r, g, b), each 0 to 255, got %r" % (background,))
    if isinstance(weights, (str, os.PathLike)):
        with open(weights, "rb") as file:
            weights = MaskPicture(file.read(), os.fspath(weights))
    mask = (weights.data, weights.name, weights.stretch) if isinstance(weights, MaskPicture) else None
    frames = _primova._VideoFrames(path, shapes, resize, seed, _seconds(fps, "fps", False), _seconds(start, "start", True),
                                   _seconds(duration, "duration", False), independent, background, kinds, alpha,
                                   candidates, mutations, workers, threads, max_pixels,
                                   None if mask else weights, weights_scale, focus, mask)
    options = json.loads(frames._options)
    for values in frames:
        yield VideoFrame(values, options)


CLIP_FORMAT = "primova-clip"
CLIP_VERSION = 1


def _frame_document(frame: VideoFrame) -> str:
    working = {"width": frame.width, "height": frame.height}
    shown = {"width": frame.input_size[0], "height": frame.input_size[1]}
    document = {"format": FORMAT, "version": VERSION, "input": shown, "working": working,
                "scale": shown["width"] / working["width"], "start": {"color": list(frame.start_color)},
                "kindNames": _kind_names(), "options": frame.options, "seedCounter": frame.seed_counter,
                "score": frame.score}
    return document_text(document, _primova.to_json(frame.results), ",\n")


def to_clip_document_json(frames: Iterable[VideoFrame]) -> str:
    """The clip document of the frames (docs/document.md), as the tool's
    .json output of a clip writes it: the rate and each frame's shape
    document, which `primova render` draws again as a video."""
    frames = list(frames)
    if not frames or not all(isinstance(f, VideoFrame) for f in frames):
        raise ValueError("to_clip_document_json takes the VideoFrame objects of a clip, at least one")
    num, den = frames[0].rate
    return ('{"format":"%s",\n"version":%d,\n"rate":[%d,%d],\n"frames":\n[' % (CLIP_FORMAT, CLIP_VERSION, num, den)
            + ",\n".join(_frame_document(f) for f in frames) + "\n]}\n")


__all__ = ["VideoFrame", "approximate_video", "to_clip_document_json", "Shape"]
