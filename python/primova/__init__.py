# SPDX-License-Identifier: MIT
"""primova: approximate images with semi-transparent shapes.

The C++ library behind numpy arrays. A runner takes an (H, W, 3),
(H, W, 4) or (H, W) grey uint8 array, or a PIL image of any usual mode,
adds one shape per step, and hands back the kept shapes, which the writers
turn into SVG, JSON or shape array text:

    >>> import numpy as np, primova
    >>> image = np.zeros((40, 60, 3), np.uint8); image[10:30, 20:40] = 255
    >>> runner = primova.approximate(image, shapes=20, kinds="rectangle", workers=2)
    >>> svg = primova.to_svg(runner)

The same images, seed and options give the same shapes and scores as the
C++ library, bit for bit, on any machine. workers (searches per step,
DEFAULT_WORKERS unless given) changes the shapes; threads (the threads that
run those searches, 0 = all cores) only changes the speed.
"""
from typing import Any, Callable, Iterable, Optional, Sequence, Tuple, Union


from ._primova import (
    DEFAULT_WORKERS,
    KINDS,
    LIBRARY_VERSION,
    Runner,
    Shape,
    average_color,
    parse_kinds,
    to_bmp,
    to_json,
    to_shape_array,
)
from . import _primova

__version__ = "1.0.0"

__all__ = [
    "DEFAULT_WORKERS",
    "KINDS",
    "LIBRARY_VERSION",
    "Runner",
    "Shape",
    "approximate",
    "average_color",
    "parse_kinds",
    "to_bmp",
    "to_json",
    "to_shape_array",
    "to_svg",
]

_ROTATED_ELLIPSE_FORMS = {"group": False, "polygon": True}


def _background_channels(background: Sequence[int]) -> list:
    try:
        channels = [int(value) for value in background]
    except (TypeError, ValueError):
        raise TypeError("background must be an (r, g, b) or (r, g, b, a) sequence of ints") from None
    if len(channels) not in (3, 4) or any(not 0 <= value <= 255 for value in channels):
        raise ValueError("background must hold 3 or 4 channel values from 0 to 255, got %r" % (tuple(background),))
    return channels


def to_svg(
    results: Union[Iterable[Shape], Runner],
    width: Optional[int] = None,
    height: Optional[int] = None,
    *,
    background: Optional[Sequence[int]] = None,
    rotated_ellipse: str = "group",
    display_size: Optional[Tuple[int, int]] = None,
) -> str:
    """Return the results as an SVG 1.2 Tiny document (a str).

    results: an iterable of Shape, or a Runner, which stands for its results
    and, when width and height are omitted, for its size. The document is
    width x height with viewBox 0 0 width height; shape ids run 0, 1, 2, ...

    The library draws no background. background=(r, g, b) (or (r, g, b, a))
    adds a full-size rect of that colour behind the shapes, e.g.
    primova.average_color(target), the colour a runner starts from.

    rotated_ellipse: "group" writes a rotated ellipse as a transformed unit
    ellipse, "polygon" as the 20-point polygon that the rasterizer fills.

    display_size=(w, h) shows the document at that size, the shapes'
    grid (the viewBox) stretched over it: for shapes found on a resized copy
    of a picture, placed at the picture's own size.
    """
    if rotated_ellipse not in _ROTATED_ELLIPSE_FORMS:
        raise ValueError("rotated_ellipse must be 'group' or 'polygon', got %r" % (rotated_ellipse,))
    channels = [] if background is None else _background_channels(background)
    display = (0, 0)
    if display_size is not None:
        try:
            display = (int(display_size[0]), int(display_size[1]))
        except (TypeError, ValueError, IndexError):
            raise TypeError("display_size must be a (width, height) pair of ints") from None
        if len(display_size) != 2 or min(display) < 1:
            raise ValueError("display_size must be two sizes of at least 1, got %r" % (tuple(display_size),))
    return _primova._to_svg(results, width, height, _ROTATED_ELLIPSE_FORMS[rotated_ellipse], channels, *display)


def approximate(
    image: Any,
    shapes: int = 200,
    *,
    start: Any = None,
    seed: int = 0,
    progress: Optional[Callable[[int, int, float], Any]] = None,
    **options: Any,
) -> Runner:
    """Approximate an image in one call and return the runner after its run.

    Builds Runner(image, start, seed) and runs `shapes` steps. A step that
    finds no improvement keeps nothing, so len(runner.results) can be lower.
    options are those of Runner.step: kinds, alpha, candidates, mutations,
    workers (searches per step, DEFAULT_WORKERS; changes the shapes),
    threads (0 = all cores; never changes the shapes), bounds. progress is
    passed on to Runner.run.
    """
    runner = Runner(image, start=start, seed=seed)
    runner.run(shapes, progress=progress, **options)
    return runner
