#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures what --weights buys: the error inside a region that the mask
favours, and what the rest of the picture pays for it.

For each photo a mask of its own size is drawn, a white ellipse on black
round a region of about a tenth of the picture (a face, a cup, a head).
The tool runs once without and once with --weights (at --weights-scale,
the tool's default unless given), the same seed, shapes and options otherwise, and the PNG
outputs are compared with the photo at its own size, premultiplied RGBA:
the RMS inside the ellipse, and over the whole picture (sqrt of the mean
squared channel difference, / 255, as the tool's unweighted score). Prints
a Markdown table. Results repeat exactly from run to run. Needs
python3-pil and numpy (Debian's python3, hence the interpreter line).

    tools/measure_weights.py build/tools/primova
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Photo, region: centre and radii as fractions of the width and height.
REGIONS = [
    ("tests/data/chelsea.png", "the eyes", (0.53, 0.40, 0.28, 0.115)),
    ("tests/data/coffee.png", "the crema", (0.486, 0.354, 0.17, 0.19)),
    ("tests/data/horse.png", "head and neck", (0.82, 0.25, 0.15, 0.20)),
    ("tests/data/clock_motion.png", "the clock", (0.54, 0.50, 0.17, 0.19)),
]


def ellipse(width, height, region):
    cx, cy, rx, ry = region
    y, x = numpy.mgrid[0:height, 0:width]
    u = (x + 0.5 - cx * width) / (rx * width)
    v = (y + 0.5 - cy * height) / (ry * height)
    return u * u + v * v <= 1.0


def premultiplied(path):
    pixels = numpy.asarray(Image.open(path).convert("RGBA"), dtype=numpy.float64)
    pixels[:, :, :3] *= pixels[:, :, 3:4] / 255.0
    return pixels


def rms(a, b, where=None):
    squared = ((a - b) ** 2).mean(axis=2)
    if where is not None:
        squared = squared[where]
    return float(numpy.sqrt(squared.mean())) / 255.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool", help="the primova binary")
    parser.add_argument("-n", "--shapes", type=int, default=300)
    parser.add_argument("--scale", type=int, help="--weights-scale (default: the tool's)")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("extra", nargs="*", help="more tool options (after --)")
    args = parser.parse_args()

    print("| photo | region | share | RMS in region, plain | weighted | change | whole, plain | weighted | change |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as folder:
        for name, label, region in REGIONS:
            photo = os.path.join(REPO, name)
            with Image.open(photo) as image:
                width, height = image.size
            inside = ellipse(width, height, region)
            mask = os.path.join(folder, "mask.png")
            Image.fromarray((inside * 255).astype(numpy.uint8)).save(mask)
            target = premultiplied(photo)
            scores = {}
            for mode, weights in (("plain", []), ("weighted", ["--weights", mask] + ([] if args.scale is None else ["--weights-scale", str(args.scale)]))):
                out = os.path.join(folder, mode + ".png")
                subprocess.run([args.tool, photo, "-n", str(args.shapes), "--seed", str(args.seed), "-q", "-o", out,
                                *weights, *args.extra], check=True)
                drawn = premultiplied(out)
                scores[mode] = (rms(target, drawn, inside), rms(target, drawn))
            plain, weighted = scores["plain"], scores["weighted"]
            print("| %s | %s | %.1f %% | %.5f | %.5f | %+.1f %% | %.5f | %.5f | %+.1f %% |" % (
                os.path.basename(name), label, 100.0 * inside.mean(), plain[0], weighted[0],
                100.0 * (weighted[0] / plain[0] - 1.0), plain[1], weighted[1], 100.0 * (weighted[1] / plain[1] - 1.0)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
