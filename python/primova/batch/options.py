# SPDX-License-Identifier: MIT
"""The batch's options: their defaults and the checks made before any work.

Every step option and the seed are checked by the module itself, so a batch
refuses exactly what primova.Runner refuses, with the module's message.
"""
import math
import os
from typing import Any, Dict, Sequence, Tuple

import numpy as np

import primova

FORMATS = ("svg", "json", "png", "jpg")
# The command-line tool's JPEG quality.
JPEG_QUALITY = 92

STEP_OPTIONS = ("kinds", "alpha", "candidates", "mutations", "workers", "threads", "bounds", "alpha_range", "palette")
# Options that only change the speed: left out of the manifest, so a rerun
# with other values skips the images that are complete.
SPEED_OPTIONS = ("threads",)
# The command-line tool's defaults (the option table's, for a whole run),
# but for the threads: the cluster already runs one image per core, so each
# task runs its searches on one thread.
OPTION_TABLE = {entry["name"]: entry for entry in primova._primova._option_table()}
DEFAULTS: Dict[str, Any] = {
    "shapes": 300,
    "seed": int(OPTION_TABLE["seed"]["command_default"]),
    "kinds": OPTION_TABLE["kinds"]["command_default"],  # the tool's -k default
    **{name: int(OPTION_TABLE[name]["command_default"]) for name in ("alpha", "candidates", "mutations", "workers")},
    "threads": 1,
    "bounds": None,
    "alpha_range": None,  # each shape its own alpha within (min, max); alpha="auto" is (1, 255)
    "palette": None,  # colours, or a number of colours taken from each image
    "resize": primova.DEFAULT_RESIZE,  # the tool's -r default
    "output_size": None,  # the SVG at the input's size, PNG and JPEG at the working size
    "placeholder": False,  # the SVG as the tool's --placeholder, and a map of every image's URI
    "blur": None,  # the SVG's blur in working pixels; None: none, or a placeholder's own
    "refine": None,  # rounds of Runner.refine after the steps (the tool's --refine), None for none
    "weights": None,  # a mask picture's path, the same mask for every image (the tool's --weights)
    "weights_scale": int(OPTION_TABLE["weights_scale"]["command_default"]),
    "focus": None,  # "centre": the built-in mask in place of weights
}
# What placeholder=True changes, unless given: the tool's --placeholder search.
PLACEHOLDER_DEFAULTS: Dict[str, Any] = {
    "shapes": primova.PLACEHOLDER_SHAPES,
    "resize": primova.PLACEHOLDER_RESIZE,
    "kinds": ",".join(primova.PLACEHOLDER_KINDS),
}
DATA_URI_ENCODINGS = ("percent", "base64")
# The rounds Runner.refine takes.
MAX_REFINE_ROUNDS = 100


def normalise_formats(formats: Sequence[str]) -> Tuple[str, ...]:
    """The formats asked for, each once, in the order given; a str may list them with commas."""
    formats = tuple(dict.fromkeys(formats if not isinstance(formats, str) else formats.split(",")))
    for fmt in formats:
        if fmt not in FORMATS:
            raise ValueError("unknown format %r; expected some of %s" % (fmt, ", ".join(FORMATS)))
    if not formats:
        raise ValueError("formats must name at least one format")
    return formats


def check_retries(retries: int) -> None:
    if isinstance(retries, bool) or not isinstance(retries, int) or retries < 0:
        raise ValueError("retries must be a non-negative integer")


def _normalise_kinds(kinds: Any) -> Any:
    """"all" or the kinds' names in primova.KINDS order, however they were
    spelt: the form kept in the manifest and the report."""
    names = primova.parse_kinds(kinds)
    return "all" if len(names) == len(primova.KINDS) else list(names)


def _check_sizes(merged: Dict[str, Any]) -> None:
    """shapes, resize, output_size and refine, the options the module does not see as such."""
    for name, low in (("shapes", 0), ("resize", 0)):
        value = merged[name]
        if value is None and name == "resize":
            merged[name] = value = 0
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError("%s must be an integer, got %s" % (name, type(value).__name__))
        if not low <= value <= 2**31 - 1:
            raise ValueError("%s must be between %d and %d, got %d" % (name, low, 2**31 - 1, value))
    if merged["resize"] == 1:
        raise ValueError("resize must be 0 (full size) or at least 2")
    rounds = merged["refine"]
    if rounds is not None:
        if isinstance(rounds, bool) or not isinstance(rounds, int):
            raise TypeError("refine must be None or a number of rounds, got %s" % type(rounds).__name__)
        if not 0 <= rounds <= MAX_REFINE_ROUNDS:
            raise ValueError("refine must be between 0 and %d rounds, got %d" % (MAX_REFINE_ROUNDS, rounds))
    size = merged["output_size"]
    if size is not None:
        if isinstance(size, bool) or not isinstance(size, int):
            raise TypeError("output_size must be an integer or None, got %s" % type(size).__name__)
        if not 2 <= size <= 65535:  # the tool's --output-size range
            raise ValueError("output_size must be between 2 and 65535, got %d" % size)


