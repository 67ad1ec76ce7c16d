# SPDX-License-Identifier: MIT
"""The shape document: a runner's shapes with what carrying its run on needs.

A superset of the library's JSON: the same "shapes" array, element for
element, after the members that record the input, the working size, the
start, the options, the seed counter and the running score.
"""
import json
from typing import Any, Dict, Optional, Sequence, Tuple, Union

from . import _primova

FORMAT = "primova-shapes"
VERSION = 1
_OPTION_NAMES = ("kinds", "alpha", "candidates", "mutations", "workers", "bounds", "seed")
# Runner options and the document members that record them.
_COLOUR_OPTIONS = {"alpha_range": "alphaRange", "palette": "palette"}


def _kind_names() -> Dict[str, str]:
    return {str(1 << index): name for index, name in enumerate(_primova.KINDS)}


def _kinds_value(kinds: Any) -> Union[str, list]:
    names = _primova.parse_kinds(kinds)
    return "all" if names == _primova.KINDS else list(names)


def _size(value: Any, name: str) -> Dict[str, int]:
    try:
        width, height = (number.__index__() for number in value)
    except (TypeError, ValueError, AttributeError):
        raise TypeError("%s must be a (width, height) pair of ints, got %r" % (name, value)) from None
    if min(width, height) < 1:
        raise ValueError("%s must be two sizes of at least 1, got %r" % (name, (width, height)))
    return {"width": width, "height": height}


def _start_member(runner: Any, start: Any) -> Dict[str, Any]:
    if start is None:
        color = runner._start_color
        return {"image": None} if color is None else {"color": list(color)}
    if isinstance(start, str):
        return {"image": start}
    if isinstance(start, dict):
        _check_start(start)
        return dict(start)
    try:
        channels = [int(value) for value in start]
    except (TypeError, ValueError):
        raise TypeError("start must be None, a picture's name, a colour (r, g, b, a) or a start member") from None
    member = {"color": channels}
    _check_start(member)
    return member


def _options_member(runner: Any, options: Optional[Dict[str, Any]]) -> Dict[str, Any]:
    recorded = dict(runner._options)
    recorded["seed"] = runner.seed
    recorded["refine"] = runner._refined
    if options is not None:
        unknown = sorted(set(options) - set(_OPTION_NAMES) - set(_COLOUR_OPTIONS) - {"refine"})
        if unknown:
            raise ValueError("options takes %s, got %s" % (", ".join(_OPTION_NAMES + tuple(_COLOUR_OPTIONS) +
                                                                      ("refine",)), ", ".join(map(str, unknown))))
        recorded.update(options)
    recorded["kinds"] = _kinds_value(recorded["kinds"])
    if recorded["bounds"] is not None:
        recorded["bounds"] = list(recorded["bounds"])
    member = {name: recorded[name] for name in _OPTION_NAMES}
    # Only when the run had them, as the tool writes them.
    for name, recorded_as in _COLOUR_OPTIONS.items():
        if recorded.get(name) is not None:
            member[recorded_as] = json.loads(json.dumps(recorded[name]))
    # Only a weighted run's document has it: the focus, or the mask's hash.
    if recorded.get("weights") is not None:
        member["weights"] = dict(recorded["weights"])
    # Only a refined run's document has it, as the tool writes them.
    if recorded["refine"] is not None:
        member["refine"] = recorded["refine"]
    return member


