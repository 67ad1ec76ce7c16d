# SPDX-License-Identifier: MIT
"""primova: approximate images with semi-transparent shapes.

The C++ library behind numpy arrays. A runner takes an (H, W, 3),
(H, W, 4) or (H, W) grey array of integers from 0 to 255 (uint8 or any
integer dtype, or nested lists), or a PIL image of any usual mode,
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

primova.load(path) reads a picture file as the command-line tool does (the
same decoders and resizing), so primova.approximate("photo.jpg", ...)
searches on the same pixels as `primova photo.jpg ...`.
"""
import math
import os
from typing import Any, Callable, Iterable, Optional, Sequence, Tuple, Union


from ._primova import (
    DEFAULT_MAX_PIXELS,
    DEFAULT_RESIZE,
    DEFAULT_WORKERS,
    KINDS,
    LIBRARY_VERSION,
    PLACEHOLDER_KINDS,
    PLACEHOLDER_RESIZE,
    PLACEHOLDER_SHAPES,
    Runner,
    Shape,
    average_color,
    parse_kinds,
    to_bmp,
    to_json,
    to_shape_array,
)
from . import _primova
from ._document import to_document, to_document_json, from_document as _from_document
from ._video import VideoFrame, approximate_video, to_clip_document_json

Runner.from_document = staticmethod(_from_document)

__version__ = "1.0.0"

