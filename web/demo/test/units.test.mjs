// SPDX-License-Identifier: MIT
// units.test.mjs - the page's parts that need no browser: the GIF writer
// (read back by Pillow), the build-up's frame counts, the slider's cut, how
// a mask is resized and the brush that paints one.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { GifWriter, medianCut } from '../gif.js';
import { frameCounts } from '../frames.js';
import { maskResize } from '../mask.js';
import { pixelAt, stampDisk, stampLine } from '../brush.js';
import { splitShare } from '../split.js';

// Every frame of the GIF as Pillow shows it: RGBA bytes (base64), duration, and the loop.
async function readGif(writer) {
  const folder = mkdtempSync(join(tmpdir(), 'primova-gif-'));
  try {
    const file = join(folder, 'a.gif');
    writeFileSync(file, Buffer.from(await writer.finish().arrayBuffer()));
    const script = 'import sys, json, base64\nfrom PIL import Image, ImageSequence\n' +
      'im = Image.open(sys.argv[1])\n' +
      'frames = [{"rgba": base64.b64encode(f.convert("RGBA").tobytes()).decode(), "duration": f.info.get("duration")}' +
      ' for f in ImageSequence.Iterator(im)]\n' +
      'print(json.dumps({"size": im.size, "loop": im.info.get("loop"), "frames": frames}))';
    const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8', maxBuffer: 1 << 28 }));
    for (const frame of read.frames) frame.rgba = new Uint8Array(Buffer.from(frame.rgba, 'base64'));
    return read;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A deterministic picture: `colours` distinct opaque colours in noise.
function noise(width, height, colours, seed = 1) {
  const pixels = new Uint8Array(width * height * 4);
  let state = seed;
  for (let i = 0; i < pixels.length; i += 4) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const c = (state >>> 8) % colours;
    pixels.set([c & 0xff, (c * 7) & 0xff, c >> 8, 255], i);
  }
  return pixels;
}

function rgbDiffers(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) count += 1;
  return count;
}

describe('the GIF writer', () => {
  test('frames of up to 255 colours come back exactly (256 in a whole frame), whatever their size and the LZW table\'s resets', async () => {
    // Sizes from one pixel up, so the codes widen and the table fills and
    // restarts at every place, the last code included. A later frame keeps
    // one palette entry for its unchanged pixels.
    for (const [width, height, colours, count] of [[1, 1, 1, 2], [2, 1, 2, 2], [3, 3, 5, 2], [7, 5, 4, 2], [31, 17, 16, 2],
      [64, 64, 200, 2], [300, 211, 255, 2], [97, 89, 256, 1]]) {
      const writer = new GifWriter(width, height);
      const frames = [noise(width, height, colours, 1), noise(width, height, colours, 2)].slice(0, count);
      for (const frame of frames) writer.addFrame(frame, 100);
      const read = await readGif(writer);
      assert.deepEqual(read.size, [width, height]);
      read.frames.forEach((frame, i) => assert.equal(rgbDiffers(frame.rgba, frames[i]), 0, `${width} x ${height}, frame ${i}`));
    }
  });

  test('later frames hold the change over the last one; an unchanged frame keeps its delay; the GIF loops', async () => {
    const width = 40;
    const height = 30;
    const writer = new GifWriter(width, height);
    const first = noise(width, height, 3);
    const second = first.slice();
    for (let y = 5; y < 9; y += 1) for (let x = 20; x < 33; x += 1) second.set([250, 1, 2, 255], (y * width + x) * 4);
    writer.addFrame(first, 100);
    writer.addFrame(second, 40);
    writer.addFrame(second, 2000);
    const read = await readGif(writer);
    assert.equal(read.loop, 0);
    assert.deepEqual(read.frames.map((frame) => frame.duration), [100, 40, 2000]);
    assert.equal(rgbDiffers(read.frames[1].rgba, second), 0);
    assert.equal(rgbDiffers(read.frames[2].rgba, second), 0);
  });

  test('pixels under alpha 128 are transparent, from it opaque', async () => {
    const pixels = new Uint8Array([9, 9, 9, 0, 9, 9, 9, 127, 9, 9, 9, 128, 9, 9, 9, 255]);
    const writer = new GifWriter(4, 1);
    writer.addFrame(pixels, 100);
    const [frame] = (await readGif(writer)).frames;
    assert.deepEqual([...frame.rgba].filter((_, i) => i % 4 === 3), [0, 0, 255, 255]);
  });

  test('a frame of more colours gets a median-cut palette that stays close', async () => {
    const width = 128;
    const height = 64;
    const pixels = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) pixels.set([x * 2, y * 4, (x + y) & 0xff, 255], (y * width + x) * 4);
    }
    const writer = new GifWriter(width, height);
    writer.addFrame(pixels, 100);
    const [frame] = (await readGif(writer)).frames;
    let worst = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      for (let c = 0; c < 3; c += 1) worst = Math.max(worst, Math.abs(frame.rgba[i + c] - pixels[i + c]));
    }
    assert.ok(worst <= 24, `a channel is ${worst} levels off`);
  });

  test('median cut gives the colours themselves when there are few, and never more than asked', () => {
    const colours = [0x000000, 0x0000ff, 0x00ff00, 0xff0000];
    assert.deepEqual(new Set(medianCut(colours.concat(colours), 4)), new Set(colours));
    assert.equal(medianCut(Array.from({ length: 5000 }, (_, i) => i * 3001), 255).length, 255);
    assert.deepEqual(medianCut([0x123456, 0x123456], 10), [0x123456]);
  });

  test('sizes a GIF cannot hold are refused', () => {
    for (const [width, height] of [[0, 5], [5, 0], [65536, 1], [1.5, 2]]) {
      assert.throws(() => new GifWriter(width, height), RangeError);
    }
  });
});