def to_document(runner: Any, *, input_size: Optional[Tuple[int, int]] = None, start: Any = None,
                options: Optional[Dict[str, Any]] = None) -> Dict[str, Any]:
    """The runner's shape document (a dict; to_document_json writes it).

    input_size: the input picture's upright (width, height), the runner's
    input_size unless given (shapes found on a resized copy). start: the start as
    recorded, by default the runner's start colour ({"color": [r, g, b, a]},
    straight) or {"image": None} for a start picture; a name, a colour or a
    start member may be given instead. options: the run's options
    (kinds, alpha, candidates, mutations, workers, bounds, and alpha_range
    and palette when set), the seed and, after Runner.refine, refine (its
    rounds), unless given; a dict given
    replaces the members it names.
    """
    if not isinstance(runner, _primova.Runner):
        raise TypeError("to_document takes a primova.Runner, got %s" % type(runner).__name__)
    working = {"width": runner.width, "height": runner.height}
    own = runner.input_size
    shown = {"width": own[0], "height": own[1]} if input_size is None else _size(input_size, "input_size")
    return _written({
        "format": FORMAT,
        "version": VERSION,
        "input": shown,
        "working": working,
        "scale": shown["width"] / working["width"],
        "start": _start_member(runner, start),
        "kindNames": _kind_names(),
        "options": _options_member(runner, options),
        "seedCounter": runner._seed_counter,
        "score": runner.score,
        "shapes": json.loads(_primova.to_json(runner))["shapes"],
    })


def _compact(value: Any) -> str:
    return json.dumps(value, separators=(",", ":"))


def document_text(document: Dict[str, Any], shapes_json: Optional[str] = None, separator: str = ",\n") -> str:
    """The document as JSON text. The shapes are written as the library
    writes them: shapes_json, the library's to_json text of the same shapes,
    is kept byte for byte when given. separator goes between the members
    before the shapes (",\n", the default: a member a line, as the tool
    writes them)."""
    head = ['"format":' + _compact(document["format"]), '"version":' + _compact(document["version"])]
    for name in ("input", "working"):
        head.append('"%s":%s' % (name, _compact(document[name])))
    head.append('"scale":%.17g' % document["scale"])
    for name in ("start", "kindNames", "options", "seedCounter"):
        head.append('"%s":%s' % (name, _compact(document[name])))
    head.append('"score":%.17g' % document["score"])
    if shapes_json is None:
        shapes_json = '{"shapes":\n[' + ",\n".join(_compact(shape) for shape in document["shapes"]) + "\n]}"
    # The library's text opens with {"shapes":, which the head goes before.
    return "{" + separator.join(head) + ",\n" + shapes_json[1:]


def to_document_json(runner: Any, **members: Any) -> str:
    """to_document(runner, ...) as JSON text, its "shapes" the library's to_json, byte for byte."""
    return document_text(to_document(runner, **members), _primova.to_json(runner))


def _fail(member: str, reason: str) -> None:
    raise ValueError("bad shape document: member '%s': %s" % (member, reason))


def _check_color(value: Any, member: str) -> list:
    if not isinstance(value, list) or len(value) != 4 or \
            not all(isinstance(c, int) and not isinstance(c, bool) and 0 <= c <= 255 for c in value):
        _fail(member, "must be four channels [r, g, b, a] from 0 to 255, got %r" % (value,))
    return value


def _check_start(value: Any) -> None:
    if not isinstance(value, dict) or len(value) != 1 or not set(value) <= {"color", "image"}:
        _fail("start", "must be {\"color\": [r, g, b, a]} or {\"image\": name}, got %r" % (value,))
    if "color" in value:
        _check_color(value["color"], "start.color")
    elif value["image"] is not None and not isinstance(value["image"], str):
        _fail("start.image", "must be a file name or null, got %r" % (value["image"],))


def _text_of(document: Any) -> Union[str, bytes]:
    if isinstance(document, (str, bytes)):
        return document
    try:
        return json.dumps(document, allow_nan=False)
    except (TypeError, ValueError, RecursionError) as error:
        raise ValueError("bad shape document: not JSON: %s" % error) from None


def read_document(document: Union[str, bytes, Dict[str, Any]], *,
                  max_pixels: int = _primova.DEFAULT_MAX_PIXELS) -> Dict[str, Any]:
    """The document checked member by member, by the tool's own reader; its
    shapes as Shape objects. A working size of more than max_pixels pixels
    is refused, as for a target."""
    text = _text_of(document)
    shapes = _primova._read_document(text, max_pixels)
    # Read and checked: nested a few levels at most, so json recurses little.
    checked = json.loads(text) if isinstance(document, (str, bytes)) else dict(document)
    checked["shapes"] = shapes
    return checked


