# SPDX-License-Identifier: MIT
"""python -m primova.batch INPUT... -o OUT_DIR [options]: see primova.batch."""
import argparse
import sys

from primova import batch


def _formats(text):
    formats = [part.strip() for part in text.split(",") if part.strip()]
    for fmt in formats:
        if fmt not in batch.FORMATS:
            raise argparse.ArgumentTypeError("unknown format %r (choose from %s)" % (fmt, ", ".join(batch.FORMATS)))
    return formats


def _numbers(text, count, kind, expected):
    """count numbers separated by commas, each read by kind."""
    try:
        values = [kind(part) for part in text.split(",")]
    except ValueError:
        values = []
    if len(values) != count:
        raise argparse.ArgumentTypeError("expected %s, got %r" % (expected, text))
    return values


def _bounds(text):
    return _numbers(text, 4, float, "X1,Y1,X2,Y2 in percent")


def _alpha(text):
    if text == "auto":
        return text
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("expected a number 1 to 255 or auto, got %r" % text) from None


def _alpha_range(text):
    return _numbers(text, 2, int, "MIN,MAX")


def _palette(text):
    """A number of colours from each image, or colours #RRGGBB separated by commas."""
    return int(text) if text.isdigit() else text


def parser():
    p = argparse.ArgumentParser(
        prog="python -m primova.batch",
        description="Approximate many images with shapes, on this machine or a Dask cluster. "
                    "Complete outputs are skipped, so an interrupted batch can be started again.")
    p.add_argument("inputs", nargs="+", metavar="INPUT", help="image files, folders or glob patterns")
    p.add_argument("-o", "--out", required=True, metavar="OUT_DIR", help="output folder")
    p.add_argument("-f", "--format", dest="formats", type=_formats, action="append", metavar="FORMATS",
                   help="comma-separated: svg, json, png, jpg (default svg); may be repeated")
    d = batch.DEFAULTS
    w = batch.PLACEHOLDER_DEFAULTS
    # -n, -k and -r are passed only when given: --placeholder has its own defaults.
    p.add_argument("-n", "--shapes", type=int,
                   help="steps per image (default %d; %d with --placeholder)" % (d["shapes"], w["shapes"]))
    p.add_argument("--seed", type=int, default=d["seed"],
                   help="base seed; each image's seed also depends on its relative path (default %(default)s)")
    p.add_argument("-k", "--kinds",
                   help="shape kinds, comma-separated, or all (default %s; %s with --placeholder)"
                        % (d["kinds"], w["kinds"]))
    p.add_argument("-a", "--alpha", type=_alpha, default=d["alpha"],
                   help="opacity of the shapes, 1 to 255, or auto: each shape its own (default %(default)s)")
    p.add_argument("--alpha-range", type=_alpha_range, metavar="MIN,MAX",
                   help="each shape its own opacity within MIN,MAX, 1 to 255")
    p.add_argument("--palette", type=_palette, metavar="COLOURS",
                   help="every shape a colour of this list, #RRGGBB,...; or N: N colours of each image")
    p.add_argument("--candidates", type=int, default=d["candidates"],
                   help="random shapes tried per step and search (default %(default)s)")
    p.add_argument("--mutations", type=int, default=d["mutations"],
                   help="failed mutations in a row that end a hill climb (default %(default)s)")
    p.add_argument("--workers", type=int, default=d["workers"],
                   help="searches per step, 1 to 1024 (default %(default)s); changes the shapes")
    p.add_argument("-j", "--threads", type=int, default=d["threads"],
                   help="library threads per image, 0 = all cores (default %(default)s); never changes the shapes")
    p.add_argument("--bounds", type=_bounds, metavar="X1,Y1,X2,Y2",
                   help="rectangle the shapes are placed in, in percent of the picture")
    p.add_argument("-r", "--resize", type=int, metavar="PIXELS",
                   help="search on a copy whose longer side is at most this many pixels, 0 = full size "
                        "(default %d; %d with --placeholder)" % (d["resize"], w["resize"]))
    p.add_argument("--output-size", type=int, metavar="PIXELS",
                   help="the longer side of every output, SVG included, 2 to 65535 "
                        "(default: the SVG at the input's size, the PNG and JPEG at the size searched on)")
    p.add_argument("--placeholder", action="store_true",
                   help="the SVG as a web placeholder (few blurred shapes, sized by the page), and a map of every "
                        "image's data URI and size in OUT_DIR/placeholders.json")
    p.add_argument("--blur", type=float, metavar="STDDEV",
                   help="blur the SVG's shapes by this standard deviation in working pixels "
                        "(placeholder default: the longer side / 32)")
    p.add_argument("--data-uri", choices=("percent", "base64"), default="percent",
                   help="how the map's URIs are encoded (default percent)")
    p.add_argument("--placeholder-map", default="placeholders.json", metavar="FILE",
                   help="the map's file, relative to OUT_DIR (default placeholders.json)")
    p.add_argument("--refine", type=int, nargs="?", const=2, metavar="ROUNDS",
                   help="after the steps, refit all colours and re-climb every shape ROUNDS times "
                        "(without a number 2; 0 = colours only), as the tool's --refine")
    t = batch.OPTION_TABLE
    p.add_argument("--weights", metavar="MASK",
                   help="%s; one mask for every image: of the image's size it is resized as the image is, of any "
                        "other size stretched to the size searched on" % t["weights"]["help"])
    # Passed only when given: a scale without a mask or a focus is refused.
    p.add_argument("--weights-scale", type=int, metavar="K",
                   help="%s (default %d)" % (t["weights_scale"]["help"], d["weights_scale"]))
    p.add_argument("--focus", metavar="NAME", help=t["focus"]["help"])
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="run on this Dask scheduler, e.g. tcp://host:8786; one that does not answer within "
                        "%d s ends the batch with status 1" % batch.CONNECT_TIMEOUT)
    p.add_argument("--tasks", type=int, help="images done at once on the local cluster (default: one per CPU)")
    p.add_argument("--retries", type=int, default=2, help="reruns of a task whose worker died (default 2)")
    p.add_argument("--force", action="store_true", help="redo images whose outputs are complete")
    p.add_argument("--report", default="report.json", help="report file, relative to OUT_DIR (default report.json)")
    p.add_argument("-q", "--quiet", action="store_true",
                   help="print nothing but the images that failed and, if any did, the summary")
    return p


