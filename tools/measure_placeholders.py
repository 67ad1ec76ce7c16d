#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures the primova tool's web placeholders: their size and their time.

Prints Markdown tables: the bytes of --placeholder SVGs (raw, gzip -9 and
as a percent-encoded data URI) at each shape count on each photo; the
wall-clock seconds of one whole run (decoding, search, writing) at each
working size, the median of --repeat runs; and, with --choices, how close
what a placeholder shows comes to the photo for other kinds and grids: the
RMS difference (over RGB, divided by 255) between rsvg-convert's rendering
at the photo's size and the photo blurred as much (PIL's GaussianBlur of
the same share of the longer side), both shown on white. Sizes repeat exactly; times do not.
Needs python3-pil and numpy (Debian's python3, hence the interpreter line)
and, for --choices, rsvg-convert. docs/placeholder.md holds its tables.

    tools/measure_placeholders.py build/tools/primova tests/data/*.png
"""
import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image, ImageFilter


def placeholder(tool, photo, extra):
    """The --placeholder SVG, without its final newline."""
    out = subprocess.run([tool, photo, "--placeholder", "-q", "-o", "-"] + extra, check=True,
                         capture_output=True).stdout
    return out[:-1] if out.endswith(b"\n") else out


def data_uri_bytes(tool, photo, extra):
    """Bytes of the tool's percent-encoded data URI, without its newline."""
    out = subprocess.run([tool, photo, "--placeholder", "--data-uri", "-q", "-o", "-"] + extra, check=True,
                         capture_output=True).stdout
    return len(out) - 1


def seconds(tool, photo, extra, repeat):
    """The median wall-clock seconds of one whole placeholder run."""
    with tempfile.TemporaryDirectory() as work:
        output = os.path.join(work, "p.svg")
        times = []
        for _ in range(repeat):
            started = time.perf_counter()
            subprocess.run([tool, photo, "--placeholder", "-q", "-o", output] + extra, check=True)
            times.append(time.perf_counter() - started)
    return statistics.median(times)


def over_white(image):
    """An RGBA picture as a page shows it on white, as RGB floats."""
    rgba = numpy.asarray(image.convert("RGBA"), dtype=numpy.float64)
    alpha = rgba[..., 3:] / 255.0
    return rgba[..., :3] * alpha + 255.0 * (1.0 - alpha)


def shown_difference(tool, photo, extra):
    """How far the placeholder, as rsvg-convert shows it, is from the photo
    blurred alike, both on white."""
    with tempfile.TemporaryDirectory() as work:
        svg = os.path.join(work, "p.svg")
        png = os.path.join(work, "p.png")
        subprocess.run([tool, photo, "--placeholder", "-q", "-o", svg] + extra, check=True)
        with Image.open(photo) as image:
            width, height = image.size
            page = Image.fromarray(over_white(image).round().astype(numpy.uint8), "RGB")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png, svg], check=True)
        with Image.open(png) as image:
            shown = over_white(image)
        blurred = numpy.asarray(page.filter(ImageFilter.GaussianBlur(max(width, height) / 32)), dtype=numpy.float64)
        return float(numpy.sqrt(numpy.mean((shown - blurred) ** 2)) / 255.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool")
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--shapes", default="10,20,50", help="shape counts of the size table")
    parser.add_argument("--sizes", default="128,256", help="working sizes (-r) of the time table")
    parser.add_argument("--repeat", type=int, default=7, help="runs per time, of which the median is shown")
    parser.add_argument("--choices", action="store_true", help="also compare kinds and grids")
    args = parser.parse_args()
    names = [os.path.splitext(os.path.basename(photo))[0] for photo in args.photos]

    print("Bytes of the placeholder SVG: raw / gzip -9 / percent-encoded data URI\n")
    print("| shapes | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for shapes in args.shapes.split(","):
        cells = []
        for photo in args.photos:
            svg = placeholder(args.tool, photo, ["-n", shapes])
            uri = data_uri_bytes(args.tool, photo, ["-n", shapes])
            cells.append("%d / %d / %d" % (len(svg), len(gzip.compress(svg, 9, mtime=0)), uri))
        print("| %s | %s |" % (shapes, " | ".join(cells)))

    print("\nSeconds of one whole run (decode, search, write), median of %d\n" % args.repeat)
    print("| -r | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for size in args.sizes.split(","):
        cells = ["%.3f" % seconds(args.tool, photo, ["-r", size], args.repeat) for photo in args.photos]
        print("| %s | %s |" % (size, " | ".join(cells)))

    if args.choices:
        print("\nWhat the placeholder shows against the photo blurred alike, on white (RMS / 255), "
              "and gzip -9 bytes\n")
        print("| -k | -r | " + " | ".join(names) + " |")
        print("|---|---|" + "---|" * len(names))
        for kinds in ("rotated_ellipse", "rotated_rectangle,rotated_ellipse", "ellipse", "triangle", "all"):
            for size in ("64", "128"):
                extra = ["-k", kinds, "-r", size]
                cells = ["%.4f / %d" % (shown_difference(args.tool, photo, extra),
                                        len(gzip.compress(placeholder(args.tool, photo, extra), 9, mtime=0)))
                         for photo in args.photos]
                print("| %s | %s | %s |" % (kinds, size, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
