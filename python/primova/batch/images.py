# SPDX-License-Identifier: MIT
"""Images in and out of a task: decoding an input's bytes into the array a
runner searches on, and encoding the final image as PNG (with the tool's
encoder) or JPEG."""
import io

from primova import DEFAULT_MAX_PIXELS, _primova


class UnreadableImage(Exception):
    """An input that no retry can help: not an image, broken, or one that a
    runner cannot take; the message says which."""


def load_image(data: bytes, resize: int):
    """The image to search on, decoded and resized by the picture pipeline
    of primova.load and the tool (format by content, upright by its EXIF
    orientation): an (H, W, 4) uint8 array whose longer side is at most
    resize (0: full size), and the input's own (width, height). Raises
    UnreadableImage."""
    try:
        # The decoder's one-line reason; the report names the file.
        target, original = _primova._load(data, resize, DEFAULT_MAX_PIXELS, "")
    except ValueError as error:
        raise UnreadableImage(str(error)) from None
    except MemoryError:
        raise UnreadableImage("not enough memory to decode the picture") from None
    try:
        # The module's own check of a runner's target, e.g. too small.
        _primova._check_target(target, "image")
    except (TypeError, ValueError) as error:
        raise UnreadableImage(str(error)) from None
    return target, original


def encode_png(picture) -> bytes:
    """The picture as the tool writes its PNGs, byte for byte: RGB when
    every pixel is opaque, else RGBA."""
    return _primova._encode_png(picture)


def encode_jpeg(current, quality: int) -> bytes:
    """The final image as JPEG; like the tool's, it drops the alpha channel."""
    from PIL import Image

    buffer = io.BytesIO()
    Image.fromarray(current, "RGBA").convert("RGB").save(buffer, format="JPEG", quality=quality, optimize=True)
    return buffer.getvalue()
