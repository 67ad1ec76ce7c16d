#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures score against run time for candidate defaults of the primova tool.

Runs the tool on the sample photos for every combination of shape kinds,
working size and shape count given, and prints a Markdown table: the score
of the PNG output against the photo, at the photo's size so that working
sizes compare fairly, the wall-clock seconds of the search, and in brackets
the CPU seconds of the whole run, which a busy machine disturbs less.
Scores repeat exactly from run to run; times do not, so --repeat keeps the
fastest. Needs python3-pil and numpy (Debian's python3, hence the
interpreter line). The defaults in tools/options.h come from its tables in
docs/defaults.md.

    tools/measure_defaults.py build/tools/primova tests/data/chelsea.png tests/data/coffee.png
"""
import argparse
import json
import math
import os
import resource
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

KINDS = [
    "triangle",
    "rotated_ellipse",
    "rotated_rectangle",
    "ellipse",
    "triangle,rotated_ellipse",
    "triangle,rotated_rectangle,rotated_ellipse",
    "all",
]


def run(tool, photo, kinds, shapes, resize, extra, workers=None):
    """Returns (search seconds, CPU seconds of the whole run, score of the PNG against the photo)."""
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "run.jsonl")
        png = os.path.join(work, "out.png")
        command = [tool, photo, "-q", "-k", kinds, "-n", str(shapes), "-r", str(resize),
                   "--log", log, "-o", png] + extra
        if workers is not None:
            command += ["--workers", str(workers)]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        with open(log) as f:
            seconds = json.loads(f.readlines()[-1])["elapsed"]
        return seconds, cpu, difference(png, photo)


def difference(a, b):
    """The library's score: RMS over all four channels, divided by 255."""
    first = numpy.asarray(Image.open(a).convert("RGBA"), dtype=numpy.float64)
    second = numpy.asarray(Image.open(b).convert("RGBA"), dtype=numpy.float64)
    return math.sqrt(((first - second) ** 2).mean()) / 255.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--kinds", nargs="*", default=KINDS)
    parser.add_argument("--shapes", nargs="*", type=int, default=[200, 500, 1000])
    parser.add_argument("--resize", nargs="*", type=int, default=[128, 256])
    parser.add_argument("--workers", nargs="*", type=int, default=[None],
                        help="searches per step to compare (default: the tool's own)")
    parser.add_argument("--extra", default="", help="more tool options, e.g. '--alpha 128'")
    parser.add_argument("--repeat", type=int, default=1, help="runs per cell; the fastest counts (scores repeat)")
    parser.add_argument("--seconds", nargs="*", type=float, default=[],
                        help="instead of shape counts, run each for these times (-n 1000000 --time-limit T) "
                             "and report the score reached and the shapes kept")
    args = parser.parse_args()
    if args.seconds:
        return by_time(args)

    print("| photo | kinds | -r | workers | " + " | ".join("-n %d" % n for n in args.shapes) + " |")
    print("|---|---|---|---|" + "---|" * len(args.shapes))
    for photo in args.photos:
        for resize in args.resize:
            for kinds in args.kinds:
                for workers in args.workers:
                    cells = []
                    for n in args.shapes:
                        runs = [run(args.tool, photo, kinds, n, resize, args.extra.split(), workers)
                                for _ in range(args.repeat)]
                        seconds, cpu, score = min(runs)
                        cells.append("%.4f, %.2f s (%.1f)" % (score, seconds, cpu))
                    print("| %s | %s | %d | %s | %s |" % (os.path.basename(photo), kinds, resize,
                                                         "default" if workers is None else workers, " | ".join(cells)))
                    sys.stdout.flush()


def by_time(args):
    print("| photo | kinds | -r | workers | " + " | ".join("%g s" % t for t in args.seconds) + " |")
    print("|---|---|---|---|" + "---|" * len(args.seconds))
    for photo in args.photos:
        for resize in args.resize:
            for kinds in args.kinds:
                for workers in args.workers:
                    cells = []
                    for t in args.seconds:
                        extra = args.extra.split() + ["--time-limit", str(t)]
                        if workers is not None:
                            extra += ["--workers", str(workers)]
                        runs = []
                        for _ in range(args.repeat):
                            with tempfile.TemporaryDirectory() as work:
                                log = os.path.join(work, "run.jsonl")
                                png = os.path.join(work, "out.png")
                                subprocess.run([args.tool, photo, "-q", "-k", kinds, "-n", "1000000", "-r",
                                                str(resize), "--log", log, "-o", png] + extra, check=True)
                                with open(log) as f:
                                    shapes = json.loads(f.readlines()[-1])["shapes"]
                                runs.append((difference(png, photo), shapes))
                        score, shapes = sorted(runs)[len(runs) // 2]  # the median run
                        cells.append("%.4f (%d shapes)" % (score, shapes))
                    print("| %s | %s | %d | %s | %s |" % (os.path.basename(photo), kinds, resize,
                                                         "default" if workers is None else workers, " | ".join(cells)))
                    sys.stdout.flush()


if __name__ == "__main__":
    main()
