# SPDX-License-Identifier: MIT
"""Web outputs in Python: to_svg's blur, animation and aspect, to_placeholder
(the tool's --placeholder bytes) and svg_data_uri."""
import base64
import re
import subprocess
import urllib.parse
import xml.etree.ElementTree as ElementTree

import numpy as np
import pytest

import primova
from conftest import DATA

CHELSEA = DATA / "chelsea.png"  # 451 x 300


@pytest.fixture(scope="module")
def small(chelsea):
    runner = primova.Runner(chelsea, seed=4)
    runner.run(6, kinds="rotated_ellipse,triangle,line", candidates=8, mutations=10, workers=2)
    return runner


@pytest.mark.parametrize("options", [[], ["--blur", "0", "--svg-animate", "1.5"],
                                     ["--preserve-aspect-ratio", "xMidYMid slice", "--blur", "2.5", "-n", "12"],
                                     ["--svg-id-prefix", "hero-", "-r", "40", "-k", "triangle,circle"]])
def test_a_placeholder_is_the_tools_to_the_byte(tool, options):
    tool_svg = subprocess.run([str(tool), str(CHELSEA), "--placeholder", "-q", "-o", "-", *options], check=True,
                              capture_output=True, text=True, timeout=120).stdout
    given = dict(zip(options[::2], options[1::2]))
    target = primova.load(CHELSEA, int(given.get("-r", primova.PLACEHOLDER_RESIZE)))
    runner = primova.approximate(target, int(given.get("-n", primova.PLACEHOLDER_SHAPES)),
                                 kinds=given.get("-k", primova.PLACEHOLDER_KINDS))
    svg = primova.to_placeholder(
        runner, display_size=(451, 300), blur=float(given["--blur"]) if "--blur" in given else None,
        animate=float(given["--svg-animate"]) if "--svg-animate" in given else None,
        preserve_aspect_ratio=given.get("--preserve-aspect-ratio"), id_prefix=given.get("--svg-id-prefix"))
    assert svg + "\n" == tool_svg
    ElementTree.fromstring(svg)


def test_placeholder_defaults_are_the_tools(tool):
    help_text = subprocess.run([str(tool), "--help"], check=True, capture_output=True, text=True).stdout
    assert "%d %s (unless -n, -k) on a %d px grid" % (
        primova.PLACEHOLDER_SHAPES, ",".join(primova.PLACEHOLDER_KINDS), primova.PLACEHOLDER_RESIZE) in help_text


def test_to_placeholder_spelling(small):
    svg = primova.to_placeholder(small)
    # The runner's own grid and start colour; the blur is the longer side / 32.
    assert svg.startswith('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 28"><rect width="40" '
                          'height="28" fill="#%02x%02x%02x"/>' % small._start_color[:3])
    assert '<feGaussianBlur stdDeviation="1.25"/>' in svg and "\n" not in svg
    prefix = primova._primova._content_id_prefix(small)
    assert re.fullmatch(r"p[0-9a-f]{8}-", prefix) and 'id="%sblur"' % prefix in svg
    # Every choice can be changed.
    plain = primova.to_placeholder(small, display_size=(80, 60), background=None, blur=0, id_prefix="")
    assert plain.startswith('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 30"><g ')
    assert "filter" not in plain and " id=" not in plain
    assert 'fill="#010203"' in primova.to_placeholder(small, background=(1, 2, 3))
    assert primova.to_placeholder(small.results, 40, 28, background="start") == \
        primova.to_placeholder(small, background=None), "only a runner has a start colour"
    assert primova.to_placeholder([], 3, 4, blur=0) == \
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 4"></svg>'


def test_to_svg_blur_animation_and_aspect(small):
    plain = primova.to_svg(small)
    blurred = primova.to_svg(small, blur=1.5)
    assert 'version="1.1"' in blurred and '<feGaussianBlur stdDeviation="1.5" />' in blurred
    assert primova.to_svg(small, blur=0) == plain
    animated = primova.to_svg(small, animate=3)
    begins = re.findall(r'begin="([0-9.]+)s"', animated)
    assert begins == ["0.5", "1", "1.5", "2", "2.5", "3"]
    assert animated.count('visibility="hidden"') == len(small.results)
    shown = primova.to_svg(small, display_size=(400, 280), preserve_aspect_ratio="xMidYMid meet")
    assert 'width="400" height="280" viewBox="0 0 40 28" preserveAspectRatio="xMidYMid meet">' in shown
    for svg in (blurred, animated, shown):
        ElementTree.fromstring(svg)


@pytest.mark.parametrize("call, error, text", [
    (lambda r: primova.to_svg(r, blur=-1), ValueError, "blur"),
    (lambda r: primova.to_svg(r, blur=float("nan")), ValueError, "blur"),
    (lambda r: primova.to_svg(r, blur=None), TypeError, "blur"),
    (lambda r: primova.to_svg(r, animate=0), ValueError, "animate"),
    (lambda r: primova.to_svg(r, animate="1s"), TypeError, "animate"),
    (lambda r: primova.to_svg(r, preserve_aspect_ratio="cover"), ValueError, "preserve_aspect_ratio"),
    (lambda r: primova.to_svg(r, preserve_aspect_ratio=""), ValueError, "preserve_aspect_ratio"),
    (lambda r: primova.to_placeholder(r, background="average"), ValueError, "background"),
    (lambda r: primova.to_placeholder(r, display_size=(0, 3)), ValueError, "display_size"),
    (lambda r: primova.to_placeholder(r, id_prefix="1x"), ValueError, "id_prefix"),
    (lambda r: primova.to_placeholder(r, blur=True), TypeError, "blur"),
    (lambda r: primova.svg_data_uri("<svg/>", "hex"), ValueError, "encoding"),
    (lambda r: primova.svg_data_uri(b"<svg/>"), TypeError, "svg"),
])
def test_bad_web_arguments_raise(small, call, error, text):
    with pytest.raises(error, match=text):
        call(small)


def test_svg_data_uri_reads_back(small):
    svg = primova.to_placeholder(small)
    percent = primova.svg_data_uri(svg)
    assert percent.startswith("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'")
    assert not set('"<>#\n') & set(percent)
    assert urllib.parse.unquote(percent[len("data:image/svg+xml,"):]) == svg.replace('"', "'")
    encoded = primova.svg_data_uri(svg, "base64")
    assert base64.b64decode(encoded[len("data:image/svg+xml;base64,"):]).decode() == svg
    assert len(percent) < len(encoded)
