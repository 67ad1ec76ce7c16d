# SPDX-License-Identifier: MIT
"""PIL images of every mode and grey arrays: the RGBA target a runner sees, in
the module and in the batch."""
import io

import numpy as np
import pytest
from PIL import Image

import primova
from primova import batch

HEIGHT, WIDTH = 6, 16
X = np.arange(WIDTH) * 17  # 0 .. 255
GREY = np.tile(X, (HEIGHT, 1)).astype(np.uint8)
ALPHA = np.tile((np.arange(HEIGHT) * 50)[:, None], (1, WIDTH)).astype(np.uint8)
SOURCE = np.dstack([GREY, 255 - GREY, np.tile((np.arange(HEIGHT) * 51)[:, None], (1, WIDTH))]).astype(np.uint8)
# Low bytes that a 16-bit picture adds below the 8-bit gradient.
LOW = np.tile((np.arange(WIDTH) * 37) % 256, (HEIGHT, 1))
PALETTE = np.array([[255, 0, 0], [0, 255, 0], [0, 0, 255], [9, 99, 199]], np.uint8)
INDICES = np.tile(np.arange(WIDTH) % 4, (HEIGHT, 1)).astype(np.uint8)


def rgba(rgb, alpha=255):
    return np.dstack([rgb, np.broadcast_to(np.uint8(alpha), rgb.shape[:2])]).astype(np.uint8)


def grey_rgba(grey, alpha=255):
    return rgba(np.dstack([grey] * 3), alpha)


def reopened(image, **options):
    """The image saved as a PNG and opened again, as a user's file would be."""
    data = io.BytesIO()
    image.save(data, format="PNG", **options)
    data.seek(0)
    opened = Image.open(data)
    opened.load()
    return opened


def palette_image(mode, pixels):
    image = Image.frombytes(mode, (WIDTH, HEIGHT), pixels.tobytes())
    image.putpalette(PALETTE.tobytes())
    return image


def rgba_palette():
    image = Image.frombytes("P", (WIDTH, HEIGHT), INDICES.tobytes())
    image.putpalette(np.hstack([PALETTE, [[255], [60], [0], [255]]]).astype(np.uint8).tobytes(), "RGBA")
    return image


def transparent_rgb():
    image = Image.fromarray(SOURCE)
    image.info["transparency"] = tuple(int(v) for v in SOURCE[2, 3])
    return image


def sixteen_bit_values():
    values = (GREY.astype(np.int32) * 256 + LOW).astype(np.int32)
    values[0, 0], values[0, -1] = -1000, 100000  # beyond 16 bits: clamped, GREY is 0 and 255 there
    return values


