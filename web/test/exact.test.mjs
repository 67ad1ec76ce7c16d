// SPDX-License-Identifier: MIT
// exact.test.mjs - the package's shape document equals the native tool's,
// byte for byte: every kind, several worker and thread counts, both variants,
// photos resized, with transparency, with bounds and a start colour, and a
// run carried on from its document.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { decodePng, loadVariant, photo, runTool, searchLike, stepOptions, variants, webRun } from './helpers.mjs';

const chelsea = photo('chelsea.png');
const small = { resize: 48, shapes: 8, candidates: 20, mutations: 40 };
const kinds = ['rectangle', 'rotated_rectangle', 'triangle', 'ellipse', 'rotated_ellipse', 'circle', 'line',
  'quadratic_bezier', 'polyline'];
const workerCounts = [1, 3, 4, 8];

// Every kind with one worker count each, "all" with every count, and the
// cases that take other paths: a resized RGBA picture with transparency, a
// grey one, bounds, alpha and a start colour.
const cases = [
  ...kinds.map((kind, i) => ({ file: 'chelsea.png', kinds: kind, workers: workerCounts[i % 4], seed: i, ...small })),
  ...workerCounts.map((workers) => ({ file: 'chelsea.png', kinds: 'all', workers, seed: 7, ...small })),
  { file: 'horse.png', kinds: 'all', workers: 3, seed: 2, ...small },
  { file: 'clock_motion.png', kinds: 'triangle,circle', workers: 2, seed: 5, ...small },
  { file: 'coffee.png', kinds: 'line,polyline,rectangle', workers: 3, seed: 1, ...small, bounds: [10, 20, 80, 90.5],
    alpha: 90 },
  { file: 'chelsea.png', kinds: 'ellipse,quadratic_bezier', workers: 4, seed: 3, ...small, background: '20406080' },
];

// An uncompressed 24-bit BMP of greys, rows bottom first, padded to 4 bytes.
function greyBmp(greys, width, height) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + row * height);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      bytes.fill(greys[y * width + x], 54 + (height - 1 - y) * row + 3 * x, 54 + (height - 1 - y) * row + 3 * x + 3);
  return bytes;
}

const pictures = new Map();
const picture = (file) => {
  if (!pictures.has(file)) pictures.set(file, decodePng(photo(file)));
  return pictures.get(file);
};

for (const variant of variants) {
  describe(`${variant.name} module`, async () => {
    const primova = await loadVariant(variant);
    const threadCounts = primova.threaded ? [1, 3, 4, 8] : [0];

    test('gives the tool\'s shape document for the same picture, seed and options', { concurrency: 4 }, async (t) => {
      await Promise.all(cases.map((c, i) => t.test(`${c.file} -k ${c.kinds} --workers ${c.workers}`, async () => {
        const threads = threadCounts[i % threadCounts.length];
        const native = (await runTool(photo(c.file), c)).json.toString();
        const p = picture(c.file);
        const runner = webRun(primova, p, { ...c, threads });
        try {
          assert.equal(runner.toDocument({ input: { width: p.width, height: p.height } }), native);
        } finally {
          runner.delete();
        }
      })));
    });

    test('weighs as the tool weighs: --focus centre, and --weights with the same greys, carried on', async () => {
      const c = { kinds: 'all', workers: 3, seed: 4, ...small, shapes: 10 };
      const p = picture('chelsea.png');
      const working = primova.workingPicture(p.pixels, p.width, p.height, { size: c.resize });
      const input = { width: p.width, height: p.height };
      const focused = searchLike(new primova.Runner(working.pixels, working.width, working.height,
        { seed: c.seed, focus: 'centre' }), c);
      // A mask of the working size: a bright block, greys around it.
      const greys = new Uint8Array(working.width * working.height).map((_, i) =>
        (i % working.width > 10 && i % working.width < 30 && i / working.width > 8 && i / working.width < 20 ? 255 : i % 97));
      const folder = mkdtempSync(join(tmpdir(), 'primova-web-mask-'));
      const mask = join(folder, 'mask.bmp');
      writeFileSync(mask, greyBmp(greys, working.width, working.height));
      const masked = searchLike(new primova.Runner(working.pixels, working.width, working.height,
        { seed: c.seed, weights: greys, weightsScale: 12 }), c);
      try {
        assert.equal(focused.toDocument({ input }), (await runTool(chelsea, { ...c, extra: ['--focus', 'centre'] })).json.toString());
        const native = (await runTool(chelsea, { ...c, extra: ['--weights', mask, '--weights-scale', '12'] })).json.toString();
        assert.equal(masked.toDocument({ input, maskName: mask }), native);
        assert.equal(masked.toDocument({ input }), native.replace(`"mask":${JSON.stringify(mask)}`, '"mask":"array"'));
        const head = searchLike(new primova.Runner(working.pixels, working.width, working.height,
          { seed: c.seed, weights: greys, weightsScale: 12 }), { ...c, shapes: 4 });
        const resumed = primova.Runner.fromDocument(head.toDocument({ input }), working.pixels, working.width,
          working.height, { weights: greys });
        searchLike(resumed, c);
        assert.equal(resumed.toDocument({ input }), masked.toDocument({ input }));
        head.delete();
        resumed.delete();
      } finally {
        focused.delete();
        masked.delete();
        rmSync(folder, { recursive: true, force: true });
      }
    });

    test('carries a run on from its document as if it had never stopped', async () => {
      const c = { kinds: 'all', workers: 3, seed: 9, ...small, shapes: 12 };
      const native = (await runTool(chelsea, c)).json.toString();
      const p = picture('chelsea.png');
      const half = webRun(primova, p, { ...c, shapes: 5 });
      const working = primova.workingPicture(p.pixels, p.width, p.height, { size: c.resize });
      const resumed = primova.Runner.fromDocument(half.toDocument(), working.pixels, working.width,
        working.height);
      try {
        // The recorded options are the defaults: no step option is given again.
        assert.deepEqual(resumed.options, half.options);
        let refused = 0;
        while (resumed.results.length < c.shapes && refused < 100)
          refused = resumed.step({ threads: threadCounts.at(-1) }) ? 0 : refused + 1;
        // The input's size comes back from the document.
        assert.equal(resumed.toDocument(), native);
      } finally {
        half.delete();
        resumed.delete();
      }
    });

    test('gives the same shapes on every thread count', () => {
      const c = { kinds: 'all', workers: 5, seed: 4, ...small };
      const p = picture('chelsea.png');
      const documents = [0, 1, 2, 7, 16].map((threads) => {
        const runner = webRun(primova, p, { ...c, threads });
        const text = runner.toDocument();
        runner.delete();
        return text;
      });
      for (const text of documents) assert.equal(text, documents[0]);
    });

    test('runs back-to-back steps on a long run without stalling', () => {
      const p = picture('chelsea.png');
      const runner = new primova.Runner(p.pixels, p.width, p.height, { seed: 1 });
      try {
        const options = { ...stepOptions({ kinds: 'triangle', workers: 8, candidates: 5, mutations: 5 }), threads: 0 };
        const kept = runner.run(60, options);
        assert.ok(kept.length > 30, `${kept.length} shapes kept in 60 steps`);
        searchLike(runner, { ...options, shapes: 70 });
        assert.ok(runner.results.length >= 70);
      } finally {
        runner.delete();
      }
    });
  });
}
