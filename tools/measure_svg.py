#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures how closely the primova tool's SVG shows its own picture.

For each shape kind (and the default run), runs the tool on each photo with
-o out.svg -o out.png, renders the SVG with rsvg-convert at the PNG's size
and prints the RMS difference over the four channels in levels of 255, as a
Markdown table; the default run's row also gives the PNG's and the SVG's
difference to the photo. The last row is the default run's count of
rectangles: their SVG covers exactly the raster's pixels, so what still
parts it from the PNG is the renderer's compositing alone. --baseline names
a second tool whose figures are printed beside (for example a build from
before a change). --renderer chromium draws each SVG in Debian's chromium
instead, as a page shows it (tools/render_svg_chromium.mjs). Extra arguments
after -- go to every run (-r 200 draws the PNG 3 times the working grid).
Needs python3-pil and numpy (Debian's python3, hence the interpreter line)
and rsvg-convert, or node and web/test's packages for chromium. docs/svg.md
holds its tables.

    tools/measure_svg.py build/tools/primova examples/chelsea.png
    tools/measure_svg.py build/tools/primova tests/data/coffee.png -- -r 200
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

KINDS = ["rectangle", "rotated_rectangle", "triangle", "ellipse", "rotated_ellipse", "circle", "line", "polyline",
         "quadratic_bezier"]


def pixels(path):
    return numpy.asarray(Image.open(path).convert("RGBA"), dtype=numpy.float64)


def rms(a, b):
    return float(numpy.sqrt(numpy.mean((a - b) ** 2)))


CHROMIUM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_svg_chromium.mjs")


def render(renderer, svg, width, height, folder):
    """The SVG drawn at width x height, as RGBA pixels."""
    if renderer == "chromium":
        raw = os.path.join(folder, "shown.rgba")
        subprocess.run(["node", CHROMIUM, svg, str(width), str(height), raw], check=True)
        with open(raw, "rb") as f:
            return numpy.frombuffer(f.read(), dtype=numpy.uint8).reshape(height, width, 4).astype(numpy.float64)
    shown = os.path.join(folder, "shown.png")
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", shown, svg], check=True)
    return pixels(shown)


def measure(tool, photo, args, extra, renderer, folder):
    """(SVG against PNG, PNG against photo, SVG against photo) in levels."""
    svg, png = (os.path.join(folder, name) for name in ("out.svg", "out.png"))
    subprocess.run([tool, photo, "-q", "-o", svg, "-o", png] + args + extra, check=True)
    picture = pixels(png)
    height, width = picture.shape[:2]
    rendered, target = render(renderer, svg, width, height, folder), pixels(photo)
    if target.shape != picture.shape:
        return rms(rendered, picture), None, None
    return rms(rendered, picture), rms(picture, target), rms(rendered, target)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--baseline", help="a second tool, measured alike")
    parser.add_argument("--shapes", type=int, default=300, help="shapes per kind (the default run keeps its own)")
    parser.add_argument("--renderer", choices=["rsvg", "chromium"], default="rsvg",
                        help="rsvg-convert, or Debian's chromium drawing the SVG into a canvas")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:split])
    extra = argv[split + 1:]
    tools = [options.tool] + ([options.baseline] if options.baseline else [])
    with tempfile.TemporaryDirectory() as folder:
        for photo in options.photos:
            print(f"{os.path.basename(photo)} {' '.join(extra)}: SVG ({options.renderer}) against PNG, "
                  "RMS in levels of 255" + (" (this tool / baseline)" if options.baseline else ""))
            print()
            print("| kind | SVG against PNG | PNG against photo | SVG against photo |")
            print("|---|---:|---:|---:|")
            rows = [(kind, ["-k", kind, "-n", str(options.shapes)], False) for kind in KINDS]
            rows += [("default", [], True), ("default run's count of rectangles", ["-k", "rectangle"], True)]
            for label, args, whole in rows:
                figures = [measure(tool, photo, args, extra, options.renderer, folder) for tool in tools]
                cells = []
                for i in range(3):
                    values = [f[i] for f in figures]
                    cells.append(" / ".join("–" if v is None else f"{v:.2f}" for v in values))
                if not whole:
                    cells[1] = cells[2] = ""
                print(f"| {label} | " + " | ".join(cells) + " |")
                sys.stdout.flush()
            print()


if __name__ == "__main__":
    main()
