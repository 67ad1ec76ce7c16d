# SPDX-License-Identifier: MIT
"""The task: one image's bytes in, its outputs' bytes out. Runs on a worker,
so it touches no file."""
import time
from typing import Any, Dict, Optional, Sequence, Tuple

import primova

from .images import UnreadableImage, encode_jpeg, encode_png, load_image
from .inputs import is_video
from .options import JPEG_QUALITY, fit_longer_side, step_options
from .video import process_video
from .weights import weighted_runner


def _svg(runner, background, original: Tuple[int, int], options: Dict[str, Any]) -> str:
    if options["placeholder"]:
        # Sized by the page, at the input's aspect ratio: the tool's --placeholder.
        return primova.to_placeholder(runner, display_size=original, background=background, blur=options["blur"])
    # Shown at the input's size, or output_size on its longer side; the
    # viewBox stays the working size.
    output_size = options["output_size"]
    shown = original if output_size is None else fit_longer_side(original, output_size)
    return primova.to_svg(runner, background=background, display_size=shown, blur=options["blur"] or 0.0)


def _raster(runner, options: Dict[str, Any], original):
    """What the PNG and JPEG show: the shapes drawn anew on the start colour,
    at output_size or the working size, as the tool draws its raster outputs
    (the runner's own picture is composed otherwise and differs in edge
    pixels). primova.render clips to no bounds, so under bounds at the
    working size it is the runner's picture."""
    size = options["output_size"]
    if size is None:
        return runner.current if options["bounds"] is not None else primova.render(runner)
    if options["bounds"] is not None:
        return primova.render(runner, size)
    # At output_size, of the input's aspect ratio, as the SVG beside it.
    return primova.render(primova.to_document(runner, input_size=original), size)


def process_image(data: bytes, seed: int, options: Dict[str, Any], formats: Sequence[str],
                  mask: Optional[bytes] = None) -> Dict[str, Any]:
    """Approximate one encoded image; return its outputs as bytes. mask: the
    bytes of the weights' mask picture (see weights).

    An image that cannot be decoded, or is too small, gives {"error": ...}:
    retrying would not help. Anything else that goes wrong raises, so that
    Dask retries the task.
    """
    if is_video(data[:12]):
        return process_video(data, seed, options, formats, mask)
    started = time.perf_counter()
    try:
        target, original = load_image(data, options["resize"])
    except UnreadableImage as error:
        return {"error": str(error)}
    runner = weighted_runner(target, seed, mask, options, original)
    runner.run(options["shapes"], **step_options(options))
    if options["refine"] is not None:
        runner.refine(options["refine"], threads=options["threads"])
    outputs: Dict[str, bytes] = {}
    raster = None
    for fmt in formats:
        if fmt == "svg":
            # A picture with transparency starts from nothing: no background.
            # An opaque one from its average colour, or the refined one.
            opaque = bool((target[..., 3] == 255).all()) if target.shape[-1] == 4 else True
            background = runner._start_color if opaque else None
            outputs[fmt] = _svg(runner, background, original, options).encode("utf-8")
        elif fmt == "json":
            # The shape document: the library's shapes and what carrying the run on needs.
            outputs[fmt] = primova.to_document_json(runner, input_size=original).encode("utf-8") + b"\n"
        elif fmt in ("png", "jpg"):
            if raster is None:
                raster = _raster(runner, options, original)
            outputs[fmt] = encode_png(raster) if fmt == "png" else encode_jpeg(raster, JPEG_QUALITY)
    return {
        "outputs": outputs,
        "score": runner.score,
        "shapes": len(runner.results),
        "width": runner.width,
        "height": runner.height,
        "input_size": list(original),
        "seconds": time.perf_counter() - started,
    }