def _check_web(merged: Dict[str, Any]) -> None:
    """placeholder and blur."""
    if not isinstance(merged["placeholder"], bool):
        raise TypeError("placeholder must be True or False, got %r" % (merged["placeholder"],))
    blur = merged["blur"]
    if blur is not None:
        if isinstance(blur, bool) or not isinstance(blur, (int, float)):
            raise TypeError("blur must be a number or None, got %s" % type(blur).__name__)
        if not (math.isfinite(blur) and 0 <= blur <= 10000):  # the tool's --blur range
            raise ValueError("blur must be between 0 and 10000, got %r" % (blur,))
        merged["blur"] = float(blur)


def _check_weights(merged: Dict[str, Any], given: Dict[str, Any]) -> None:
    """weights (a path, kept as given), weights_scale and focus, checked by a
    runner as for a run with a mask, so the module's messages name them."""
    weights = merged["weights"]
    if weights is not None:
        if not isinstance(weights, (str, os.PathLike)):
            raise TypeError("weights must be the path of a mask picture or None, got %s" % type(weights).__name__)
        merged["weights"] = os.fspath(weights)
    if "weights_scale" in given and weights is None and merged["focus"] in (None, "none"):
        raise ValueError("weights_scale scales the weights of weights or focus; give one of them")
    probe = primova.Runner(np.zeros((2, 2, 3), np.uint8), weights=None if weights is None else np.zeros((2, 2), np.uint8),
                           weights_scale=merged["weights_scale"], focus=merged["focus"])
    # As documents spell it: "center" is "centre", "none" None.
    merged["focus"] = probe._options.get("weights", {}).get("focus")


def check_data_uri(encoding: str) -> None:
    if encoding not in DATA_URI_ENCODINGS:
        raise ValueError("data_uri must be 'percent' or 'base64', got %r" % (encoding,))


def normalise_options(options: Dict[str, Any]) -> Dict[str, Any]:
    """The options merged with DEFAULTS (and, for a placeholder, with
    PLACEHOLDER_DEFAULTS) and checked, in the form that goes to every task
    and into the manifest."""
    unknown = set(options) - set(DEFAULTS)
    if unknown:
        raise TypeError("unknown option(s): %s" % ", ".join(sorted(unknown)))
    merged = dict(DEFAULTS, **options)
    _check_web(merged)
    if merged["placeholder"]:
        merged.update({key: value for key, value in PLACEHOLDER_DEFAULTS.items() if key not in options})
    merged["kinds"] = _normalise_kinds(merged["kinds"])
    _check_sizes(merged)
    _check_weights(merged, options)
    # The module checks every step option and the seed, here, before
    # anything is submitted.
    probe = primova.Runner(np.zeros((2, 2, 3), np.uint8), seed=merged["seed"])
    probe.run(0, **step_options(merged))
    if merged["bounds"] is not None:
        merged["bounds"] = [float(value) for value in merged["bounds"]]
    # As JSON holds them in the manifest.
    if merged["alpha_range"] is not None:
        merged["alpha_range"] = [int(value) for value in merged["alpha_range"]]
    if merged["palette"] is not None and not isinstance(merged["palette"], (int, str)):
        merged["palette"] = [colour if isinstance(colour, str) else [int(value) for value in colour]
                             for colour in merged["palette"]]
    return merged


def fit_longer_side(size: Tuple[int, int], longer_side: int) -> Tuple[int, int]:
    """size scaled so that its longer side is longer_side, the other rounded
    half away from zero (at least 1), as the library's fitLongerSide does."""
    return primova._fit_longer_side(size, longer_side)


def step_options(options: Dict[str, Any]) -> Dict[str, Any]:
    """The options that go to Runner.run: an alpha range or a palette only
    when given (None there would end what alpha="auto" starts)."""
    return {key: options[key] for key in STEP_OPTIONS
            if options[key] is not None or key not in ("alpha_range", "palette")}
