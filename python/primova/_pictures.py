# SPDX-License-Identifier: MIT
"""PIL images of every mode as the RGB or RGBA pixels a runner takes.

Shared by Runner(...) (through the extension) and the batch, so a picture
gives the same target whichever way it comes in.
"""
import sys
from typing import Any, Optional

# Taken as they are.
_DIRECT = ("RGB", "RGBA")
# PIL's own convert() gives the right colours: grey and bilevel spread over
# the three channels, palettes looked up (with their transparency),
# CMYK, YCbCr, LAB and HSV through PIL's colour conversions, 0..255 floats
# truncated, padding dropped, premultiplied alpha undone.
_PIL_CONVERTS = ("L", "LA", "P", "PA", "1", "F", "CMYK", "YCbCr", "LAB", "HSV", "RGBX", "RGBa")
# 16-bit grey: PIL opens 16-bit PNGs as "I" and 16-bit TIFFs as "I;16".
# PIL's convert() clamps these to 0..255, which makes a 16-bit picture
# almost white; the top byte keeps its gradient, as an 8-bit decoder does.
_SIXTEEN_BIT = ("I", "I;16", "I;16L", "I;16B")
_ALPHA_MODES = ("RGBA", "LA", "La", "PA", "RGBa")


def _refuse(name: str, mode: str, reason: str):
    raise ValueError("%s: a PIL image of mode %r %s: convert it with image.convert('RGB') first"
                     % (name, mode, reason))


def _sixteen_bit(image: Any, name: str):
    import numpy as np
    from PIL import Image

    try:
        values = np.asarray(image)
    except Exception:  # PIL has no array form for some byte orders
        _refuse(name, image.mode, "cannot be read as 16-bit grey")
    if values.ndim != 2:
        _refuse(name, image.mode, "cannot be read as 16-bit grey")
    wide = np.clip(values.astype(np.int64), 0, 65535)
    grey = (wide >> 8).astype(np.uint8)
    transparent = image.info.get("transparency")
    if isinstance(transparent, int):
        alpha = np.where(wide == transparent, 0, 255).astype(np.uint8)
        return Image.fromarray(np.dstack([grey, grey, grey, alpha]), "RGBA")
    return Image.fromarray(np.dstack([grey, grey, grey]), "RGB")


def rgb_image(image: Any, name: str = "image"):
    """The PIL image as a PIL image of mode RGB, or RGBA when it has alpha
    or a transparent colour. Raises ValueError naming the mode for modes
    that cannot be converted sensibly."""
    mode = image.mode
    has_transparency = "transparency" in image.info or (
        mode == "P" and image.palette is not None and image.palette.mode == "RGBA")
    if mode == "RGBA" or (mode == "RGB" and not has_transparency):
        return image
    if mode in _SIXTEEN_BIT:
        return _sixteen_bit(image, name)
    if mode == "La":
        # PIL converts premultiplied grey only to LA.
        image, mode = image.convert("LA"), "LA"
    if mode in _PIL_CONVERTS or mode in _DIRECT:
        try:
            return image.convert("RGBA" if mode in _ALPHA_MODES or has_transparency else "RGB")
        except (ValueError, OSError):
            _refuse(name, mode, "cannot be converted to RGB")
    _refuse(name, mode, "is not supported")


def pil_array(image: Any, name: str) -> Optional[Any]:
    """None when image is not a PIL image; otherwise its pixels as an
    (H, W, 3) or (H, W, 4) uint8 array (see rgb_image)."""
    # Without PIL imported, nothing can be a PIL image: no import needed.
    module = sys.modules.get("PIL.Image")
    if module is None or not isinstance(image, module.Image):
        return None
    import numpy as np

    return np.asarray(rgb_image(image, name))



def loaded_input_size(image: Any) -> Optional[Any]:
    """The input_size primova.load gave image, or None."""
    # Nothing can be a LoadedPicture before primova.load has run.
    module = sys.modules.get("primova._loaded")
    if module is None or not isinstance(image, module.LoadedPicture):
        return None
    return image.input_size
