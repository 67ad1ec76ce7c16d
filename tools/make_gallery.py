#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Makes docs/gallery.md and its pictures in docs/gallery/: one photo with
a fixed alpha and with each shape's own, with three palettes, refined or not.

Every picture is one run of the built tool, drawn by the tool at a small
size; the page gives each run's command line and score. Same tool, same
pictures: the runs are reproducible byte for byte.

  /usr/bin/python3 tools/make_gallery.py --tool build/tools/primova

With --focus MASK (a picture as large as the photo, white where the face
is; docs/gallery/eyes-mask.png for the bundled photo), a tool that takes
--weights adds the section "with and without a face mask"; without it, the
page keeps a marked place for that section.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PHOTO = os.path.join("examples", "chelsea.png")
# Small and quick: the pictures are shown at SIZE pixels.
COMMON = ["-n", "200", "-r", "128", "--seed", "7", "-j", "4"]
SIZE = 240

WARM = "#d62828,#f77f00,#fcbf49,#eae2b7,#003049"
GREYS = "#000000,#404040,#808080,#c0c0c0,#ffffff"

# Sections: a heading, a sentence, and the pictures: file name, caption, the
# tool's options beyond COMMON.
SECTIONS = [
    ("A shape's own alpha",
     "Every shape at alpha 128, the default, against each shape fitting its own alpha with its colour "
     "(`-a auto`, or `--alpha-range MIN,MAX`).",
     [("alpha-128", "alpha 128", []),
      ("alpha-auto", "-a auto", ["-a", "auto"]),
      ("alpha-range", "--alpha-range 20,120", ["--alpha-range", "20,120"])]),
    ("Palettes",
     "Every shape one colour of a palette at the run's alpha: a list of colours, or `--palette N`, "
     "N colours of the photo by median cut. `--refine` refits the colours, keeping each in the palette.",
     [("palette-warm", "five warm colours", ["--palette", WARM]),
      ("palette-greys", "five greys", ["--palette", GREYS]),
      ("palette-8", "--palette 8", ["--palette", "8"]),
      ("palette-8-refined", "--palette 8 --refine", ["--palette", "8", "--refine"])]),
]

# The section the face mask fills in, once the tool weighs pixels.
FOCUS_HEADING = "With and without a face mask"
FOCUS_MARK = "<!-- gallery: face mask section (tools/make_gallery.py --focus MASK) -->"


def tool_takes(tool, flag):
    shown = subprocess.run([tool, "--help"], capture_output=True, text=True, check=True).stdout
    return flag in shown


def focus_section(tool, mask):
    """The face mask's pictures, or None for the marked place."""
    if mask is None or not tool_takes(tool, "--weights"):
        return None
    return (FOCUS_HEADING,
            "The same run without and with `--weights`: a mask white over the face's most telling part (here the "
            "eyes, [the mask](%s)) spends the shapes there. A weighted run's score is the weighted one, so the two "
            "scores do not compare." % os.path.relpath(mask, os.path.join(ROOT, "docs")),
            [("focus-none", "no mask", []),
             ("focus-face", "--weights face mask", ["--weights", os.path.relpath(mask, ROOT)])])


def run(tool, work, name, extra, out_dir):
    """Runs the tool; returns its score. The PNG goes to out_dir."""
    document = os.path.join(work, name + ".json")
    picture = os.path.join(out_dir, name + ".png")
    subprocess.run([tool, PHOTO, "-q", *COMMON, *extra, "--output-size", str(SIZE), "-o", document, "-o", picture],
                   check=True, cwd=ROOT)
    with open(document) as file:
        return json.load(file)["score"]


def section_text(tool, work, out_dir, section):
    heading, sentence, pictures = section
    lines = ["## " + heading, "", sentence, "", "| " + " | ".join(caption for _, caption, _ in pictures) + " |",
             "|" + "---|" * len(pictures)]
    cells = []
    for name, caption, extra in pictures:
        score = run(tool, work, name, extra, out_dir)
        cells.append("![%s](gallery/%s.png)<br>score %.5f" % (caption, name, score))
    lines += ["| " + " | ".join(cells) + " |", ""]
    lines += ["Options: `primova %s %s` and then, in turn:" % (PHOTO, " ".join(COMMON)), ""]
    lines += ["- %s: `%s`" % (caption, " ".join(extra) or "(nothing more)") for _, caption, extra in pictures]
    return lines + [""]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--focus", metavar="MASK", help="the face mask for the --weights section")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    out_dir = os.path.join(ROOT, "docs", "gallery")
    os.makedirs(out_dir, exist_ok=True)
    lines = ["# Gallery", "",
             "<!-- Made by tools/make_gallery.py; edit the script, not this page. -->", "",
             "One photo (`%s`: the cat Chelsea by Stefan van der Walt, CC0, examples/CREDITS.md), 200 shapes "
             "searched on 128 pixels and drawn at %d. Scores are the tool's: lower is closer." % (PHOTO, SIZE), ""]
    with tempfile.TemporaryDirectory(prefix="primova-gallery-") as work:
        for section in SECTIONS:
            lines += section_text(tool, work, out_dir, section)
        focus = focus_section(tool, args.focus)
        if focus is None:
            lines += ["## " + FOCUS_HEADING, "", FOCUS_MARK, "",
                      "_To come: the same run without and with a mask that weighs the face, once the tool "
                      "takes `--weights`._", ""]
        else:
            lines += section_text(tool, work, out_dir, focus)
    with open(os.path.join(ROOT, "docs", "gallery.md"), "w") as page:
        page.write("\n".join(lines).rstrip("\n") + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