def main(argv=None):
    args = parser().parse_args(argv)
    formats = [fmt for group in (args.formats or [["svg"]]) for fmt in group]
    given = {name: getattr(args, name) for name in ("shapes", "kinds", "resize", "weights_scale")
             if getattr(args, name) is not None}
    try:
        result = batch.run(
            args.inputs, args.out, formats=formats, scheduler=args.scheduler, tasks=args.tasks,
            force=args.force, retries=args.retries, report=args.report, progress=not args.quiet,
            placeholder_map=args.placeholder_map, data_uri=args.data_uri,
            seed=args.seed, alpha=args.alpha, candidates=args.candidates,
            mutations=args.mutations, workers=args.workers, threads=args.threads, bounds=args.bounds,
            alpha_range=args.alpha_range, palette=args.palette,
            output_size=args.output_size, placeholder=args.placeholder, blur=args.blur, refine=args.refine,
            weights=args.weights, focus=args.focus, **given)
    except (TypeError, ValueError) as error:
        print("primova.batch: error: %s" % error, file=sys.stderr)
        return 2
    except batch.SchedulerUnreachable as error:
        print("primova.batch: error: %s" % error, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("primova.batch: interrupted; run again to finish", file=sys.stderr)
        return 130
    if args.quiet:
        if result.ok:
            return 0
        for entry in result.images:
            if entry["status"] == "failed":
                print("failed  %s: %s" % (entry["input"], entry["error"]), file=sys.stderr)
    print(result.summary() + (" (report: %s)" % result.report if result.report else "") +
          (" (placeholders: %s)" % result.placeholders if result.placeholders else ""), file=sys.stderr)
    return 0 if result.ok else 1


if __name__ == "__main__":
    sys.exit(main())
