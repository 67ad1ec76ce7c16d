#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Groups a perf profile of steps (self time per symbol) into the parts of a step.

    perf record -e cycles:u -c 50000 -o steps.data build-bench/bench/primova_peakmem 256 1 2000
    python3 bench/perf_groups.py steps.data

Scoring and rasterizing are the search's real work; the random moves are
its draws, setup and mutate; everything else is overhead.
"""
import re, subprocess, sys
data = sys.argv[1]
out = subprocess.run(['perf', 'report', '-i', data, '--no-children', '--stdio', '-g', 'none',
                      '--percent-limit', '0', '--sort', 'dso,symbol'], capture_output=True, text=True).stdout
groups = {}
rules = [
    ('scoring', r'sumsAvx2|blendDelta|differenceDelta|blendAvx2|colorFromSums|makeBlendTerms|scoreFromDelta|energyWithoutBuffer|fitColor|scoreDrawn|rowsAreDistinct|pixelsAreDistinct|runsAreDisjoint|drawnDelta|overlappingDelta|repeatedDelta|Plain|computeColor|differencePartial|defaultEnergy'),
    ('rasterizing', r'rasteriz|appendPolygonRuns|pathRuns|walkBresenham|PixelSet|Scanline|_M_fill_assign|cornerPoints|rotatedEllipsePoints|sqrtf|cosf|sinf|__cos|__sin|sincos'),
    ('random draws, setup, mutate', r'randomRange|mersenne|threadGenerator|setup|mutate|drawShapeKind|seedRandom'),
    ('search bookkeeping', r'ValueSearch|searchBestState|Shape::operator=|withKind|climb|bestRandomState|State::'),
    ('thread start and the kernel', r'\[kernel|\[k\]|pthread|clone|random_device|_dl_|tls_get_addr|start_thread'),
    ('allocation', r'malloc|free|_int_|operator new|operator delete|cfree'),
]
for line in out.splitlines():
    m = re.match(r'\s+([0-9.]+)%\s+(\S+)\s+\[(.)\]\s+(.*)$', line)
    if not m:
        continue
    pct, dso, kind, sym = float(m.group(1)), m.group(2), m.group(3), m.group(4)
    text = dso + ' [' + kind + '] ' + sym
    for name, pattern in rules:
        if re.search(pattern, text):
            groups[name] = groups.get(name, 0) + pct
            break
    else:
        groups['other'] = groups.get('other', 0) + pct
        if pct > 0.2:
            print(f'  (other: {pct:.2f}% {text[:100].strip()})')
for name, pct in sorted(groups.items(), key=lambda kv: -kv[1]):
    print(f'{pct:6.2f}%  {name}')
