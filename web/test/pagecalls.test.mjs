// SPDX-License-Identifier: MIT
// pagecalls.test.mjs - the calls the page relies on beyond a plain search:
// render() gives the tool's PNG pixels at any size, and a resized picture
// with transparency passed premultiplied is searched exactly as the tool
// searches it, where straight pixels cannot always come back exactly.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { deflateSync } from 'node:zlib';

import { decodePng, loadVariant, photo, runTool, searchLike, variants } from './helpers.mjs';

const search = { kinds: 'all', workers: 3, seed: 4, shapes: 12, resize: 64, candidates: 20, mutations: 40 };

// An RGBA PNG (filter 0 rows), enough for the tool to read.
function encodePng({ pixels, width, height }) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) rows.set(pixels.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// The photo with its alpha climbing from 0 at the top to 255 at the bottom.
function alphaRamp(picture) {
  const pixels = Uint8Array.from(picture.pixels);
  for (let y = 0; y < picture.height; ++y)
    for (let x = 0; x < picture.width; ++x) pixels[(y * picture.width + x) * 4 + 3] = Math.round((255 * y) / (picture.height - 1));
  return { pixels, width: picture.width, height: picture.height };
}

for (const variant of variants) {
  describe(`${variant.name} module`, async () => {
    const primova = await loadVariant(variant);
    const chelsea = decodePng(photo('chelsea.png'));
    const folder = mkdtempSync(join(tmpdir(), 'primova-pagecalls-'));
    const ramp = alphaRamp(chelsea);
    const rampFile = join(folder, 'ramp.png');
    writeFileSync(rampFile, encodePng(ramp));

    test('render draws the tool\'s PNG pixels at the photo\'s size', async () => {
      for (const picture of [chelsea, ramp]) {
        const file = picture === ramp ? rampFile : photo('chelsea.png');
        const working = primova.workingPicture(picture.pixels, picture.width, picture.height,
          { size: search.resize, premultiplied: true });
        const runner = searchLike(new primova.Runner(working.pixels, working.width, working.height,
          { seed: search.seed, premultiplied: working.transparent }), search);
        const expected = await runTool(file, search, ['png']);
        const tool = decodePng(writeTemp(folder, 'tool.png', expected.png));
        const drawn = runner.render({ width: picture.width, height: picture.height });
        assert.equal(drawn.length, tool.pixels.length);
        assert.ok(Buffer.from(drawn).equals(Buffer.from(tool.pixels)), file);
        runner.delete();
      }
    });

    test('a resized picture with transparency, given premultiplied, gives the tool\'s document', async () => {
      const working = primova.workingPicture(ramp.pixels, ramp.width, ramp.height, { size: search.resize, premultiplied: true });
      assert.equal(working.transparent, true);
      const runner = searchLike(new primova.Runner(working.pixels, working.width, working.height,
        { seed: search.seed, premultiplied: true }), search);
      const expected = await runTool(rampFile, search, ['json']);
      assert.equal(runner.toDocument({ input: { width: ramp.width, height: ramp.height } }), expected.json.toString());
      runner.delete();
      const opaque = primova.workingPicture(chelsea.pixels, chelsea.width, chelsea.height, { premultiplied: true });
      assert.equal(opaque.transparent, false);
    });

    test('render and premultiplied refuse what they cannot take, naming it', () => {
      const pixels = new Uint8Array(4 * 4 * 4).fill(255);
      const runner = new primova.Runner(pixels, 4, 4);
      assert.throws(() => runner.render({ width: 0, height: 4 }), { name: 'RangeError', message: /width/ });
      assert.throws(() => runner.render({ width: 'wide', height: 4 }), { name: 'TypeError', message: /width/ });
      assert.throws(() => runner.render({ size: 4 }), { name: 'TypeError', message: /size/ });
      assert.equal(runner.render().length, 4 * 4 * 4);
      runner.delete();
      const fromPicture = new primova.Runner(pixels, 4, 4, { start: pixels });
      assert.throws(() => fromPicture.render(), { name: 'RangeError', message: /start/ });
      fromPicture.delete();
      assert.throws(() => new primova.Runner(pixels, 4, 4, { premultiplied: 1 }), { name: 'TypeError', message: /premultiplied/ });
      assert.throws(() => primova.workingPicture(pixels, 4, 4, { premultiplied: 'yes' }),
        { name: 'TypeError', message: /premultiplied/ });
    });
    after(() => rmSync(folder, { recursive: true, force: true }));
  });
}

function writeTemp(folder, name, bytes) {
  const file = join(folder, name);
  writeFileSync(file, bytes);
  return file;
}
