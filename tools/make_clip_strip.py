#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Makes docs/clip-strip.jpg: a clip's first frames above their shapes.

The clip is a slow pan and zoom over examples/chelsea.png (Debian's ffmpeg,
as tools/measure_clip.py makes it); the tool approximates it carried on
frame to frame, and the strip shows every other frame of the first ones,
the clip's frame above, the shapes below.

  /usr/bin/python3 tools/make_clip_strip.py --tool build/tools/primova
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

import measure_clip

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "clip-strip.jpg"))
    parser.add_argument("-n", type=int, default=300)
    parser.add_argument("--shown", type=int, default=6, help="frames in the strip")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="primova-strip-") as work:
        clip = os.path.join(work, "clip.mp4")
        measure_clip.make_clip(clip, 240, 160, 10, 2, os.path.join(ROOT, "examples", "chelsea.png"))
        subprocess.run(["ffmpeg", "-v", "error", "-i", clip, os.path.join(work, "in%03d.png")], check=True)
        subprocess.run([args.tool, clip, "-q", "-n", str(args.n), "--frames", os.path.join(work, "out%03d.png")],
                       check=True)
        picked = [2 * k for k in range(args.shown)]
        inputs = [Image.open(os.path.join(work, "in%03d.png" % (k + 1))).convert("RGB") for k in picked]
        outputs = [Image.open(os.path.join(work, "out%03d.png" % k)).convert("RGB") for k in picked]
        w, h = inputs[0].size
        gap = 4
        strip = Image.new("RGB", (args.shown * w + (args.shown - 1) * gap, 2 * h + gap), "white")
        for i, (a, b) in enumerate(zip(inputs, outputs)):
            strip.paste(a, (i * (w + gap), 0))
            strip.paste(b, (i * (w + gap), h + gap))
        strip.save(args.output, quality=85, optimize=True)
    print(f"wrote {args.output}: frames {picked} of the clip, {args.n} shapes each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
