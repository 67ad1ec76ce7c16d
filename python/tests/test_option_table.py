# SPDX-License-Identifier: MIT
"""The option table against what each front end shows of it: Python's
signatures and docstrings, the tool's --help and web/package/index.d.ts."""
import ast
import inspect
import os
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest

import primova
from primova import _primova

REPO = Path(__file__).resolve().parents[2]
TOOL = Path(os.environ.get("PRIMOVA_CLI", REPO / "build" / "tools" / "primova"))
TABLE = _primova._option_table()
STEP = [entry for entry in TABLE if entry["name"] != "seed" and entry["every_front_end"]]
# What Python's and the web's step options leave out (they refuse it as
# unknown): what only the tool offers so far, and the weights, which a Python
# Runner takes when it is made.
TOOL_ONLY = [entry["name"] for entry in TABLE if not entry["every_front_end"]]


def number(value):
    return str(int(value)) if value == int(value) else repr(value)


def python_default(entry):
    if entry["type"] == "integer":
        return int(entry["default"])
    return entry["default"] or None


def test_the_table_names_each_option_once():
    names = [entry["name"] for entry in TABLE]
    assert len(names) == len(set(names))
    assert {"kinds", "alpha", "candidates", "mutations", "workers", "threads", "seed", "bounds", "alpha_range",
            "palette", "weights", "weights_scale", "focus"} == set(names)
    assert TOOL_ONLY == ["weights", "weights_scale", "focus"]
    assert [e["name"] for e in TABLE if not e["changes_shapes"]] == ["threads"]


@pytest.mark.parametrize("method", ["step", "run"])
def test_python_signatures_and_docstrings_come_from_the_table(method):
    function = getattr(primova.Runner, method)
    parameters = inspect.signature(function).parameters
    for entry in STEP:
        assert parameters[entry["name"]].default == python_default(entry), entry["name"]
        line = entry["name"] + ": " + entry["help"]
        if entry["type"] not in ("kinds", "colors"):
            line += " (%s to %s)" % (number(entry["min"]), number(entry["max"]))
        assert line + "." in primova.Runner.step.__doc__, line
    for name in TOOL_ONLY:
        assert name not in parameters, name
    assert primova.DEFAULT_WORKERS == int(next(e for e in TABLE if e["name"] == "workers")["default"])


@pytest.mark.parametrize("name", TOOL_ONLY)
def test_python_refuses_what_only_the_tool_offers(name):
    runner = primova.Runner(np.zeros((8, 8, 3), np.uint8))
    with pytest.raises(TypeError, match=name):
        runner.step(**{name: None})


def test_index_d_ts_comes_from_the_table():
    text = (REPO / "web" / "package" / "index.d.ts").read_text()
    for entry in STEP:
        default = entry["default"] or "null"
        name = re.sub(r"_(\w)", lambda m: m.group(1).upper(), entry["name"])  # as JavaScript spells it
        if entry["type"] == "kinds":
            line = "%s: %s (default %s)" % (name, entry["help"], default)
        else:
            line = "%s: %s (%s to %s; default %s)" % (name, entry["help"], number(entry["min"]),
                                                      number(entry["max"]), default)
        assert line in text, line


@pytest.mark.skipif(not TOOL.exists(), reason="the tool is not built (build/tools/primova or PRIMOVA_CLI)")
def test_the_tools_help_comes_from_the_table():
    shown = subprocess.run([str(TOOL), "--help"], capture_output=True, text=True, check=True).stdout
    lines = shown.splitlines()
    for entry in TABLE:
        flag = "--" + entry["name"].replace("_", "-")
        at = next(i for i, line in enumerate(lines) if re.match(r"\s+(-\w,)?%s\b" % flag, line))
        block = " ".join(lines[at:at + 2])
        assert entry["help"] in block, (flag, block)
        if entry["command_default"]:
            assert "=" + entry["command_default"] in lines[at], (flag, lines[at])


@pytest.mark.parametrize("stub", ["_primova.pyi", "__init__.pyi"])
def test_the_stubs_defaults_are_the_tables(stub):
    # The functions that take the step options: step, run and approximate.
    text = "".join(re.findall(r"def (?:step|run|approximate)\((.*?)\) ->", (REPO / "python" / "primova" / stub).read_text(),
                              re.S))
    assert text
    for entry in STEP:
        for value in re.findall(r"\b%s: [^=\n]+= ([^,\n)]+)" % entry["name"], text):
            if value == "...":  # left to the implementation's docstring
                continue
            assert ast.literal_eval(value) == python_default(entry), (stub, entry["name"], value)
