#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutated shape documents through `primova render` and `primova --resume`.

Documents the tool writes on the photos of tests/data are damaged at random
(bytes flipped, numbers replaced by extremes, members dropped, duplicated or
added, text cut or lengthened, nesting deepened), and each one goes through
`render` and `--resume` under a memory limit. A finding is a run that takes
over --seconds, needs more than --megabytes, ends by a signal, or exits 0
having written a document that the tool then refuses or an SVG that is not
well-formed or holds a number that is not finite.

Findings are split by where they lie: "reader" when the document reader let
through what it should have refused (a signal, or a written file that does
not read back), "rasterizer" when a document the reader rightly accepted
costs too much time or memory to draw. The exit status is 1 for reader
findings (and for rasterizer ones with --strict).

    mutate_documents.py PRIMOVA DATA_DIR [--count 300] [--budget SECONDS]
"""
import argparse
import json
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

EXTREMES = ["1e39", "-1e39", "1e308", "-1e308", "1e400", "2147483648", "4294967295", "4294967296",
            "18446744073709551616", "9007199254740993", "16777217", "-16777217", "16777216", "1e-320", "-1",
            "0", "30000", "65536", "0.5", "NaN", "Infinity", "-0", "1e5", "100000000"]
# The runs that make the documents: photo, then options.
BASES = [
    ("chelsea.png", ["-n", "12", "-r", "48"]),
    ("coffee.png", ["-n", "10", "-r", "40", "-k", "triangle,rotated_ellipse,quadratic_bezier,polyline",
                    "--bounds", "5,5,90,95"]),
    ("horse.png", ["-n", "8", "-r", "40", "--refine", "1", "-k", "rectangle,rotated_rectangle,circle,line"]),
    ("clock_motion.png", ["-n", "10", "-r", "40", "-a", "200", "--seed", "7"]),
]
NUMBER = re.compile(rb"-?\d+(\.\d+)?([eE][+-]?\d+)?")


def limits(megabytes):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def run(args, cwd, seconds, megabytes, stdin=None):
    """(status or -signal, seconds, max RSS in MB, stderr) of one tool run."""
    started = time.monotonic()
    process = subprocess.Popen(args, cwd=cwd, stdin=stdin or subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, preexec_fn=limits(megabytes))
    deadline = started + seconds
    timed_out = False
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.monotonic() > deadline:
            process.kill()
            timed_out = True
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.005)
    elapsed = time.monotonic() - started
    err = process.stderr.read().decode("utf-8", "replace")
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    return {"status": "timeout" if timed_out else code, "seconds": elapsed, "mb": usage.ru_maxrss / 1024.0,
            "err": err.strip()}


def mutate(text, rng):
    """One damaged copy of the document's bytes and what was done."""
    kind = rng.choice(["flip", "number", "number", "number", "drop", "duplicate", "add", "cut", "append", "nest",
                       "swap"])
    data = bytearray(text)
    if kind == "flip":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        return bytes(data), kind
    if kind == "number":
        numbers = list(NUMBER.finditer(text))
        for match in rng.sample(numbers, min(len(numbers), rng.randint(1, 3))):
            data = data[:match.start()] + b"\0" * (match.end() - match.start()) + data[match.end():]
        # Replaced back to front through the placeholders, so offsets hold.
        out = bytes(data)
        for match in sorted((m for m in numbers if out[m.start():m.end()] == b"\0" * (m.end() - m.start())),
                            key=lambda m: -m.start()):
            out = out[:match.start()] + rng.choice(EXTREMES).encode() + out[match.end():]
        return out, kind
    if kind in ("drop", "duplicate", "add", "swap"):
        document = json.loads(text)
        containers = [document, document["options"], document["input"], document["working"], document["start"]]
        if document["shapes"]:
            containers.append(rng.choice(document["shapes"]))
        target = rng.choice(containers)
        key = rng.choice(sorted(target))
        if kind == "drop":
            del target[key]
            return json.dumps(document).encode(), kind
        if kind == "add":
            target[rng.choice(["extra", "threads", "note", key + "s"])] = rng.choice([1, "x", None, [1, 2], {"a": 1}])
            return json.dumps(document).encode(), kind
        if kind == "swap":
            other = rng.choice(sorted(target))
            target[key], target[other] = target[other], target[key]
            return json.dumps(document).encode(), kind
        # A member written twice: JSON text json.dumps cannot make.
        body = json.dumps(document)
        member = json.dumps(key) + ":" + json.dumps(target[key])
        at = body.find(member)
        return (body[:at] + member + "," + body[at:]).encode(), kind
    if kind == "cut":
        return bytes(data[:rng.randrange(len(data))]), kind
    if kind == "append":
        return bytes(data) + rng.choice([b"\0", b"\0junk", b"junk", b"{}", b"\n\n", b" ]"]), kind
    depth = rng.choice([17, 100, 100000])
    at = text.find(b'"options":{') + len(b'"options":{')
    return text[:at] + b'"x":' + b"[" * depth + b"]" * depth + b"," + text[at:], kind