test('the build-up has the tool\'s frames: the start, every N shapes for about 50 frames, then every shape', () => {
  assert.deepEqual(frameCounts(0), [0]);
  assert.deepEqual(frameCounts(3), [0, 1, 2, 3]);
  assert.equal(frameCounts(50).length, 51);
  const long = frameCounts(1001); // 21 shapes a frame
  assert.equal(long.length, 1 + Math.ceil(1001 / 21));
  assert.deepEqual(long.slice(0, 3), [0, 21, 42]);
  assert.equal(long.at(-1), 1001);
});

test('the slider\'s place across the stage is cut into the fitted picture\'s own width', () => {
  const picture = { width: 300, height: 200 };
  const cases = [
    // box, place across it, share of the picture
    [{ width: 300, height: 200 }, 0.5, 0.5],
    [{ width: 600, height: 200 }, 0.5, 0.5],   // bars left and right
    [{ width: 600, height: 200 }, 0.25, 0],    // on the left bar
    [{ width: 600, height: 200 }, 0.625, 0.75],
    [{ width: 600, height: 200 }, 1, 1],
    [{ width: 300, height: 800 }, 0.3, 0.3],   // bars above and below
    [{ width: 0, height: 0 }, 0.4, 0.4],       // not laid out yet
  ];
  for (const [box, across, share] of cases) assert.equal(splitShare(across, box, picture), share, JSON.stringify(box));
});

describe('a mask of weights', () => {
  // As the tool's --weights: of the photo's size, the photo's resize (also
  // when that is the working size); of the working size, none; else refused.
  test('is resized as the photo, taken as it is, or refused naming both sizes', () => {
    const photo = { width: 451, height: 300 };
    const work = { width: 128, height: 85 };
    const cases = [
      [photo, photo, work, 128, 128],
      [work, photo, work, 128, 0],
      [photo, photo, photo, 0, 0],
      [{ width: 300, height: 200 }, { width: 300, height: 200 }, { width: 300, height: 200 }, 512, 512],
    ];
    for (const [mask, from, to, size, expected] of cases) {
      assert.equal(maskResize('m.png', mask, from, to, size), expected, JSON.stringify([mask, from, to, size]));
    }
    assert.throws(() => maskResize('m.png', { width: 85, height: 128 }, photo, work, 128),
      { message: "the mask m.png is 85 x 128 pixels: give one of the photo's 451 x 300 or of the working 128 x 85" });
  });
});

describe('the brush', () => {
  const blank = (width, height) => ({ width, height, greys: new Uint8Array(width * height) });
  const painted = (mask) => [...mask.greys.keys()].filter((i) => mask.greys[i] !== 0)
    .map((i) => [i % mask.width, Math.floor(i / mask.width)]);

  test('finds the pixel under a point of the letterboxed picture', () => {
    const picture = { width: 200, height: 100 };
    // Twice the size across a box with 50 px bands above and below.
    const box = { left: 10, top: 20, width: 400, height: 300 };
    const cases = [[{ x: 10, y: 70 }, { x: 0, y: 0 }], [{ x: 410, y: 270 }, { x: 200, y: 100 }],
      [{ x: 211, y: 171 }, { x: 100.5, y: 50.5 }], [{ x: 10, y: 20 }, { x: 0, y: -25 }]];
    for (const [point, pixel] of cases) assert.deepEqual(pixelAt(point, box, picture), pixel, JSON.stringify(point));
  });

  test('paints the pixels whose centres a disk covers, clipped to the mask, and says where', () => {
    const mask = blank(6, 5);
    assert.deepEqual(stampDisk(mask, 1, 1, 1, 255), { x: 0, y: 0, width: 2, height: 2 });
    assert.deepEqual(painted(mask), [[0, 0], [1, 0], [0, 1], [1, 1]]);
    // At the corner, and wholly outside: nothing beyond the edges.
    assert.deepEqual(stampDisk(mask, 6, 5, 1.6, 7), { x: 4, y: 3, width: 2, height: 2 });
    assert.deepEqual(painted(mask).slice(4), [[5, 3], [4, 4], [5, 4]]);
    assert.equal(stampDisk(mask, -3, 2, 2, 255), null);
    // Erasing is painting 0.
    stampDisk(mask, 1, 1, 1, 0);
    assert.deepEqual(painted(mask), [[5, 3], [4, 4], [5, 4]]);
  });

  test('a stroke leaves no gap however fast the pointer moved', () => {
    const mask = blank(100, 9);
    assert.deepEqual(stampLine(mask, { x: 2, y: 4.5 }, { x: 97, y: 4.5 }, 1, 255), { x: 1, y: 3, width: 97, height: 3 });
    const row = [...mask.greys.subarray(4 * 100 + 2, 4 * 100 + 97)];
    assert.deepEqual(row, row.map(() => 255));
    // A stroke of one point is a dot.
    const dot = blank(5, 5);
    stampLine(dot, { x: 2.5, y: 2.5 }, { x: 2.5, y: 2.5 }, 0.5, 255);
    assert.deepEqual(painted(dot), [[2, 2]]);
  });
});
