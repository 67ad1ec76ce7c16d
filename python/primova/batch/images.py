# SPDX-License-Identifier: MIT
"""Images in and out of a task: decoding an input's bytes into the array a
runner searches on, and encoding the final image as PNG."""
import io
from typing import Tuple

from primova import _primova
from primova._pictures import rgb_image


class UnreadableImage(Exception):
    """An input that no retry can help: not an image, broken, or one that a
    runner cannot take; the message says which."""


def _working_size(width: int, height: int, longer_side: int) -> Tuple[int, int]:
    """The size whose longer side is longer_side; the shorter one rounded, at least 1."""
    if width >= height:
        return longer_side, max(1, int(height * longer_side / width + 0.5))
    return max(1, int(width * longer_side / height + 0.5)), longer_side


def _decode(data: bytes, resize: int):
    import numpy as np
    from PIL import Image, ImageOps, UnidentifiedImageError

    try:
        with Image.open(io.BytesIO(data)) as opened:
            opened.load()
            # Turned upright by its EXIF orientation, then converted as
            # Runner(...) converts a PIL image of that mode.
            image = rgb_image(ImageOps.exif_transpose(opened))
    except ValueError as error:
        raise UnreadableImage(str(error)) from None
    except UnidentifiedImageError:
        raise UnreadableImage("not an image file that PIL can read") from None
    except Exception as error:  # PIL raises many kinds for broken files
        raise UnreadableImage("%s: %s" % (type(error).__name__, error)) from None
    original = image.size
    if resize and max(image.size) > resize:
        image = image.resize(_working_size(image.width, image.height, resize), Image.LANCZOS)
    return np.asarray(image), original


def load_image(data: bytes, resize: int):
    """The image to search on, upright by its EXIF orientation and
    converted by its mode as Runner(...) converts a PIL image: an (H, W, 3)
    or (H, W, 4) uint8 array whose
    longer side is at most resize (0: full size), and the input's own
    (width, height). Raises UnreadableImage."""
    target, original = _decode(data, resize)
    try:
        # The module's own check of a runner's target, e.g. too small.
        _primova._check_target(target, "image")
    except (TypeError, ValueError) as error:
        raise UnreadableImage(str(error)) from None
    return target, original


def encode_png(current) -> bytes:
    from PIL import Image

    buffer = io.BytesIO()
    Image.fromarray(current, "RGBA").save(buffer, format="PNG")
    return buffer.getvalue()