def svg_is_sound(path):
    try:
        text = open(path, "rb").read().decode("utf-8")
        ElementTree.fromstring(text)
    except (ValueError, ElementTree.ParseError) as error:
        return "not well-formed: %s" % error
    if re.search(r'="[^"]*\b(inf|nan|Infinity|NaN)\b', text, re.IGNORECASE):
        return "a number that is not finite"
    return None


def check_written(tool, folder, names, seconds, megabytes):
    """What is wrong with the files a successful run wrote, or None."""
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        if name.endswith(".svg"):
            fault = svg_is_sound(path)
            if fault:
                return "%s: %s" % (name, fault)
        if name.endswith(".json"):
            again = run([tool, "render", name, "-q", "-o", "again.svg"], folder, seconds, megabytes)
            if again["status"] != 0:
                return "%s does not read back: %s" % (name, again["err"])
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool")
    parser.add_argument("data")
    parser.add_argument("--count", type=int, default=300, help="mutated documents (default 300)")
    parser.add_argument("--budget", type=float, default=0, help="stop after this many seconds (0: never)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--megabytes", type=int, default=512)
    parser.add_argument("--strict", action="store_true", help="fail on rasterizer findings too")
    parser.add_argument("--keep", help="copy the documents of findings into this folder")
    o = parser.parse_args()
    tool = os.path.abspath(o.tool)
    o.data = os.path.abspath(o.data)
    rng = random.Random(o.seed)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="primova-mutate-")
    try:
        bases = []
        for photo, options in BASES:
            name = "base-%d.json" % len(bases)
            result = run([tool, os.path.join(o.data, photo), "-q", *options, "-o", name], work, 120, 4096)
            if result["status"] != 0:
                sys.exit("mutate_documents: the base run on %s failed: %s" % (photo, result["err"]))
            bases.append((photo, open(os.path.join(work, name), "rb").read()))
        findings = {"reader": [], "rasterizer": []}
        accepted = done = 0
        for n in range(o.count):
            if o.budget and time.monotonic() - started > o.budget:
                break
            photo, base = rng.choice(bases)
            text, how = mutate(base, rng)
            with open(os.path.join(work, "m.json"), "wb") as f:
                f.write(text)
            for name in os.listdir(work):
                if name.startswith("out") or name.startswith("again"):
                    os.unlink(os.path.join(work, name))
            runs = [("render", [tool, "render", "m.json", "-q", "-o", "out.svg", "-o", "out.json", "-o", "out.png"],
                     ["out.svg", "out.json"]),
                    ("resume", [tool, "--resume", "m.json", os.path.join(o.data, photo), "-q", "-n", "2",
                                "-o", "out-r.json", "-o", "out-r.svg"], ["out-r.json", "out-r.svg"])]
            for what, args, outputs in runs:
                result = run(args, work, o.seconds, o.megabytes)
                status = result["status"]
                fault = None
                where = "reader"
                if status == "timeout":
                    fault, where = "over %g s" % o.seconds, "rasterizer"
                elif isinstance(status, int) and status < 0:
                    fault = "ended by signal %d" % -status
                elif result["mb"] > o.megabytes or "out of memory" in result["err"]:
                    fault, where = "over %d MB (%.0f MB)" % (o.megabytes, result["mb"]), "rasterizer"
                elif status == 0:
                    accepted += 1
                    fault = check_written(tool, work, outputs, o.seconds, o.megabytes)
                if fault:
                    finding = {"document": n, "mutation": how, "run": what, "fault": fault,
                               "seconds": round(result["seconds"], 2), "mb": round(result["mb"]), "err": result["err"]}
                    findings[where].append(finding)
                    if o.keep:
                        os.makedirs(o.keep, exist_ok=True)
                        shutil.copy(os.path.join(work, "m.json"), os.path.join(o.keep, "%s-%d.json" % (where, n)))
            done += 1
        elapsed = time.monotonic() - started
        print("mutate_documents: %d mutated documents, %d runs (%d exited 0) in %.0f s; findings: %d reader, "
              "%d rasterizer" % (done, 2 * done, accepted, elapsed, len(findings["reader"]),
                                 len(findings["rasterizer"])))
        for where in ("reader", "rasterizer"):
            for finding in findings[where]:
                print("  %s: %s" % (where, json.dumps(finding)))
        failed = findings["reader"] or (o.strict and findings["rasterizer"])
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
