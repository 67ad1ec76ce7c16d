// SPDX-License-Identifier: MIT
// animation.test.mjs - AnimatedWebP: the frames given, read back exactly by
// another decoder (Pillow's libwebp), with their times; a run's build-up
// as the page writes it; and misuse refused.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { decodePng, loadVariant, photo, variants } from './helpers.mjs';

// Each frame as Pillow shows it (composited, RGBA) and its duration.
function readBack(bytes) {
  const script = `
import io, json, sys, hashlib
from PIL import Image
image = Image.open(io.BytesIO(sys.stdin.buffer.read()))
frames = []
for i in range(image.n_frames):
    image.seek(i)
    image.load()
    frames.append({"duration": image.info["duration"], "rgba": image.convert("RGBA").tobytes().hex()})
print(json.dumps({"size": image.size, "loop": image.info.get("loop"), "frames": frames}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script], { input: bytes, maxBuffer: 1 << 28 }).toString());
}
const hex = (pixels) => Buffer.from(pixels).toString('hex');

function frame(w, h, paint) {
  const pixels = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) pixels.set(paint(x, y), (y * w + x) * 4);
  return pixels;
}

for (const variant of variants) {
  describe(`${variant.name} module: AnimatedWebP`, async () => {
    const primova = await loadVariant(variant);

    test('the frames come back exactly, each shown for its time, looping forever', () => {
      const w = 37, h = 23;
      const frames = [
        [frame(w, h, () => [40, 80, 120, 255]), 100],
        [frame(w, h, (x, y) => (x > 5 && x < 20 && y > 3 && y < 11 ? [200, 10, 10, 255] : [40, 80, 120, 255])), 250],
        // Nothing changes: the frame before is shown longer.
        [frame(w, h, (x, y) => (x > 5 && x < 20 && y > 3 && y < 11 ? [200, 10, 10, 255] : [40, 80, 120, 255])), 30],
        [frame(w, h, (x, y) => [(x * 7) & 255, (y * 11) & 255, (x * y) & 255, 255]), 2000],
      ];
      const webp = new primova.AnimatedWebP(w, h);
      try {
        for (const [pixels, delay] of frames) webp.addFrame(pixels, delay);
        const bytes = webp.finish();
        assert.ok(bytes instanceof Uint8Array);
        const read = readBack(bytes);
        assert.deepEqual(read.size, [w, h]);
        assert.equal(read.loop, 0);
        assert.deepEqual(read.frames.map((f) => f.duration), [100, 280, 2000]);
        assert.deepEqual(read.frames.map((f) => f.rgba), [0, 1, 3].map((i) => hex(frames[i][0])));
      } finally {
        webp.delete();
      }
    });

    test('a run\'s build-up, as the page writes it, in far fewer bytes than its frames', () => {
      const p = decodePng(photo('chelsea.png'));
      const work = primova.workingPicture(p.pixels, p.width, p.height, { size: 128 });
      const runner = new primova.Runner(work.pixels, work.width, work.height, { seed: 3 });
      const webp = new primova.AnimatedWebP(work.width, work.height);
      try {
        const pictures = [];
        for (let i = 0; i < 12; ++i) {
          runner.step({ kinds: 'all', candidates: 20, mutations: 20 });
          pictures.push(runner.render());
          webp.addFrame(pictures.at(-1), i === 11 ? 2000 : 100);
        }
        const bytes = webp.finish();
        const read = readBack(bytes);
        const distinct = pictures.filter((pixels, i) => i === 0 || hex(pixels) !== hex(pictures[i - 1]));
        assert.deepEqual(read.frames.map((f) => f.rgba), distinct.map(hex));
        assert.ok(bytes.length < (pictures.length * pictures[0].length) / 10, `${bytes.length} bytes`);
      } finally {
        runner.delete();
        webp.delete();
      }
    });

    test('refuses bad sizes, frames and delays, and frames after the end', () => {
      const cases = [
        [() => new primova.AnimatedWebP(0, 5), RangeError, /^width must be a whole number from 1 to 16384, got 0$/],
        [() => new primova.AnimatedWebP(5, 16385), RangeError, /^height must be a whole number from 1 to 16384/],
        [() => new primova.AnimatedWebP(5), TypeError, /^height must be a whole number, got undefined$/],
      ];
      for (const [call, type, message] of cases)
        assert.throws(call, (e) => e instanceof type && message.test(e.message), String(call));
      const webp = new primova.AnimatedWebP(4, 3);
      try {
        const frameCases = [
          [() => webp.addFrame(new Uint8Array(47), 10), RangeError, /^pixels must hold width \* height \* 4 = 48 bytes/],
          [() => webp.addFrame([1, 2, 3], 10), TypeError, /^pixels must be a Uint8Array or Uint8ClampedArray/],
          [() => webp.addFrame(new Uint8Array(48), -1), RangeError, /^delayMs must be a whole number from 0 to 16777215/],
          [() => webp.addFrame(new Uint8Array(48)), TypeError, /^delayMs must be a whole number, got undefined$/],
          [() => webp.finish(), RangeError, /an animation needs a frame/],
        ];
        for (const [call, type, message] of frameCases)
          assert.throws(call, (e) => e instanceof type && message.test(e.message), String(call));
      } finally {
        webp.delete();
      }
      const done = new primova.AnimatedWebP(4, 3);
      try {
        done.addFrame(new Uint8ClampedArray(48), 10);
        assert.equal(readBack(done.finish()).frames.length, 1);
        assert.throws(() => done.addFrame(new Uint8Array(48), 10), /^RangeError: the animation is finished/);
        assert.throws(() => done.finish(), /^RangeError: the animation is finished/);
      } finally {
        done.delete();
      }
    });
  });
}
