# SPDX-License-Identifier: MIT
"""The task of a clip: its frames in shapes (primova.approximate_video), the
clip document as its JSON and its first frame, the poster, as its SVG, PNG
and JPEG. Runs on a worker, so it touches no file but a temporary copy of
the clip for FFmpeg to read."""
import os
import tempfile
import time
from typing import Any, Dict, Optional, Sequence

import primova
from primova._video import _frame_document

from .images import encode_jpeg, encode_png
from .options import JPEG_QUALITY, fit_longer_side, step_options
from .weights import clip_weighting


def _poster(frame, fmt: str, options: Dict[str, Any]) -> bytes:
    """The first frame as the picture formats show an image."""
    if fmt == "svg":
        shown = frame.input_size if options["output_size"] is None else fit_longer_side(frame.input_size,
                                                                                      options["output_size"])
        if options["placeholder"]:
            svg = primova.to_placeholder(frame.results, frame.width, frame.height, display_size=frame.input_size,
                                         background=frame.start_color, blur=options["blur"])
        else:
            svg = primova.to_svg(frame.results, frame.width, frame.height, background=frame.start_color,
                                 display_size=None if shown == (frame.width, frame.height) else shown,
                                 blur=options["blur"] or 0.0)
        return svg.encode("utf-8")
    picture = primova.render(_frame_document(frame), options["output_size"] or max(frame.width, frame.height))
    return encode_png(picture) if fmt == "png" else encode_jpeg(picture, JPEG_QUALITY)


def process_video(data: bytes, seed: int, options: Dict[str, Any], formats: Sequence[str],
                  mask: Optional[bytes] = None) -> Dict[str, Any]:
    """Approximate one clip; return its outputs as bytes, as process_image
    does for a picture. A clip that cannot be read, or options a clip does
    not take (bounds, refine, an alpha range, a palette), give {"error": ...}."""
    started = time.perf_counter()
    if options["bounds"] is not None:
        return {"error": "a clip takes no placement bounds"}
    if options["alpha"] == "auto" or options["alpha_range"] is not None or options["palette"] is not None:
        return {"error": "a clip takes no alpha range or palette: give alpha a number"}
    if options["refine"] is not None:
        return {"error": "a clip takes no refine: each frame after the first is refined from the one before"}
    if not primova._primova.VIDEO_SUPPORTED:
        return {"error": "this primova was built without video support (FFmpeg's libraries)"}
    step = {name: value for name, value in step_options(options).items()
            if name not in ("bounds", "alpha_range", "palette")}
    with tempfile.TemporaryDirectory(prefix="primova-clip-") as folder:
        path = os.path.join(folder, "clip")
        with open(path, "wb") as file:
            file.write(data)
        try:
            frames = list(primova.approximate_video(path, options["shapes"], seed=seed, resize=options["resize"],
                                                    **step, **clip_weighting(mask, options)))
        except ValueError as error:
            # The reader's reason, without the temporary name.
            return {"error": str(error).replace(path + ": ", "")}
    if not frames:
        return {"error": "the clip holds no frames"}
    outputs: Dict[str, bytes] = {}
    for fmt in formats:
        outputs[fmt] = (primova.to_clip_document_json(frames).encode("utf-8") if fmt == "json"
                        else _poster(frames[0], fmt, options))
    first = frames[0]
    return {
        "outputs": outputs,
        "score": sum(f.score for f in frames) / len(frames),
        "shapes": len(first.results),
        "frames": len(frames),
        "width": first.width,
        "height": first.height,
        "input_size": list(first.input_size),
        "seconds": time.perf_counter() - started,
    }
