// SPDX-License-Identifier: MIT
// errors.test.mjs - bad arguments throw TypeError (the wrong kind of value)
// or RangeError (out of range) naming the argument, and leave the runner as
// it was: a runner that met every error ends as one that met none.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadVariant, variants } from './helpers.mjs';

const w = 40, h = 30;
const pixels = Uint8Array.from({ length: w * h * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i * 37) % 251));

// [call, error type, message pattern]; each call gets the runner and the module.
const runnerErrors = [
  [(r) => r.step({ alpha: 0 }), RangeError, /^alpha must be a whole number from 1 to 255, got 0$/],
  [(r) => r.step({ alpha: 1.5 }), RangeError, /^alpha .* got 1\.5$/],
  [(r) => r.step({ alpha: '9' }), TypeError, /^alpha must be a whole number or "auto", got a string$/],
  [(r) => r.step({ candidates: NaN }), RangeError, /^candidates .* got NaN$/],
  [(r) => r.step({ mutations: Infinity }), RangeError, /^mutations .* got Infinity$/],
  [(r) => r.step({ workers: 0 }), RangeError, /^workers must be a whole number from 1 to 1024/],
  [(r) => r.step({ workers: 1025 }), RangeError, /^workers/],
  [(r) => r.step({ threads: -1 }), RangeError, /^threads must be a whole number from 0 to 1024/],
  [(r) => r.step({ kinds: 'square' }), RangeError, /^kinds: unknown shape kind 'square' \(choose from rectangle,/],
  [(r) => r.step({ kinds: 'triangle,' }), RangeError, /^kinds: /],
  [(r) => r.step({ kinds: [] }), RangeError, /^kinds must name at least one kind$/],
  [(r) => r.step({ kinds: ['triangle', 4] }), TypeError, /^kinds must hold kind names \(strings\), got a number$/],
  [(r) => r.step({ kinds: 4 }), TypeError, /^kinds must be a kind name, an array of kind names or "all"/],
  [(r) => r.step({ bounds: [1, 2, 3] }), RangeError, /^bounds must hold 4 values/],
  [(r) => r.step({ bounds: [0, 0, 'a', 1] }), TypeError, /^bounds must hold numbers, got a string$/],
  [(r) => r.step({ bounds: [0, 0, 101, 1] }), RangeError, /^bounds: 101 is out of range: give 0 to 100$/],
  [(r) => r.step({ bounds: '0,0,50,50' }), TypeError, /^bounds must be null or an \[x1, y1, x2, y2\] array/],
  [(r) => r.step([]), TypeError, /^options must be an object, got an Array$/],
  [(r) => r.step(5), TypeError, /^options must be an object, got a number$/],
  [(r) => r.step({ kind: 'triangle' }), TypeError, /^options has no option 'kind' \(it takes kinds, alpha,/],
  [(r) => r.step({ alphaRange: 30 }), TypeError, /^alphaRange must be null or a \[min, max\] array, got a number$/],
  [(r) => r.step({ alphaRange: [1, 2, 3] }), RangeError, /^alphaRange must hold 2 values \(min, max\), got 3$/],
  [(r) => r.step({ alphaRange: [1, 'a'] }), TypeError, /^alphaRange\[1\] must be a whole number, got a string$/],
  [(r) => r.step({ alphaRange: [9, 8] }), RangeError, /^alpha_range: give two opacities MIN,MAX within 1 to 255/],
  [(r) => r.step({ palette: [] }), RangeError, /^palette: give at least one colour/],
  [(r) => r.step({ palette: [[1, 2]] }), RangeError, /^palette\[0\] must hold 3 channels \(r, g, b\), got 2$/],
  [(r) => r.step({ palette: [{}] }), TypeError, /^palette\[0\] must be a '#rrggbb' string or an \[r, g, b\] array/],
  [(r) => r.step({ palette: ['#ggg000'] }), RangeError, /^palette: '#ggg000' is not a colour #RRGGBB$/],
  [(r) => r.step({ palette: 2.5 }), RangeError, /^palette must be a whole number/],
  [(r) => r.step({ palette: true }), TypeError, /^palette must be null, a number of colours, or an array of colours, got a boolean$/],
  [(r) => r.step({ palette: Array(257).fill('#ffffff') }), RangeError, /^palette: more than 256 colours$/],
  [(r) => r.step({ alpha: 'auto', palette: 3 }), RangeError, /^palette: palette colours take one alpha/],
  // A Runner takes the weights when it is made.
  [(r) => r.step({ weights: new Uint8Array(w * h) }), TypeError, /^options has no option 'weights'/],
  [(r) => r.step({ focus: 'centre' }), TypeError, /^options has no option 'focus'/],
  [(r) => r.run(), TypeError, /^n must be a whole number, got undefined$/],
  [(r) => r.run(-1), RangeError, /^n must be a whole number from 0 to 2147483647, got -1$/],
  [(r) => r.run(2, { alpha: 300 }), RangeError, /^alpha/],
  [(r) => r.run(2, {}, 'report'), TypeError, /^onProgress must be a function, got a string$/],
  [(r) => { r.seed = -1; }, RangeError, /^seed must be a whole number from 0 to 4294967295, got -1$/],
  [(r) => { r.seed = '3'; }, TypeError, /^seed must be a whole number, got a string$/],
  [(r) => r.toSVG({ width: 100 }), TypeError, /^height must be a whole number, got undefined$/],
  [(r) => r.toSVG({ idPrefix: '1a' }), RangeError, /^idPrefix must be empty or a letter/],
  [(r) => r.toSVG({ idPrefix: 5 }), TypeError, /^idPrefix must be a string, got a number$/],
  [(r) => r.toSVG({ background: 'red' }), TypeError, /^background must be true, false or an \[r, g, b, a\] colour/],
  [(r) => r.toSVG({ background: [0, 0, 256, 0] }), RangeError, /^background\[2\] must be a whole number from 0 to 255/],
  [(r) => r.toSVG({ polygonEllipses: 1 }), TypeError, /^polygonEllipses must be true or false, got a number$/],
  [(r) => r.toSVG({ placeholder: 'yes' }), TypeError, /^placeholder must be true or false, got a string$/],
  [(r) => r.toSVG({ size: 0 }), RangeError, /^size must be a whole number from 1/],
  [(r) => r.toSVG({ blur: -1 }), RangeError, /^blur must be a finite number of at least 0/],
  [(r) => r.toSVG({ blur: '2' }), TypeError, /^blur must be a number, got a string$/],
  [(r) => r.toSVG({ animate: 0 }), RangeError, /^animate must be between 0\.001 and 86400 seconds/],
  [(r) => r.toSVG({ preserveAspectRatio: 'cover' }), RangeError, /^preserveAspectRatio must be 'none' or an alignment/],
  [(r) => r.toSVG({ scale: 2 }), TypeError, /scale/],
  [(r) => r.toDocument({ input: 5 }), TypeError, /^input must be a \{width, height\} object, got a number$/],
  [(r) => r.toDocument({ input: { width: 0, height: 3 } }), RangeError, /^input\.width must be a whole number from 1/],
  [(r) => r.toDocument({ startName: 'a.png' }), RangeError, /^startName names a start picture/],
  [(r) => r.toDocument({ maskName: 'a.png' }), RangeError, /^maskName names a mask of weights, and this runner has none$/],
  // Nothing the reader would refuse is written.
  [(r) => r.toDocument({ input: { width: 8, height: 800 } }), RangeError,
    /^the document would not read back: scale: input 8 x 800 does not shrink to working/],
];

const moduleErrors = [
  [(p) => new p.Runner(), TypeError, /^width must be a whole number, got undefined$/],
  [(p) => new p.Runner([1, 2, 3, 4], 2, 2), TypeError, /^pixels must be a Uint8Array or Uint8ClampedArray of RGBA bytes, got an Array$/],
  [(p) => new p.Runner(new Float32Array(16), 2, 2), TypeError, /^pixels .* got a Float32Array$/],
  [(p) => new p.Runner(pixels, 2.5, 2), RangeError, /^width must be a whole number from 2 to 4294967295, got 2\.5$/],
  [(p) => new p.Runner(pixels, '40', 30), TypeError, /^width must be a whole number, got a string$/],
  [(p) => new p.Runner(pixels, 1, 2), RangeError, /^width must be a whole number from 2/],
  [(p) => new p.Runner(pixels, 70000, 70000), RangeError, /^width \* height \* 4 must fit in 32 bits, got 70000 x 70000$/],
  [(p) => new p.Runner(pixels.subarray(4), w, h), RangeError, /^pixels must hold width \* height \* 4 = 4800 bytes for 40 x 30 pixels, got 4796$/],
  [(p) => new p.Runner(pixels, w, h, { seed: -1 }), RangeError, /^seed/],
  [(p) => new p.Runner(pixels, w, h, { seed: 'x' }), TypeError, /^seed/],
  [(p) => new p.Runner(pixels, w, h, { start: [1, 2, 3] }), RangeError, /^start must hold 4 channels, got 3$/],
  [(p) => new p.Runner(pixels, w, h, { start: new Uint8Array(4) }), RangeError, /^start must hold width \* height \* 4/],
  [(p) => new p.Runner(pixels, w, h, { start: null }), TypeError, /^start must be an \[r, g, b, a\] colour or RGBA pixels, got null$/],
  [(p) => new p.Runner(pixels, w, h, { colour: 1 }), TypeError, /^options has no option 'colour' \(it takes seed, start, premultiplied, input, weights, weightsScale, focus\)$/],
  [(p) => new p.Runner(pixels, w, h, 5), TypeError, /^options must be an object, got a number$/],
  [(p) => p.Runner.fromDocument('{"format":', pixels, w, h), RangeError, /^document: document: not valid JSON$/],
  [(p) => p.Runner.fromDocument(5, pixels, w, h), TypeError, /^document must be a shape document's JSON text or object, got a number$/],
  [(p) => p.Runner.fromDocument(damaged(p), pixels, w, h), RangeError, /^document: shapes\[0\]\.data: 5 numbers do not make a triangle$/],
  [(p) => p.Runner.fromDocument(document(p), pixels.subarray(0, 2 * 2 * 4), 2, 2), RangeError, /^the picture is 2 x 2 pixels, the document's working size 40 x 30$/],
  [(p) => p.Runner.fromDocument(document(p), pixels, w, h, { start: pixels }), RangeError, /^the document's run started from a colour/],
  // The tool's reader: nothing it could not write back.
  [(p) => p.Runner.fromDocument(document(p) + '\0junk', pixels, w, h), RangeError, /^document: document: bytes after the end, from a NUL byte at offset \d+$/],
  [(p) => p.Runner.fromDocument(edited(p, (d) => { d.shapes[0].data[0] = 1e39; }), pixels, w, h), RangeError, /^document: shapes\[0\]\.data\[0\]: 1e\+39 is beyond the limit of -16777216 to 16777216$/],
  [(p) => p.Runner.fromDocument(edited(p, (d) => { d.options.threads = 2; }), pixels, w, h), RangeError, /^document: options\.threads: unknown member$/],
  [(p) => p.Runner.fromDocument(edited(p, (d) => { d.options.weights = { mask: 'eyes.png', fnv1a64: '0123456789abcdef', scale: 8 }; }), pixels, w, h),
    RangeError, /^document: options\.weights: the run was weighted by the mask 'eyes\.png'; give that mask again$/],
  [(p) => new p.Runner(pixels, w, h, { weights: new Uint8Array(w * h - 1) }), RangeError, /^weights must hold width \* height = 1200 greys/],
  [(p) => new p.Runner(pixels, w, h, { weights: [1, 2] }), TypeError, /^weights must be a Uint8Array/],
  [(p) => new p.Runner(pixels, w, h, { weights: new Uint8Array(w * h) }).toDocument({ maskName: 5 }), TypeError,
    /^maskName must be a non-empty string, got a number$/],
  [(p) => new p.Runner(pixels, w, h, { focus: 'middle' }), RangeError, /^focus: 'middle' is not a focus/],
  [(p) => new p.Runner(pixels, w, h, { focus: 'centre', weightsScale: 65 }), RangeError, /^weightsScale must be a whole number from 1 to 64/],
  [(p) => new p.Runner(pixels, w, h, { focus: 'centre', weights: new Uint8Array(w * h) }), RangeError, /^focus: a focus is a mask of its own/],
  [(p) => p.workingPicture(pixels, w, h, { size: -1 }), RangeError, /^size must be a whole number from 0/],
  [(p) => p.workingPicture(pixels, 0, 1), RangeError, /^width must be a whole number from 1/],
];

// A document of one triangle, as a runner writes it.
function document(p) {
  const r = new p.Runner(pixels, w, h, { seed: 1 });
  r.step({ kinds: 'triangle' });
  const text = r.toDocument();
  r.delete();
  return text;
}
function edited(p, change) {
  const d = JSON.parse(document(p));
  change(d);
  return d;
}
function damaged(p) {
  const d = JSON.parse(document(p));
  d.shapes[0].data.pop();
  return d;
}

for (const variant of variants) {
  describe(`${variant.name} module`, async () => {
    const primova = await loadVariant(variant);

    test('throws TypeError or RangeError naming the argument, and the runner goes on untouched', () => {
      const runner = new primova.Runner(pixels, w, h, { seed: 5 });
      const untouched = new primova.Runner(pixels, w, h, { seed: 5 });
      try {
        for (const [call, type, message] of runnerErrors) {
          assert.throws(() => call(runner), (e) => e instanceof type && message.test(e.message), String(call));
          runner.step({ kinds: 'triangle,circle', workers: 2 });
          untouched.step({ kinds: 'triangle,circle', workers: 2 });
        }
        assert.equal(runner.seed, 5);
        assert.equal(runner.toDocument(), untouched.toDocument());
        assert.deepEqual(runner.current, untouched.current);
      } finally {
        runner.delete();
        untouched.delete();
      }
    });

    test('refuses bad pictures, options and documents the same way', () => {
      for (const [call, type, message] of moduleErrors)
        assert.throws(() => call(primova), (e) => e instanceof type && message.test(e.message), String(call));
    });

    test('a progress callback that throws ends the run and keeps the shapes found', () => {
      const runner = new primova.Runner(pixels, w, h);
      try {
        let calls = 0;
        assert.throws(() => runner.run(5, { kinds: 'all' }, () => {
          if (++calls === 2) throw new Error('enough');
        }), /^Error: enough$/);
        assert.equal(calls, 2);
        assert.equal(runner.seedCounter, 2 * 4);
        runner.step();
        assert.equal(runner.seedCounter, 3 * 4);
      } finally {
        runner.delete();
      }
    });
  });
}
