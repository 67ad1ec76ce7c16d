# SPDX-License-Identifier: MIT
"""Type stubs for primova."""
import os
from typing import Any, Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from ._primova import DEFAULT_MAX_PIXELS as DEFAULT_MAX_PIXELS
from ._primova import DEFAULT_RESIZE as DEFAULT_RESIZE
from ._primova import DEFAULT_WORKERS as DEFAULT_WORKERS
from ._primova import KINDS as KINDS
from ._primova import LIBRARY_VERSION as LIBRARY_VERSION
from ._primova import PLACEHOLDER_KINDS as PLACEHOLDER_KINDS
from ._primova import PLACEHOLDER_RESIZE as PLACEHOLDER_RESIZE
from ._primova import PLACEHOLDER_SHAPES as PLACEHOLDER_SHAPES
from ._primova import ImageLike, Runner as Runner, Shape as Shape
from ._primova import average_color as average_color
from ._primova import parse_kinds as parse_kinds
from ._primova import to_bmp as to_bmp
from ._primova import to_json as to_json
from ._primova import to_shape_array as to_shape_array

__version__: str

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
) -> str: ...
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
) -> str: ...
def svg_data_uri(svg: str, encoding: str = "percent") -> str: ...
def to_document(
    runner: Runner,
    *,
    input_size: Optional[Tuple[int, int]] = None,
    start: Any = None,
    options: Optional[Dict[str, Any]] = None,
) -> Dict[str, Any]: ...
def to_document_json(
    runner: Runner,
    *,
    input_size: Optional[Tuple[int, int]] = None,
    start: Any = None,
    options: Optional[Dict[str, Any]] = None,
) -> str: ...
def load(
    source: Union[str, "os.PathLike[str]", bytes, bytearray, memoryview],
    resize: Optional[int] = ...,
    *,
    max_pixels: int = ...,
) -> npt.NDArray[np.uint8]: ...
def approximate(
    image: Union[ImageLike, str, "os.PathLike[str]"],
    shapes: int = 200,
    *,
    start: Optional[ImageLike] = None,
    seed: int = 0,
    progress: Optional[Callable[[int, int, float], Any]] = None,
    refine: Optional[int] = None,
    max_pixels: int = ...,
    kinds: Union[str, Iterable[str]] = "all",
    alpha: Union[int, str] = 128,
    candidates: int = 50,
    mutations: int = 100,
    workers: int = ...,
    threads: int = 0,
    bounds: Optional[Sequence[float]] = None,
    alpha_range: Optional[Tuple[int, int]] = None,
    palette: Union[None, int, str, Iterable[Union[str, Sequence[int]]]] = None,
) -> Runner: ...
def render(
    source: Union[Runner, str, bytes, Dict[str, Any]], size: Optional[int] = None, *, max_pixels: int = ...
) -> npt.NDArray[np.uint8]: ...

class VideoFrame:
    index: int
    time: float
    rate: Tuple[int, int]
    width: int
    height: int
    input_size: Tuple[int, int]
    results: List[Shape]
    start_color: Tuple[int, int, int, int]
    score: float
    added: int
    carried: bool
    seed_counter: int
    options: Dict[str, Any]

def approximate_video(
    path: Union[str, "os.PathLike[str]"],
    shapes: int = 200,
    *,
    seed: int = 0,
    resize: int = ...,
    fps: Optional[float] = None,
    start: float = 0.0,
    duration: Optional[float] = None,
    independent: bool = False,
    background: Optional[Sequence[int]] = None,
    kinds: Union[str, Iterable[str]] = "all",
    alpha: int = 128,
    candidates: int = 50,
    mutations: int = 100,
    workers: int = ...,
    threads: int = 0,
    max_pixels: int = ...,
    weights: Union[None, npt.NDArray[Any], str, "os.PathLike[str]"] = None,
    weights_scale: int = ...,
    focus: Optional[str] = None,
) -> Iterator[VideoFrame]: ...
def to_clip_document_json(frames: Iterable[VideoFrame]) -> str: ...
