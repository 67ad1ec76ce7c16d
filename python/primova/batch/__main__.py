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


def _bounds(text):
    try:
        values = [float(part) for part in text.split(",")]
    except ValueError:
        values = []
    if len(values) != 4:
        raise argparse.ArgumentTypeError("expected X1,Y1,X2,Y2 in percent, got %r" % text)
    return values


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
    p.add_argument("-n", "--shapes", type=int, default=d["shapes"], help="steps per image (default %(default)s)")
    p.add_argument("--seed", type=int, default=d["seed"],
                   help="base seed; each image's seed also depends on its relative path (default %(default)s)")
    p.add_argument("-k", "--kinds", default=d["kinds"], help="shape kinds, comma-separated, or all (default %(default)s)")
    p.add_argument("-a", "--alpha", type=int, default=d["alpha"], help="opacity of the shapes, 1 to 255 (default %(default)s)")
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
    p.add_argument("-r", "--resize", type=int, default=d["resize"], metavar="PIXELS",
                   help="search on a copy whose longer side is at most this many pixels, 0 = full size "
                        "(default %(default)s)")
    p.add_argument("--output-size", type=int, metavar="PIXELS",
                   help="longer side the SVG is shown at and the PNG and JPEG are drawn at, 2 to 65535 "
                        "(default: the SVG at the input's size, the PNG and JPEG at the size searched on)")
    p.add_argument("--refine", type=int, nargs="?", const=2, metavar="ROUNDS",
                   help="after the steps, refit all colours and re-climb every shape ROUNDS times "
                        "(without a number 2; 0 = colours only), as the tool's --refine")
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
    try:
        result = batch.run(
            args.inputs, args.out, formats=formats, scheduler=args.scheduler, tasks=args.tasks,
            force=args.force, retries=args.retries, report=args.report, progress=not args.quiet,
            shapes=args.shapes, seed=args.seed, kinds=args.kinds, alpha=args.alpha, candidates=args.candidates,
            mutations=args.mutations, workers=args.workers, threads=args.threads, bounds=args.bounds,
            resize=args.resize, output_size=args.output_size, refine=args.refine)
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
    print(result.summary() + (" (report: %s)" % result.report if result.report else ""), file=sys.stderr)
    return 0 if result.ok else 1


if __name__ == "__main__":
    sys.exit(main())