def _written(document: Dict[str, Any]) -> Dict[str, Any]:
    """The document, once the reader has taken it: a writer never writes
    what it would refuse."""
    try:
        _primova._read_document(document_text(document), _primova._MAX_PIXELS_LIMIT)
    except ValueError as error:
        raise ValueError("this document would not read back: %s" % error) from None
    return document


def _weights_arguments(recorded: Optional[Dict[str, Any]], weights: Any) -> Dict[str, Any]:
    """Runner's weights arguments for a document's options.weights: its
    focus, or the mask passed again as weights=."""
    if recorded is None:
        if weights is not None:
            _fail("options.weights", "the run had no weights: leave weights= out")
        return {}
    if "focus" in recorded:
        if weights is not None:
            _fail("options.weights", "the run was weighted by its focus, not by a mask: leave weights= out")
        return {"focus": recorded["focus"], "weights_scale": recorded["scale"]}
    if weights is None:
        _fail("options.weights", "the run was weighted by the mask '%s': pass it again as weights=" %
              recorded["mask"])
    return {"weights": weights, "weights_scale": recorded["scale"]}


def from_document(document: Union[str, bytes, Dict[str, Any]], target: Any, *, start: Any = None,
                  max_pixels: int = _primova.DEFAULT_MAX_PIXELS, weights: Any = None) -> Any:
    """A Runner on target that carries the document's run on.

    document: a shape document (a dict as to_document returns, or its JSON
    text). target: the picture searched on, of the document's "working"
    size (the same picture gives the same steps as the uninterrupted run).
    start: the start picture, needed when the document starts from one.
    max_pixels: the largest target, as for Runner, and the largest working
    size the document may give. weights: the mask a weighted run was made
    with, needed when the document records one (its greys must hash to the
    recorded fnv1a64); a recorded focus and scale are taken as they are.
    The shapes are redrawn on the recorded start, the seed counter and the
    score restored, and the recorded options become the defaults of
    run() and step(). A refined document's shapes are its refined ones;
    the runner does not refine again by itself (call refine() for that),
    but keeps the recorded rounds for its own documents. A damaged document
    raises ValueError naming the member.
    """
    checked = read_document(document, max_pixels=max_pixels)
    if isinstance(target, _primova.Runner):
        raise TypeError("from_document takes the target picture, not a Runner")
    options = checked["options"]
    image_start = "image" in checked["start"]
    if image_start and start is None:
        _fail("start", "the run started from a picture: pass it as start=")
    if not image_start and start is not None:
        _fail("start", "the run started from a colour, not from a picture")
    shown = (checked["input"]["width"], checked["input"]["height"])
    recorded_weights = options.get("weights")
    weighting = _weights_arguments(recorded_weights, weights)
    working = (checked["working"]["width"], checked["working"]["height"])
    runner = _primova.Runner(target, start=start, seed=options["seed"], max_pixels=max_pixels, input_size=shown)
    if (runner.width, runner.height) != working:
        _fail("working", "the target is %d x %d, the document's working size %d x %d" %
              ((runner.width, runner.height) + working))
    if weighting:
        runner = _primova.Runner(target, start=start, seed=options["seed"], max_pixels=max_pixels,
                                 input_size=shown, **weighting)
        if "fnv1a64" in recorded_weights and \
                runner._options["weights"]["fnv1a64"] != recorded_weights["fnv1a64"]:
            _fail("options.weights", "weights= is not the mask the run was weighted by ('%s', greys hashed %s)" %
                  (recorded_weights["mask"], recorded_weights["fnv1a64"]))
    step_options = {name: options[name] for name in _OPTION_NAMES if name != "seed"}
    step_options.update({name: options[member] for name, member in _COLOUR_OPTIONS.items() if member in options})
    color = None if image_start else checked["start"]["color"]
    runner._restore(checked["shapes"], checked["seedCounter"], checked["score"], start_color=color,
                    options=step_options, refined=options.get("refine"))
    return runner
