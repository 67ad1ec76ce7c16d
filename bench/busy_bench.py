#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the tool's runs on a machine kept busy by processes of its own.

    bench/busy_bench.py --tool build/tools/primova [--busy 4] [--pairs 7]
                        [--image tests/data/coffee.png] [--shapes 600]

Starts --busy processes that only spin (each ends by itself after
--busy-seconds at the latest, and all are ended when the benchmark ends),
then runs interleaved pairs, A B A B ..., and prints for each pair of
commands the median wall time of each and the median of the ratios A/B
taken pair by pair, so that a drift of the machine's speed cuts out. Over
every run it reads /proc/stat and prints the share of the machine's time
that was idle, and stolen by a hypervisor, while it ran: on a shared
machine the load the benchmark did not start shows there.

The pairs: 15 searches on 15 threads against 1 search on 1 thread (how far
a step's time follows the free cores rather than the slowest thread), and
the default (4 searches, every core) against fixed thread counts.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_times():
    with open("/proc/stat") as f:
        fields = f.readline().split()[1:]
    values = [int(v) for v in fields]
    # user nice system idle iowait irq softirq steal
    idle = values[3] + values[4]
    steal = values[7] if len(values) > 7 else 0
    return sum(values[:8]), idle, steal


def start_busy(count, seconds):
    busy = []
    for _ in range(count):
        busy.append(subprocess.Popen(
            ["timeout", str(seconds), "sh", "-c", "while :; do :; done"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
    return busy


def stop_busy(busy):
    for p in busy:
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for p in busy:
        p.wait()


def timed(command):
    total0, idle0, steal0 = cpu_times()
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    total1, idle1, steal1 = cpu_times()
    span = max(1, total1 - total0)
    return wall, (idle1 - idle0) / span, (steal1 - steal0) / span


def pair_runs(a, b, pairs):
    rows = {"a": [], "b": [], "ratio": [], "idle": [], "steal": []}
    timed(a)  # warm-up, not counted
    timed(b)
    for _ in range(pairs):
        wa, ia, sa = timed(a)
        wb, ib, sb = timed(b)
        rows["a"].append(wa)
        rows["b"].append(wb)
        rows["ratio"].append(wa / wb)
        rows["idle"] += [ia, ib]
        rows["steal"] += [sa, sb]
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--busy", type=int, default=4)
    parser.add_argument("--busy-seconds", type=int, default=600)
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--image", default=os.path.join(os.path.dirname(__file__), "..", "tests", "data", "coffee.png"))
    parser.add_argument("--shapes", type=int, default=600)
    parser.add_argument("--fixed", default="4,8,11,15", help="fixed -j to compare the default with")
    args = parser.parse_args()

    out = tempfile.mkdtemp(prefix="primova-busy-")

    def run(workers, threads, name):
        command = [args.tool, args.image, "-o", os.path.join(out, name + ".svg"), "-n", str(args.shapes),
                   "--seed", "1", "-j", str(threads)]
        if workers is not None:
            command += ["--workers", str(workers)]
        return command

    pairs = [("--workers 15 -j 15", "--workers 1 -j 1", run(15, 15, "a"), run(1, 1, "b"))]
    for j in args.fixed.split(","):
        pairs.append(("default -j 0", "default -j " + j, run(None, 0, "a"), run(None, int(j), "b")))

    print("%d busy processes, %d pairs, %d shapes on %s, load average %s" %
          (args.busy, args.pairs, args.shapes, os.path.basename(args.image),
           open("/proc/loadavg").read().split()[0]))
    busy = start_busy(args.busy, args.busy_seconds)
    try:
        time.sleep(0.5)
        print("| A | B | A median s | B median s | median A/B | idle | steal |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for name_a, name_b, a, b in pairs:
            rows = pair_runs(a, b, args.pairs)
            print("| %s | %s | %.3f | %.3f | %.2f (%.2f to %.2f) | %.0f %% | %.1f %% |" %
                  (name_a, name_b, statistics.median(rows["a"]), statistics.median(rows["b"]),
                   statistics.median(rows["ratio"]), min(rows["ratio"]), max(rows["ratio"]),
                   100 * statistics.median(rows["idle"]), 100 * statistics.median(rows["steal"])))
            sys.stdout.flush()
    finally:
        stop_busy(busy)


if __name__ == "__main__":
    main()
