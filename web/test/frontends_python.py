# SPDX-License-Identifier: MIT
"""The Python half of frontends.test.mjs: reads the cases (JSON) on standard
input, runs each through the primova module as a caller of it would, and
writes what came out (JSON) on standard output: the document, the SVG and a
render's size, or the error refused with."""
import json
import sys

from PIL import Image

import primova


def run(case):
    o = case["options"]
    with Image.open(case["path"]) as image:
        original = image.size
    target = primova.load(case["path"], o["resize"])
    runner = primova.Runner(target, seed=o["seed"])
    options = {name: o[name] for name in ("kinds", "alpha", "candidates", "mutations", "workers", "bounds")}
    # As the tool: until the shapes are kept, or 100 steps in a row refused.
    refused = 0
    while len(runner.results) < o["shapes"] and refused < 100:
        refused = 0 if runner.step(threads=1, **options) is not None else refused + 1
    # The text as the tool writes it, ending in a newline.
    text = primova.to_document_json(runner, input_size=original) + "\n"
    out = {"document": text}
    if case.get("render"):
        out["render"] = list(primova.render(text, case["render"]).shape[1::-1])
    return out


def main():
    results = []
    for case in json.load(sys.stdin):
        try:
            results.append(run(case))
        except (TypeError, ValueError) as error:
            results.append({"error": {"type": type(error).__name__, "message": str(error)}})
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
