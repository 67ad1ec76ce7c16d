#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures a clip run against independent frames: flicker, quality, time.

Makes a clip from a bundled photo, panned and zoomed with Debian's ffmpeg,
runs the tool on it carried on and with --independent, and prints:
- flicker: the mean absolute change (0..255 per channel) between consecutive
  frames, of the input and of each run's frames;
- quality: each frame's score carried on over the independent one (the
  largest and the mean ratio);
- the seconds of each run (the search and the document, without drawing
  the frames).

  /usr/bin/python3 tools/measure_clip.py --tool build/tools/primova \\
      --size 854x480 --fps 30 --seconds 10 -n 300 -j 8
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "chelsea.png")


def make_clip(path, width, height, fps, seconds, photo=SOURCE):
    """A slow pan and zoom over the photo, scaled up so the crop has room."""
    zoom = f"scale={width * 2}:-2,zoompan=z='1+0.15*on/{fps * seconds}':x='on*2':y='on':d=1:s={width}x{height}:fps={fps}"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", photo, "-vf", zoom, "-frames:v",
                    str(fps * seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", path], check=True)


def frames(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
    return [np.asarray(Image.open(os.path.join(folder, n)).convert("RGB"), dtype=np.int16) for n in names]


def flicker(pictures):
    if len(pictures) < 2:
        return 0.0
    return float(np.mean([np.abs(b - a).mean() for a, b in zip(pictures, pictures[1:])]))


def run(tool, clip, work, name, extra):
    """Timed with the document alone as output; the frames drawn after."""
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    document = os.path.join(work, name + ".json")
    began = time.monotonic()
    subprocess.run([tool, clip, "-q", "-o", document] + extra, check=True)
    seconds = time.monotonic() - began
    subprocess.run([tool, "render", document, "-q", "--frames", os.path.join(folder, "%05d.png")], check=True)
    with open(document) as f:
        scores = [frame["score"] for frame in json.load(f)["frames"]]
    return frames(folder), scores, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--size", default="64x48")
    parser.add_argument("--fps", type=int, default=10)
    parser.add_argument("--seconds", type=int, default=1)
    parser.add_argument("-n", type=int, default=50)
    parser.add_argument("-j", type=int, default=0)
    parser.add_argument("--photo", default=SOURCE)
    parser.add_argument("--work", help="keep the files here")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    work = args.work or tempfile.mkdtemp(prefix="primova-clip-")
    os.makedirs(work, exist_ok=True)
    clip = os.path.join(work, "clip.mp4")
    make_clip(clip, width, height, args.fps, args.seconds, args.photo)
    inputs = os.path.join(work, "input")
    os.makedirs(inputs, exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", clip, os.path.join(inputs, "%05d.png")], check=True)
    common = ["-n", str(args.n), "-j", str(args.j)]
    carried, carried_scores, carried_seconds = run(args.tool, clip, work, "carried", common)
    alone, alone_scores, alone_seconds = run(args.tool, clip, work, "independent", common + ["--independent"])
    ratios = [c / a for c, a in zip(carried_scores, alone_scores)]
    input_flicker = flicker(frames(inputs))
    print(f"clip: {args.size}, {args.fps} fps, {len(carried)} frames, {args.n} shapes a frame")
    print(f"flicker: input {input_flicker:.3f}, carried {flicker(carried):.3f} "
          f"({flicker(carried) / input_flicker:.2f}x), independent {flicker(alone):.3f} "
          f"({flicker(alone) / input_flicker:.2f}x)")
    print(f"quality: carried / independent score, mean {np.mean(ratios):.3f}, worst {max(ratios):.3f}")
    print(f"time: carried {carried_seconds:.1f} s, independent {alone_seconds:.1f} s "
          f"({carried_seconds / alone_seconds:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
