// SPDX-License-Identifier: MIT
// outputs.test.mjs - the SVG is the tool's, byte for byte given its id
// prefix, and well-formed XML with every option; the current picture is the
// tool's raster output at the working size wherever the search draws.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { decodePng, loadVariant, photo, runTool, variants, webRun } from './helpers.mjs';

const small = { resize: 48, shapes: 10, candidates: 20, mutations: 40, workers: 3, seed: 2 };
const cases = [
  { file: 'chelsea.png', kinds: 'all', ...small },
  { file: 'horse.png', kinds: 'rotated_ellipse,polyline', ...small },
  { file: 'coffee.png', kinds: 'all', ...small, bounds: [10, 20, 80, 90] },
];
const opaque = (c) => c.file !== 'horse.png';

for (const variant of variants) {
  describe(`${variant.name} module`, async () => {
    const primova = await loadVariant(variant);

    for (const c of cases) {
      test(`${c.file} -k ${c.kinds}${c.bounds ? ' --bounds' : ''}: the tool's SVG and picture`, async () => {
        const p = decodePng(photo(c.file));
        const runner = webRun(primova, p, c);
        try {
          const side = String(Math.max(runner.width, runner.height));
          // The tool shows its SVG at --output-size, the photo's by default.
          const tool = await runTool(photo(c.file), { ...c, extra: ['--output-size', side] }, ['rgba']);
          const svg = (await runTool(photo(c.file), c, ['svg'])).svg.toString();
          const idPrefix = svg.match(/ id="(p[0-9a-f]{8}-)0"/)[1];
          assert.equal(runner.toSVG({ width: p.width, height: p.height, idPrefix }) + '\n', svg);

          // The search never draws the last column and row (without bounds),
          // nor beyond the bounds; the tool's drawing composites transparency
          // in its own arithmetic.
          const current = runner.current;
          assert.equal(current.length, tool.rgba.length);
          if (!opaque(c)) return;
          const last = c.bounds ? 0 : 1;
          const start = JSON.parse(runner.toDocument()).start.color;
          for (let y = 0; y < runner.height; ++y)
            for (let x = 0; x < runner.width; ++x) {
              const at = (y * runner.width + x) * 4;
              const pixel = [...current.subarray(at, at + 4)];
              const edge = x >= runner.width - last || y >= runner.height - last;
              assert.deepEqual(pixel, edge ? start : [...tool.rgba.subarray(at, at + 4)], `pixel ${x}, ${y}`);
            }
        } finally {
          runner.delete();
        }
      });
    }

    test('the shapes drawn again from the document give the same picture', () => {
      for (const c of cases) {
        const p = decodePng(photo(c.file));
        const runner = webRun(primova, p, c);
        const working = primova.workingPicture(p.pixels, p.width, p.height, { size: c.resize });
        const again = primova.Runner.fromDocument(runner.toDocument(), working.pixels, working.width, working.height);
        assert.deepEqual(again.current, runner.current, c.file);
        assert.equal(again.score, runner.score);
        runner.delete();
        again.delete();
      }
    });

    test('every SVG option gives a document xmllint reads', () => {
      const p = decodePng(photo('chelsea.png'));
      const runner = webRun(primova, p, { ...cases[0], bounds: [5, 5, 95, 95] });
      try {
        const options = [undefined, { width: 451, height: 300 }, { background: false }, { background: [1, 2, 3, 40] },
          { idPrefix: 'cat_1.' }, { polygonEllipses: true }, { width: 1, height: 1000, background: true }];
        for (const o of options) {
          const svg = runner.toSVG(o);
          assert.match(svg, /^<\?xml [^]*<\/svg>$/);
          execFileSync('xmllint', ['--noout', '-'], { input: svg });
        }
        assert.match(runner.toSVG({ idPrefix: 'cat_1.' }), / id="cat_1\.0"/);
        // Ids start as the tool's do: p and a hash of the shapes.
        assert.match(runner.toSVG(), /<clipPath id="p[0-9a-f]{8}-bounds">/);
        assert.doesNotMatch(runner.toSVG({ background: false }), /<rect x="0" y="0" width="48"/);
      } finally {
        runner.delete();
      }
    });
  });
}
