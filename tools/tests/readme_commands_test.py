#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs every command line of the sh blocks in README.md and docs/*.md.

Each document's lines run in order, as a reader pastes them, in a scratch
folder of their own with the built tool on PATH as `primova` and the inputs
the documents take to be the reader's own: photo.jpg (the sample photo as a
JPEG), run.json (a recorded run of it) and face.png (a mask of its size: a
white ellipse on black round the cat's eyes). What a line writes, later lines
may read (photo.png, shapes.json). A line fails the test when it exits other
than 0; the lines that cannot run here are skipped by the table below, with
the reason. Needs python3-pil (Debian's python3, hence the interpreter line).

    tools/tests/readme_commands_test.py --tool build/tools/primova --source . --work build/readme
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

from PIL import Image, ImageDraw

# (start of the line, why it is not run here). Every entry must still match
# a line, so the table cannot outlive the commands it excuses.
SKIPPED = [
    ("primova [options] INPUT", "the tool's synopsis, not a command"),
    ("scripts/demo.sh", "builds the project; scripts/test.sh runs these tests"),
    ("scripts/test.sh", "runs these tests"),
    ("bash scripts/python-env.sh", "installs the Python module, whose own tests run it"),
    (".venv/bin/python", "needs the Python module's virtual environment"),
    ("python3 -m primova.batch", "needs the Python module installed"),
    ("scripts/web-demo.sh", "builds the WebAssembly module and serves until stopped"),
    ("scripts/bench.sh", "benchmarks, minutes long"),
]

# Any single command may take this long on a slow machine; none comes near.
TIMEOUT = 300


def commands(path):
    """(line number, command) for each command line of the document's sh blocks;
    a line ending in a backslash goes on in the next, as in the shell."""
    found, fence, pending = [], None, None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if line.startswith("```"):
                fence = line[3:].strip() if fence is None else None
                continue
            if fence != "sh" or (pending is None and not line.strip()):
                continue
            pending = (number, line) if pending is None else (pending[0], pending[1] + "\n" + line)
            if not line.endswith("\\"):
                found.append(pending)
                pending = None
    return found


def skip_reason(command, used):
    for index, (start, reason) in enumerate(SKIPPED):
        if command.startswith(start):
            used.add(index)
            return reason
    return None


def prepare(folder, tool, source):
    """The scratch folder with the reader's own inputs."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    photo = Image.open(os.path.join(source, "examples", "chelsea.png")).convert("RGB")
    photo.save(os.path.join(folder, "photo.jpg"), quality=90)
    mask = Image.new("L", photo.size, 0)
    width, height = photo.size
    ImageDraw.Draw(mask).ellipse((width // 4, height // 4, width * 3 // 4, height // 2), fill=255)
    mask.save(os.path.join(folder, "face.png"))
    subprocess.run([tool, "photo.jpg", "-q", "-n", "50", "-o", "run.json"], cwd=folder, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the built primova")
    parser.add_argument("--source", required=True, help="the repository's root")
    parser.add_argument("--work", required=True, help="a folder for the scratch folders (emptied first)")
    args = parser.parse_args()
    tool, source, work = (os.path.abspath(path) for path in (args.tool, args.source, args.work))

    shutil.rmtree(work, ignore_errors=True)
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    os.symlink(tool, os.path.join(bin_dir, "primova"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))

    documents = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    passed, failed, skipped, used = 0, [], 0, set()
    for document in documents:
        name = os.path.relpath(document, source)
        lines = commands(document)
        if not lines:
            continue
        folder = os.path.join(work, re.sub(r"[^A-Za-z0-9]+", "-", name))
        prepare(folder, tool, source)
        for number, command in lines:
            where = f"{name}:{number}"
            reason = skip_reason(command, used)
            if reason:
                print(f"skipped {where}: {command}\n  ({reason})")
                skipped += 1
                continue
            run = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=TIMEOUT)
            if run.returncode == 0:
                print(f"ok {where}: {command}")
                passed += 1
            else:
                print(f"FAILED {where}: {command}\n  exit {run.returncode} in {folder}\n"
                      + "".join(f"  {line}\n" for line in run.stderr.splitlines()[-10:]), end="")
                failed.append(where)

    stale = [start for index, (start, _) in enumerate(SKIPPED) if index not in used]
    for start in stale:
        print(f"FAILED: the skip entry '{start}' matches no command line any more")
    if passed == 0:
        print("FAILED: no command line found to run")
    print(f"{passed} passed, {len(failed) + len(stale)} failed, {skipped} skipped")
    return 1 if failed or stale or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
