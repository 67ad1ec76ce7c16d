# SPDX-License-Identifier: MIT
"""Type stubs for the compiled core of primova."""
from typing import Any, Callable, Iterable, List, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

ImageLike = Union[npt.NDArray[np.uint8], Any]
Kinds = Union[str, Iterable[str]]
Bounds = Optional[Sequence[float]]
# A number, or "auto": each shape its own.
Alpha = Union[int, str]
AlphaRange = Optional[Tuple[int, int]]
# Colours (r, g, b) or "#rrggbb", a string of them, or a number taken from the target.
Palette = Union[None, int, str, Iterable[Union[str, Sequence[int]]]]
Progress = Optional[Callable[[int, int, float], Any]]

DEFAULT_WORKERS: int
DEFAULT_RESIZE: int
DEFAULT_MAX_PIXELS: int
_MAX_PIXELS_LIMIT: int
PLACEHOLDER_SHAPES: int
PLACEHOLDER_RESIZE: int
PLACEHOLDER_KINDS: Tuple[str, ...]
_APPLIES_ORIENTATION: bool
KINDS: Tuple[str, ...]
LIBRARY_VERSION: str

class Shape:
    """A shape kept by a step: kind, geometry, colour and the score after it."""

    @property
    def kind(self) -> str: ...
    @property
    def code(self) -> int: ...
    @property
    def data(self) -> Tuple[float, ...]: ...
    @property
    def color(self) -> Tuple[int, int, int, int]: ...
    @property
    def score(self) -> float: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Runner:
    """Approximates a target image with shapes, one step at a time."""

    def __init__(
        self,
        target: ImageLike,
        start: Optional[ImageLike] = None,
        seed: int = 0,
        *,
        max_pixels: int = ...,
        input_size: Optional[Tuple[int, int]] = None,
        weights: Optional[npt.NDArray[Any]] = None,
        weights_scale: int = 14,
        focus: Optional[str] = None,
    ) -> None: ...
    @property
    def input_size(self) -> Tuple[int, int]: ...
    def step(
        self,
        *,
        kinds: Kinds = "all",
        alpha: Alpha = 128,
        candidates: int = 50,
        mutations: int = 100,
        workers: int = ...,
        threads: int = 0,
        bounds: Bounds = None,
        alpha_range: AlphaRange = None,
        palette: Palette = None,
    ) -> Optional[Shape]: ...
    def run(
        self,
        n: int,
        *,
        kinds: Kinds = "all",
        alpha: Alpha = 128,
        candidates: int = 50,
        mutations: int = 100,
        workers: int = ...,
        threads: int = 0,
        bounds: Bounds = None,
        alpha_range: AlphaRange = None,
        palette: Palette = None,
        progress: Progress = None,
    ) -> List[Shape]: ...
    def refine(self, rounds: int = 2, *, mutations: Optional[int] = None, threads: int = 0) -> List[Shape]: ...
    @property
    def score(self) -> float: ...
    @property
    def current(self) -> npt.NDArray[np.uint8]: ...
    @property
    def target(self) -> npt.NDArray[np.uint8]: ...
    @property
    def results(self) -> List[Shape]: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    seed: int
    @property
    def _seed_counter(self) -> int: ...
    @property
    def _start_color(self) -> Optional[Tuple[int, int, int, int]]: ...
    @property
    def _options(self) -> dict: ...
    @property
    def _refined(self) -> Optional[int]: ...
    def _restore(
        self,
        shapes: Iterable[Shape],
        seed_counter: int,
        score: float,
        start_color: Optional[Sequence[int]] = None,
        options: Optional[dict] = None,
        refined: Optional[int] = None,
    ) -> None: ...
    def _name_weights(self, name: str) -> None: ...
    @staticmethod
    def from_document(
        document: Union[str, bytes, dict], target: ImageLike, *, start: Optional[ImageLike] = None,
        max_pixels: int = ..., weights: Optional[npt.NDArray[Any]] = None
    ) -> "Runner": ...
    def __getstate__(self) -> tuple: ...
    def __setstate__(self, state: tuple) -> None: ...

def _to_svg(
    results: Union[Iterable[Shape], Runner],
    width: Optional[int],
    height: Optional[int],
    *,
    display_width: int = 0,
    display_height: int = 0,
    longer_side: int = 0,
    background: str = "start",
    color: Sequence[int] = ...,
    id_prefix: Optional[str] = None,
    placeholder: bool = False,
    blur: float = -1.0,
    animation_ms: int = 0,
    preserve_aspect_ratio: str = "",
    polygon_ellipses: bool = False,
) -> str: ...
def _content_id_prefix(results: Union[Iterable[Shape], Runner]) -> str: ...
def _svg_data_uri(svg: str, base64: bool) -> str: ...
def parse_kinds(kinds: Kinds) -> Tuple[str, ...]: ...
def _shape(code: int, data: Sequence[float], color: Sequence[int], score: float) -> Shape: ...
def _read_document(text: Union[str, bytes], max_pixels: int = ...) -> List[Shape]: ...
def _check_target(image: ImageLike, name: str, max_pixels: int = ...) -> None: ...
def _load(
    data: Union[bytes, bytearray, memoryview], resize: int, max_pixels: int, name: str
) -> Tuple[npt.NDArray[np.uint8], Tuple[int, int]]: ...
def _load_mask(
    data: Union[bytes, bytearray, memoryview], resize: int, max_pixels: int, input_size: Tuple[int, int],
    work_size: Tuple[int, int], name: str, stretch: bool
) -> npt.NDArray[np.uint8]: ...
def _render(
    results: Union[Iterable[Shape], Runner], work_width: int, work_height: int, shown_width: int,
    shown_height: int, longer_side: int, r: int, g: int, b: int, a: int, max_pixels: int = ...
) -> npt.NDArray[np.uint8]: ...
def _encode_png(image: ImageLike) -> bytes: ...
def to_json(results: Union[Iterable[Shape], Runner]) -> str: ...
def to_shape_array(results: Union[Iterable[Shape], Runner]) -> str: ...
def to_bmp(image: Union[ImageLike, Runner]) -> bytes: ...
def average_color(image: ImageLike) -> Tuple[int, int, int, int]: ...

VIDEO_SUPPORTED: bool

class _VideoFrames:
    def __init__(
        self, path: str, shapes: int, resize: int, seed: int, fps: float, start: float, duration: float,
        independent: bool, background: Optional[Sequence[int]], kinds: Kinds, alpha: int, candidates: int,
        mutations: int, workers: int, threads: int, max_pixels: int, weights: Optional[npt.NDArray[Any]],
        weights_scale: int, focus: Optional[str], mask: Optional[Tuple[bytes, str, bool]],
    ) -> None: ...
    @property
    def _options(self) -> str: ...
    def __iter__(self) -> "_VideoFrames": ...
    def __next__(self) -> Tuple[Any, ...]: ...
