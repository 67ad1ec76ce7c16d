# SPDX-License-Identifier: MIT
"""The batch's mask of weights: one picture for every image, read by the
calling process and refused there before any work, then read by each task
at its image's working size.

A mask of an image's own size is resized exactly as the image is, one of
its working size taken as it is (both as the tool's --weights); one of any
other size is stretched to the working size, so that photos of many sizes
can share one mask.
"""
from pathlib import Path
from typing import Any, Dict, Optional, Tuple

import primova
from primova import DEFAULT_MAX_PIXELS, _primova
from primova._video import MaskPicture

from .inputs import printable
from .outputs import sha256


def read_mask(options: Dict[str, Any]) -> Optional[bytes]:
    """The bytes of the weights' mask picture (None without one), which
    decode; records their digest in options, so a changed mask redoes the
    images. Raises ValueError naming the file."""
    name = options["weights"]
    if name is None:
        return None
    try:
        data = Path(name).read_bytes()
    except OSError as error:
        raise ValueError("weights: cannot read %s: %s" % (printable(name), error.strerror or error)) from None
    _primova._load(data, 0, DEFAULT_MAX_PIXELS, "weights: " + printable(name))
    options["weights_sha256"] = sha256(data)
    return data


def weighted_runner(target, seed: int, mask: Optional[bytes], options: Dict[str, Any],
                    original: Tuple[int, int]) -> Any:
    """The runner of an image of size original, weighted as the options
    say; its mask named as given, as the tool names its --weights."""
    weighting = {"weights_scale": options["weights_scale"], "focus": options["focus"]}
    if mask is not None:
        working = (target.shape[1], target.shape[0])
        weighting["weights"] = _primova._load_mask(mask, options["resize"], DEFAULT_MAX_PIXELS, original, working,
                                                   printable(options["weights"]), True)
    runner = primova.Runner(target, seed=seed, **weighting)
    if mask is not None:
        runner._name_weights(options["weights"])
    return runner


def clip_weighting(mask: Optional[bytes], options: Dict[str, Any]) -> Dict[str, Any]:
    """approximate_video's weights, weights_scale and focus."""
    return {"weights": None if mask is None else MaskPicture(mask, options["weights"], stretch=True),
            "weights_scale": options["weights_scale"], "focus": options["focus"]}
