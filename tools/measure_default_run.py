#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Prints the README's table of the primova tool's default run.

Runs `primova PHOTO -o out.svg -o out.json`, with no other option, on each
photo and prints, as a Markdown table, what such a run gives that repeats
exactly on any machine: the photo's size and the working size searched on
(from the shape document), the shapes kept and the score from the tool's
summary line, and the bytes of the .svg and the .json. Times vary from
machine to machine and run to run, so they stay out. The standard library
only (Debian's python3, as the other measuring scripts). Without photos it
measures the two the README quotes.

    tools/measure_default_run.py build/tools/primova
    tools/measure_default_run.py build/tools/primova tests/data/*.png
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHOTOS = [os.path.join(ROOT, "examples", "chelsea.png"), os.path.join(ROOT, "tests", "data", "coffee.png")]
SUMMARY = re.compile(r"^primova: (\d+) shapes, score ([0-9.]+),", re.MULTILINE)


def measure(tool, photo):
    """(photo's size, working size, shapes, score as printed, .svg bytes, .json bytes)."""
    with tempfile.TemporaryDirectory() as work:
        svg, document = os.path.join(work, "out.svg"), os.path.join(work, "out.json")
        run = subprocess.run([tool, photo, "-o", svg, "-o", document], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, check=True)
        summary = SUMMARY.findall(run.stderr)
        if not summary:
            sys.exit(f"{photo}: no summary line in the tool's output:\n{run.stderr}")
        shapes, score = summary[-1]
        with open(document, encoding="utf-8") as text:
            recorded = json.load(text)
        size = lambda member: "%d x %d" % (recorded[member]["width"], recorded[member]["height"])
        return size("input"), size("working"), shapes, score, os.path.getsize(svg), os.path.getsize(document)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("photos", nargs="*", default=PHOTOS)
    args = parser.parse_args()

    print("| photo | size | working size | shapes | score | `.svg` bytes | `.json` bytes |")
    print("|---|---|---|---:|---:|---:|---:|")
    for photo in args.photos:
        print("| %s | %s | %s | %s | %s | %d | %d |" % ((os.path.basename(photo),) + measure(args.tool, photo)))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