__all__ = [
    "DEFAULT_MAX_PIXELS",
    "DEFAULT_RESIZE",
    "DEFAULT_WORKERS",
    "KINDS",
    "LIBRARY_VERSION",
    "PLACEHOLDER_KINDS",
    "PLACEHOLDER_RESIZE",
    "PLACEHOLDER_SHAPES",
    "Runner",
    "Shape",
    "VideoFrame",
    "approximate",
    "approximate_video",
    "average_color",
    "load",
    "parse_kinds",
    "render",
    "svg_data_uri",
    "to_bmp",
    "to_clip_document_json",
    "to_document",
    "to_document_json",
    "to_json",
    "to_placeholder",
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


def _fit_longer_side(size: Tuple[int, int], longer_side: int) -> Tuple[int, int]:
    """size scaled so that its longer side is longer_side, the other rounded
    to nearest (at least 1): the one rule of every front end's render."""
    return _primova._fitted_size(size[0], size[1], longer_side)


def _display_size(display_size: Any) -> Tuple[int, int]:
    if display_size is None:
        return (0, 0)
    try:
        display = (int(display_size[0]), int(display_size[1]))
    except (TypeError, ValueError, IndexError):
        raise TypeError("display_size must be a (width, height) pair of ints") from None
    if len(display_size) != 2 or min(display) < 1:
        raise ValueError("display_size must be two sizes of at least 1, got %r" % (tuple(display_size),))
    return display


def _background_option(background: Any) -> Tuple[str, list]:
    """_to_svg's background and color for a background= argument."""
    if isinstance(background, str):
        if background != "start":
            raise ValueError("background must be 'start', None or a colour, got %r" % (background,))
        return "start", []
    if background is None:
        return "none", []
    return "color", _background_channels(background)


def _id_prefix(id_prefix: Any) -> Optional[str]:
    if id_prefix is not None and not isinstance(id_prefix, str):
        raise TypeError("id_prefix must be a str or None, got %r" % (id_prefix,))
    return id_prefix


def to_svg(
    results: Union[Iterable[Shape], Runner],
    width: Optional[int] = None,
    height: Optional[int] = None,
    *,
    background: Union[str, Sequence[int], None] = "start",
    rotated_ellipse: str = "group",
    display_size: Optional[Tuple[int, int]] = None,
    id_prefix: Optional[str] = None,
    size: Optional[int] = None,
    blur: float = 0.0,
    animate: Optional[float] = None,
    preserve_aspect_ratio: Optional[str] = None,
) -> str:
    """Return the results as an SVG document (a str): byte for byte the
    command-line tool's .svg of the same run and options, without its final
    newline (the web package's toSVG gives the same bytes too).

    results: a Runner, or an iterable of Shape found on a width x height
    grid. The viewBox is that grid (a Runner's own: width and height, when
    given, must be its size); the document is shown at display_size, by
    default a Runner's input_size (the picture a primova.load target was read
    from, as the tool shows its .svg at the input's size), stretched over it
    (preserveAspectRatio="none"). Each shape covers the pixels that the
    rasterizer fills for it, drawn as render() draws them at that size
    (docs/svg.md); a Runner's shapes placed within bounds are clipped to them.

    background: "start" (the default) draws a Runner's start colour behind
    the shapes, unless it is fully transparent or the run started from a
    picture (bare shapes have none); None draws nothing; (r, g, b) or
    (r, g, b, a) that colour.

    rotated_ellipse: "group" writes a rotated ellipse as a transformed unit
    ellipse, "polygon" as the 20-point polygon that the rasterizer fills.

    size=n shows the document with its longer side n, the other fitted as
    render() fits it (the tool's --output-size); it cannot be given with
    display_size.

    id_prefix starts every id (id_prefix + "0", ...): documents inlined in
    one HTML page need different prefixes. None (the default) derives it
    from the shapes, as the tool does; "" gives the ids 0, 1, 2, ...;
    otherwise a letter or _ followed by letters, digits, _, - and .

    blur: a Gaussian blur of the shapes (not the background), its standard
    deviation in pixels of the results' grid, 0 for none (a blurred
    document is SVG 1.1). animate=seconds hides the shapes at first and
    shows them one after the other over that time, by SMIL (no script);
    renderers that do not animate show the background alone.
    preserve_aspect_ratio: the root's preserveAspectRatio, "none" or an
    alignment such as "xMidYMid" alone or followed by " meet" or " slice".
    These are the tool's --blur, --svg-animate and --preserve-aspect-ratio.
    """
    if rotated_ellipse not in _ROTATED_ELLIPSE_FORMS:
        raise ValueError("rotated_ellipse must be 'group' or 'polygon', got %r" % (rotated_ellipse,))
    kind, channels = _background_option(background)
    display = _display_size(display_size)
    longer_side = 0
    if size is not None:
        if display_size is not None:
            raise ValueError("give display_size or size, not both")
        if isinstance(size, bool) or not hasattr(size, "__index__"):
            raise TypeError("size must be an integer or None, got %s" % type(size).__name__)
        longer_side = size.__index__()
        if not 1 <= longer_side <= 0xFFFFFFFF:
            raise ValueError("size must be from 1 to %d, got %d" % (0xFFFFFFFF, longer_side))
    return _primova._to_svg(results, width, height, display_width=display[0], display_height=display[1],
                            longer_side=longer_side, background=kind, color=channels, id_prefix=_id_prefix(id_prefix),
                            blur=_blur(blur, False), animation_ms=_animation_ms(animate),
                            preserve_aspect_ratio=_aspect(preserve_aspect_ratio),
                            polygon_ellipses=_ROTATED_ELLIPSE_FORMS[rotated_ellipse])


def _blur(blur: Optional[float], placeholder: bool) -> float:
    """The blur for _to_svg: below 0 for the placeholder's own."""
    if blur is None and placeholder:
        return -1.0
    if isinstance(blur, bool) or not isinstance(blur, (int, float)):
        raise TypeError("blur must be a number%s, got %r" % (" or None" if placeholder else "", blur))
    if not (math.isfinite(blur) and blur >= 0):
        raise ValueError("blur must be a finite number of at least 0, got %r" % (blur,))
    return float(blur)


def _animation_ms(seconds: Optional[float]) -> int:
    """animate= in whole milliseconds, 0 for none; the tool's --svg-animate range."""
    if seconds is None:
        return 0
    if isinstance(seconds, bool) or not isinstance(seconds, (int, float)):
        raise TypeError("animate must be a number of seconds or None, got %r" % (seconds,))
    if not (math.isfinite(seconds) and 0.001 <= seconds <= 86400):
        raise ValueError("animate must be between 0.001 and 86400 seconds, got %r" % (seconds,))
    # Half away from zero, as the tool's llround.
    return int(math.floor(seconds * 1000.0 + 0.5))


def _aspect(value: Optional[str]) -> str:
    if value is None:
        return ""
    if not isinstance(value, str):
        raise TypeError("preserve_aspect_ratio must be a str or None, got %r" % (value,))
    if not value:
        raise ValueError("preserve_aspect_ratio must not be empty; None leaves it out")
    return value


def to_placeholder(
    results: Union[Iterable[Shape], Runner],
    width: Optional[int] = None,
    height: Optional[int] = None,
    *,
    display_size: Optional[Tuple[int, int]] = None,
    background: Union[str, Sequence[int], None] = "start",
    blur: Optional[float] = None,
    id_prefix: Optional[str] = None,
    preserve_aspect_ratio: Optional[str] = None,
    animate: Optional[float] = None,
) -> str:
    """Return the results as a placeholder for a web page: the bytes of the
    command-line tool's --placeholder SVG (without its final newline).

    The document is compact (one line, no shape ids, #rrggbb colours, the
    shapes' shared opacity on their group), has no width and height (the
    page sizes it) and a viewBox of the results' grid (width x height, a
    Runner's own by default) at display_size's aspect ratio (the picture's
    size, e.g. the photo's; by default a Runner's input_size, else the
    grid's), coordinates rounded to
    what the grid needs (whole numbers from 32 pixels up) and a blur of the
    grid's longer side / 32 (blur=None; 0 for none).

    background: "start" (the default) draws a Runner's start colour behind
    the shapes, unless it is transparent or the runner started from a
    picture; None draws none; (r, g, b) or (r, g, b, a) that colour.
    id_prefix starts the blur's (and a clip's) id; None derives it from the
    shapes, as the tool does, so that placeholders inlined in one page do not
    share ids. preserve_aspect_ratio and animate as for to_svg.

    A placeholder wants few shapes on a small grid: PLACEHOLDER_SHAPES of
    PLACEHOLDER_KINDS on a copy resized to PLACEHOLDER_RESIZE, as the tool's
    --placeholder searches:

        >>> target = primova.load("cat.jpg", primova.PLACEHOLDER_RESIZE)
        >>> runner = primova.approximate(target, primova.PLACEHOLDER_SHAPES, kinds=primova.PLACEHOLDER_KINDS)
        >>> uri = primova.svg_data_uri(primova.to_placeholder(runner, display_size=(1200, 800)))
    """
    kind, channels = _background_option(background)
    display = _display_size(display_size)
    return _primova._to_svg(results, width, height, display_width=display[0], display_height=display[1],
                            background=kind, color=channels, id_prefix=_id_prefix(id_prefix), placeholder=True,
                            blur=_blur(blur, True), animation_ms=_animation_ms(animate),
                            preserve_aspect_ratio=_aspect(preserve_aspect_ratio))


def svg_data_uri(svg: str, encoding: str = "percent") -> str:
    """The SVG document as a data: URI for an <img src="..."> or a CSS
    url("..."), in double quotes.

    encoding "percent" (the default) escapes only what URLs and HTML
    attributes need (% # < > & and anything outside printable ASCII) and
    turns the document's double quotes into single ones when it holds no
    single quote: about a fifth shorter than "base64", for the places that
    take only base64.
    """
    if not isinstance(svg, str):
        raise TypeError("svg must be a str, got %s" % type(svg).__name__)
    if encoding not in ("percent", "base64"):
        raise ValueError("encoding must be 'percent' or 'base64', got %r" % (encoding,))
    return _primova._svg_data_uri(svg, encoding == "base64")


_BUFFERS = (bytes, bytearray, memoryview)


def render(source: Any, size: Optional[int] = None, *, max_pixels: int = DEFAULT_MAX_PIXELS):
    """The shapes drawn on their start colour, as the tool's raster outputs are.

    source: a Runner, or a shape document (a dict as to_document returns, or
    its JSON text). size: the longer side of the picture in pixels; None is
    the input's: the Runner's input_size (the size primova.load read its
    target at), or the document's "input" size. The other side is fitted to
    the input's aspect ratio, as the tool fits --output-size. Each shape is
    rasterized anew at that size, so edges stay sharp. Returns a read-only
    (H, W, 4) uint8 array; pixel for pixel the tool's PNG at --output-size.
    A run from a start picture, or with placement bounds, raises ValueError.
    max_pixels: a picture of more pixels, or a document whose working size
    has more, raises ValueError before any memory is taken, as the tool's
    --max-pixels limits its raster outputs and documents (the same default,
    DEFAULT_MAX_PIXELS; at most 2**30).
    """
    if isinstance(source, Runner):
        color = source._start_color
        if color is None:
            raise ValueError("render draws on a start colour; this runner started from a picture")
        results = source.results
        work = (source.width, source.height)
        shown = source.input_size
    else:
        from ._document import read_document
        document = read_document(source, max_pixels=_max_pixels(max_pixels))
        if "color" not in document["start"]:
            raise ValueError("render draws on a start colour; this document's run started from a picture")
        if document["options"].get("bounds"):
            raise ValueError("render draws whole pictures; this document's run has placement bounds")
        color = document["start"]["color"]
        results = document["shapes"]
        work = (document["working"]["width"], document["working"]["height"])
        shown = (document["input"]["width"], document["input"]["height"])
    if size is None:
        size = max(shown)
    if isinstance(size, bool) or not isinstance(size, int) or size < 1:
        raise ValueError("size must be a positive int or None, got %r" % (size,))
    return _primova._render(results, work[0], work[1], shown[0], shown[1], size, *color,
                            max_pixels=_max_pixels(max_pixels))


def _size_option(value: Any, name: str, none_means: int) -> int:
    if value is None:
        return none_means
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer or None, got %s" % (name, type(value).__name__))
    number = value.__index__()
    if number < 0:
        raise ValueError("%s must be at least 0, got %d" % (name, number))
    return number


def _max_pixels(value: Any) -> int:
    """A max_pixels= argument: 1 to the largest the tool's --max-pixels takes."""
    limit = _size_option(value, "max_pixels", 0)
    if limit < 1:
        raise ValueError("max_pixels must be at least 1, got %d" % limit)
    if limit > _primova._MAX_PIXELS_LIMIT:
        raise ValueError("max_pixels must be at most %d, got %d" % (_primova._MAX_PIXELS_LIMIT, limit))
    return limit


def _load(source: Any, resize: Optional[int], max_pixels: int):
    """load()'s picture and the decoded picture's own (width, height)."""
    longer_side = _size_option(resize, "resize", 0)
    if longer_side > 0xFFFFFFFF:
        raise ValueError("resize must be at most %d, got %d" % (0xFFFFFFFF, longer_side))
    limit = _max_pixels(max_pixels)
    if isinstance(source, _BUFFERS):
        return _primova._load(source, longer_side, limit, "image data")
    if not isinstance(source, (str, os.PathLike)):
        raise TypeError("load takes a path (str or os.PathLike) or the file's bytes, got %s" % type(source).__name__)
    path = os.fspath(source)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    # open() raises FileNotFoundError, IsADirectoryError, ... naming the file.
    with open(path, "rb") as file:
        data = file.read()
    return _primova._load(data, longer_side, limit, path)


def load(source: Any, resize: Optional[int] = DEFAULT_RESIZE, *, max_pixels: int = DEFAULT_MAX_PIXELS):
    """Read a picture as the command-line tool reads its input: the (H, W, 4)
    uint8 RGBA array it searches on.

    source: a path (str or os.PathLike), or the file's bytes (bytes,
    bytearray or a contiguous memoryview). The format is recognised by the
    content, never by the name; the picture is turned upright by its EXIF
    orientation. resize: the working size of the tool's --resize, whose
    default DEFAULT_RESIZE is the tool's: a picture whose longer side is
    larger is shrunk to that longer side, keeping its aspect ratio; None or
    0 keeps the full size. max_pixels: pictures with more pixels are refused
    from their header (the tool's --max-pixels, default DEFAULT_MAX_PIXELS,
    at most 2**30).

    The array is an ndarray that remembers the size the file was read at
    (input_size): a Runner made from it shows and records its outputs at that
    size, as the tool does (to_svg, render, to_document).

    A file the decoders refuse (not a picture, broken, cut off, too large)
    raises ValueError "<file>: <reason>"; a missing file FileNotFoundError.

    Transparency: the search works on premultiplied pixels (the tool's
    rules), but the array holds straight colours, which Runner premultiplies
    again. At full size they are the colours as decoded, even under alpha 1,
    and premultiply to exactly the tool's pixels; a transparent picture kept
    at full size is decoded twice for that. A shrunk picture exists only
    premultiplied (the tool shrinks it so), so its colours are undone from
    those pixels, as exactly as each pixel's alpha holds them.
    """
    from ._loaded import loaded

    picture, input_size = _load(source, resize, max_pixels)
    return loaded(picture, input_size)


def approximate(
    image: Any,
    shapes: int = 200,
    *,
    start: Any = None,
    seed: int = 0,
    progress: Optional[Callable[[int, int, float], Any]] = None,
    refine: Optional[int] = None,
    max_pixels: int = DEFAULT_MAX_PIXELS,
    **options: Any,
) -> Runner:
    """Approximate an image in one call and return the runner after its run.

    image: anything Runner takes, or a path (str or os.PathLike), read with
    primova.load(path) at the tool's working size (for another size, pass
    primova.load(path, resize=...)). Builds Runner(image, start, seed) and
    runs `shapes` steps. A step that
    finds no improvement keeps nothing, so len(runner.results) can be lower.
    options are those of Runner.step: kinds, alpha, candidates, mutations,
    workers (searches per step, DEFAULT_WORKERS; changes the shapes),
    threads (0 = all cores; never changes the shapes), bounds, alpha_range,
    palette (alpha may be "auto", palette a number of colours), and the
    Runner's weights, weights_scale and focus (at the working size, that of
    the picture load returns). progress is
    passed on to Runner.run. refine: None, or the rounds of Runner.refine
    run after the steps (0 = colours only; the tool's --refine).
    max_pixels: the largest picture, read or searched on, as for load and
    Runner.
    """
    if refine is not None and (isinstance(refine, bool) or not isinstance(refine, int)):
        raise TypeError("refine must be None or a number of rounds, got %s" % type(refine).__name__)
    if isinstance(image, (str, os.PathLike)):
        image = load(image, max_pixels=max_pixels)
    weighting = {name: options.pop(name) for name in ("weights", "weights_scale", "focus") if name in options}
    runner = Runner(image, start=start, seed=seed, max_pixels=max_pixels, **weighting)
    runner.run(shapes, progress=progress, **options)
    if refine is not None:
        runner.refine(refine, threads=options.get("threads", 0))
    return runner
