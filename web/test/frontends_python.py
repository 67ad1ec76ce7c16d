# SPDX-License-Identifier: MIT
"""The Python half of frontends.test.mjs: reads the cases (JSON) on standard
input, runs each through the primova module as a caller of it would, and
writes what came out (JSON) on standard output: the document, the SVG and a
render's size (of the document and of the runner), or the error refused with."""
import json
import sys

from PIL import Image

import primova


def svg(runner, options):
    """The SVG with the web package's option names in Python's."""
    named = {"blur": options.get("blur"), "animate": options.get("animate"),
             "preserve_aspect_ratio": options.get("preserveAspectRatio"), "id_prefix": options.get("idPrefix")}
    given = {name: value for name, value in named.items() if value is not None}
    if options.get("placeholder"):
        return primova.to_placeholder(runner, **given)
    if options.get("size"):
        given["size"] = options["size"]
    return primova.to_svg(runner, **given)


def run(case):
    o = case["options"]
    with Image.open(case["path"]) as image:
        original = image.size
    target = primova.load(case["path"], o["resize"])
    runner = primova.Runner(target, seed=o["seed"])
    options = {name: o[name] for name in ("kinds", "alpha", "candidates", "mutations", "workers", "bounds")}
    # The web package's names in Python's.
    options.update({python: o[web] for web, python in (("alphaRange", "alpha_range"), ("palette", "palette"))
                    if web in o})
    # As the tool: until the shapes are kept, or 100 steps in a row refused.
    refused = 0
    while len(runner.results) < o["shapes"] and refused < 100:
        refused = 0 if runner.step(threads=1, **options) is not None else refused + 1
    # The texts as the tool writes them, ending in a newline; the runner
    # knows the input's size from primova.load.
    assert runner.input_size == original
    text = primova.to_document_json(runner) + "\n"
    out = {"document": text, "svg": svg(runner, case.get("svg", {})) + "\n"}
    if case.get("render"):
        out["render"] = list(primova.render(text, case["render"]).shape[1::-1])
        out["runnerRender"] = list(primova.render(runner, case["render"]).shape[1::-1])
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
