#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the library's includes against its layers.

src/layers.txt lists the layers, lowest first, with the folders and files of
each. A file of src/ or include/primova/ may include the headers of its own
layer and of the layers before it. It is an error to include a header of a
later layer, to leave a source file in no layer, or to include a "..." or
<primova/...> header that is not a file of the library. docs/architecture.md
shows the list and must keep showing the same lines.

    tests/layers/check_layers.py --root .           # check the tree
    tests/layers/check_layers.py --root . --graph   # and print what each layer includes
    tests/layers/check_layers.py --self-test        # the checker on small trees of its own
"""
import argparse
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".cpp")
SCANNED = ("src", "include/primova")


def read_layers(path):
    """[(name, [paths])] in order, lowest first."""
    layers = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            words = line.split("#", 1)[0].split()
            if words:
                layers.append((words[0], words[1:]))
    return layers


def layer_lines(layers):
    return [" ".join([name, *paths]) for name, paths in layers]


def layer_of(path, layers):
    """The index of the layer whose longest path holds path, or None."""
    best, best_length = None, -1
    for index, (_, paths) in enumerate(layers):
        for prefix in paths:
            if (path == prefix or path.startswith(prefix + "/")) and len(prefix) > best_length:
                best, best_length = index, len(prefix)
    return best


def sources(root):
    for top in SCANNED:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, including, bracket, name):
    """The repository path an include names, "" for a system header, None if
    it names no file of the library."""
    if bracket == "<":
        if not name.startswith("primova/"):
            return ""
        candidates = ["include/" + name]
    else:
        # As the compiler looks: beside the including file, then in src/.
        candidates = [os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/"),
                      "src/" + name]
    for candidate in candidates:
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def fenced_blocks(path):
    blocks, block = [], None
    if not os.path.isfile(path):
        return blocks
    with open(path, encoding="utf-8") as text:
        for line in text:
            if line.startswith("```"):
                if block is None:
                    block = []
                else:
                    blocks.append(block)
                    block = None
            elif block is not None:
                words = line.split()
                if words:
                    block.append(" ".join(words))
    return blocks


def check(root, layers_path, doc_path=None, graph=False, out=sys.stdout):
    """The list of errors; prints the graph when asked."""
    layers = read_layers(layers_path)
    names = [name for name, _ in layers]
    errors, uses, count = [], {}, 0
    for path in sources(root):
        own = layer_of(path, layers)
        if own is None:
            errors.append("%s is in no layer of %s" % (path, os.path.relpath(layers_path, root)))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, name = match.groups()
                target = resolve(root, path, bracket, name)
                if target == "":
                    continue
                count += 1
                if target is None:
                    errors.append("%s:%d: %s is not a file of the library" % (path, number, name))
                    continue
                other = layer_of(target, layers)
                if other is None:
                    continue  # reported as a file in no layer
                uses.setdefault(own, set()).add(other)
                if other > own:
                    errors.append("%s:%d: includes %s: layer %s is below %s" % (path, number, name, names[own],
                                                                               names[other]))
    if doc_path is not None and layer_lines(layers) not in fenced_blocks(doc_path):
        errors.append("%s does not show the layers of %s (a fenced block of the same lines)"
                      % (os.path.relpath(doc_path, root), os.path.relpath(layers_path, root)))
    if graph:
        for index, name in enumerate(names):
            below = sorted(uses.get(index, set()) - {index})
            out.write("%-11s -> %s\n" % (name, " ".join(names[i] for i in below) or "-"))
    if not errors:
        out.write("layers: %d includes of %d layers follow %s\n"
                  % (count, len(layers), os.path.relpath(layers_path, root)))
    return errors


# Small trees, each with its layer list, and the errors they must give.
SELF_TEST = [
    ("downward includes pass",
     {"src/low/a_p.h": "", "src/high/b.cpp": '#include "low/a_p.h"\n#include <primova/low/c.h>\n#include <vector>\n',
      "include/primova/low/c.h": ""},
     []),
    ("an upward include fails, naming the file, the line and both layers",
     {"src/low/a_p.h": '#include <cstdint>\n#include "high/b_p.h"\n', "src/high/b_p.h": ""},
     ["src/low/a_p.h:2: includes high/b_p.h: layer low is below high"]),
    ("an upward public include fails too",
     {"include/primova/low/c.h": "#include <primova/high/d.h>\n", "include/primova/high/d.h": ""},
     ["include/primova/low/c.h:1: includes primova/high/d.h: layer low is below high"]),
    ("a file in no layer fails",
     {"src/stray/e.cpp": ""},
     ["src/stray/e.cpp is in no layer of src/layers.txt"]),
    ("an include that names no file of the library fails",
     {"src/high/b.cpp": '#include "low/gone_p.h"\n'},
     ["src/high/b.cpp:1: low/gone_p.h is not a file of the library"]),
    ("the longest path names the layer: a file of a low folder can sit in a higher layer",
     {"src/low/top.h": '#include "high/b_p.h"\n', "src/high/b_p.h": ""},
     []),
]
SELF_TEST_LAYERS = "low include/primova/low src/low\nhigh include/primova/high src/high src/low/top.h\n"


def self_test():
    failures = 0
    for title, files, expected in SELF_TEST:
        with tempfile.TemporaryDirectory() as root:
            for path, text in {"src/layers.txt": SELF_TEST_LAYERS, **files}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            errors = check(root, os.path.join(root, "src", "layers.txt"), out=open(os.devnull, "w"))
        if errors != expected:
            failures += 1
            sys.stderr.write("FAIL %s:\n  expected %r\n  got      %r\n" % (title, expected, errors))
    # The documented list must be noticed when it falls behind.
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "src"))
        layers = os.path.join(root, "src", "layers.txt")
        with open(layers, "w", encoding="utf-8") as out:
            out.write(SELF_TEST_LAYERS)
        doc = os.path.join(root, "doc.md")
        for shown, ok in (("```text\nlow  include/primova/low src/low\nhigh include/primova/high src/high "
                           "src/low/top.h\n```\n", True),
                          ("```text\nlow include/primova/low src/low\n```\n", False)):
            with open(doc, "w", encoding="utf-8") as out:
                out.write("# Layers\n\n" + shown)
            if (check(root, layers, doc, out=open(os.devnull, "w")) == []) != ok:
                failures += 1
                sys.stderr.write("FAIL the documented list %s\n" % ("matches" if ok else "differs"))
    print("layers self-test: %d of %d cases fail" % (failures, len(SELF_TEST) + 2))
    return failures == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", help="the repository")
    parser.add_argument("--graph", action="store_true", help="print the layers each layer includes")
    parser.add_argument("--self-test", action="store_true", help="run the checker on small trees of its own")
    args = parser.parse_args()
    if args.self_test:
        return 0 if self_test() else 1
    if not args.root:
        parser.error("--root is required")
    root = os.path.abspath(args.root)
    errors = check(root, os.path.join(root, "src", "layers.txt"), os.path.join(root, "docs", "architecture.md"),
                   graph=args.graph)
    for error in errors:
        sys.stderr.write(error + "\n")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