def premultiplied():
    # PIL makes La only from raw data; alpha of at least 128 keeps the grey.
    alpha = np.maximum(ALPHA, 128).astype(np.uint16)
    grey = (GREY * alpha // 255).astype(np.uint8)
    return Image.frombytes("La", (WIDTH, HEIGHT), np.dstack([grey, alpha.astype(np.uint8)]).tobytes())


# (mode, image maker, expected RGBA target, tolerance per channel)
MODES = [
    ("RGB", lambda: Image.fromarray(SOURCE), rgba(SOURCE), 0),
    ("RGBA", lambda: Image.fromarray(rgba(SOURCE, ALPHA)), rgba(SOURCE, ALPHA), 0),
    ("RGB transparent colour", transparent_rgb,
     rgba(SOURCE, np.where((SOURCE == SOURCE[2, 3]).all(axis=2), 0, 255)), 0),
    ("RGBX", lambda: Image.fromarray(SOURCE).convert("RGBX"), rgba(SOURCE), 0),
    ("L", lambda: Image.fromarray(GREY), grey_rgba(GREY), 0),
    ("LA", lambda: Image.fromarray(np.dstack([GREY, ALPHA]), "LA"), grey_rgba(GREY, ALPHA), 0),
    ("La", premultiplied, grey_rgba(GREY, np.maximum(ALPHA, 128)), 2),
    ("P transparent index", lambda: reopened(palette_image("P", INDICES), transparency=2),
     rgba(PALETTE[INDICES], np.where(INDICES == 2, 0, 255)), 0),
    ("P RGBA palette", rgba_palette, rgba(PALETTE[INDICES], np.array([255, 60, 0, 255], np.uint8)[INDICES]), 0),
    ("PA", lambda: palette_image("PA", np.dstack([INDICES, ALPHA])), rgba(PALETTE[INDICES], ALPHA), 0),
    ("1", lambda: Image.fromarray(GREY > 127), grey_rgba(np.where(GREY > 127, 255, 0)), 0),
    ("I 16-bit PNG", lambda: reopened(Image.fromarray((GREY.astype(np.uint16) * 256 + LOW).astype(np.uint16))),
     grey_rgba(GREY), 0),
    ("I clamped", lambda: Image.fromarray(sixteen_bit_values()), grey_rgba(GREY), 0),
    ("I 16-bit transparent", lambda: reopened(Image.fromarray(GREY.astype(np.int32) * 256), transparency=17 * 256),
     grey_rgba(GREY, np.where(GREY == 17, 0, 255)), 0),
    ("I;16", lambda: Image.fromarray((GREY.astype(np.uint16) * 256 + LOW).astype(np.uint16)), grey_rgba(GREY), 0),
    ("I;16B", lambda: Image.fromarray((GREY.astype(np.uint16) * 256 + LOW).astype(">u2")), grey_rgba(GREY), 0),
    ("F", lambda: Image.fromarray(GREY.astype(np.float32) + 0.25), grey_rgba(GREY), 0),
    # PIL's own colour conversions, within the error of its round trip from RGB.
    ("CMYK", lambda: Image.fromarray(SOURCE).convert("CMYK"), rgba(SOURCE), 0),
    ("YCbCr", lambda: Image.fromarray(SOURCE).convert("YCbCr"), rgba(SOURCE), 3),
    ("HSV", lambda: Image.fromarray(SOURCE).convert("HSV"), rgba(SOURCE), 6),
    ("LAB", lambda: Image.fromarray(SOURCE).convert("LAB"), rgba(SOURCE), 32),
    ("numpy grey", lambda: GREY, grey_rgba(GREY), 0),
    ("numpy grey, strided", lambda: GREY[::-1, ::-1], grey_rgba(GREY[::-1, ::-1]), 0),
]


@pytest.mark.parametrize("name, make, expected, tolerance", MODES, ids=[m[0] for m in MODES])
def test_every_mode_gives_the_right_rgba_target(name, make, expected, tolerance):
    image = make()
    if isinstance(image, Image.Image):
        assert image.mode == name.split()[0]
    target = primova.Runner(image).target
    assert target.shape == (HEIGHT, WIDTH, 4) and target.dtype == np.uint8
    error = np.abs(target.astype(int) - expected.astype(int))
    assert error.max() <= tolerance, "largest error %d at %s" % (error.max(), np.unravel_index(error.argmax(), error.shape))
    assert (target[..., 3] == expected[..., 3]).all(), "alpha is exact"
    # The other ways in take images the same way.
    assert (primova.approximate(image, shapes=0).target == target).all()
    # A start is searched premultiplied and shown straight again, so its
    # colours come back as exactly as their alpha holds them.
    def premultiplied(rgba):
        rgba = rgba.astype(np.uint32)
        return np.dstack([(rgba[..., :3] * rgba[..., 3:] + 127) // 255, rgba[..., 3]])
    assert (premultiplied(primova.Runner(SOURCE, start=image).current) == premultiplied(target)).all()
    assert primova.average_color(image) == primova.average_color(target)


REFUSED = [
    (lambda: primova.Runner(Image.new("I;16N", (4, 4))), "target: a PIL image of mode 'I;16N'"),
    (lambda: primova.Runner(SOURCE[:4, :4], start=Image.new("I;16N", (4, 4))), "start: a PIL image of mode 'I;16N'"),
    (lambda: primova.Runner(np.zeros((8, 8, 2), np.uint8)), "target must have shape (height, width) for grey, "
     "(height, width, 3) for RGB or (height, width, 4) for RGBA, got shape (8, 8, 2)"),
    (lambda: primova.Runner(np.zeros((8, 8, 1, 1), np.uint8)), "got shape (8, 8, 1, 1)"),
    (lambda: primova.Runner(np.zeros(8, np.uint8)), "got shape (8,)"),
    (lambda: primova.Runner(Image.new("L", (1, 5))), "target must be at least 2 x 2 pixels, got 1 x 5"),
]


@pytest.mark.parametrize("call, text", REFUSED, ids=[r[1] for r in REFUSED])
def test_refusals_name_the_mode_or_shape_and_the_fix(call, text):
    with pytest.raises(ValueError) as raised:
        call()
    assert text in str(raised.value)
    if "mode" in text:
        assert str(raised.value).endswith("convert it with image.convert('RGB') first")


def sixteen_bit_gradient_png(orientation=None):
    """A 16-bit grey PNG: a horizontal gradient over the full 16-bit range,
    and its grey as the picture pipeline reads it (the tool too): scaled to
    8 bits with rounding, as libpng's png_set_scale_16 does."""
    values = np.tile(np.linspace(0, 65535, 40), (28, 1)).astype(np.uint16)
    options = {}
    if orientation is not None:
        exif = Image.Exif()
        exif[0x0112] = orientation
        options["exif"] = exif
    data = io.BytesIO()
    Image.fromarray(values).save(data, format="PNG", **options)
    scaled = ((values.astype(np.uint32) * 255 + 32767) // 65535).astype(np.uint8)
    return data.getvalue(), grey_rgba(scaled)[..., :3]


def test_batch_reads_a_16_bit_grey_png_as_its_gradient():
    data, expected = sixteen_bit_gradient_png()
    target, size = batch.images.load_image(data, 0)
    assert size == (40, 28) and (target[..., :3] == expected).all() and (target[..., 3] == 255).all()
    outcome = batch.process_image(data, 0, batch.options.normalise_options(dict(shapes=30)), ["png"])
    with Image.open(io.BytesIO(outcome["outputs"]["png"])) as result:
        mean = np.asarray(result.convert("RGB"), dtype=float).mean()
    assert abs(mean - expected.mean()) < 8, (mean, expected.mean())


@pytest.mark.skipif(not primova._primova._APPLIES_ORIENTATION,
                    reason="this build's picture pipeline reads no EXIF orientation")
def test_batch_turns_a_picture_upright_by_its_exif_orientation():
    data, expected = sixteen_bit_gradient_png(orientation=6)  # stored turned left: turn it right
    target, size = batch.images.load_image(data, 0)
    assert size == (28, 40) and (target[..., :3] == np.rot90(expected, -1)).all()

