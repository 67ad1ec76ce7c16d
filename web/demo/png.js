// SPDX-License-Identifier: MIT
// png.js - a PNG file of straight RGBA pixels, byte values kept exactly (a
// canvas would premultiply them and lose some colour under translucent
// pixels). The browser's own zlib compresses.

import { isOpaque } from './decode.js';

let crcTable = null;

function crc32(bytes, crc = 0xffffffff) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n += 1) {
      let c = n;
      for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  for (let i = 0; i < bytes.length; i += 1) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

function chunk(type, data) {
  const head = new Uint8Array(8);
  const view = new DataView(head.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i += 1) head[4 + i] = type.charCodeAt(i);
  const tail = new Uint8Array(4);
  new DataView(tail.buffer).setUint32(0, (crc32(data, crc32(head.subarray(4))) ^ 0xffffffff) >>> 0);
  return [head, data, tail];
}

// Each row after its filter byte, "up" (the difference from the row above),
// which suits pictures of flat shapes.
function filteredRows(pixels, width, height, channels) {
  const stride = width * channels;
  const rows = new Uint8Array((stride + 1) * height);
  let above = new Uint8Array(stride);
  let row = new Uint8Array(stride);
  for (let y = 0; y < height; y += 1) {
    const source = y * width * 4;
    if (channels === 4) {
      row.set(pixels.subarray(source, source + stride));
    } else {
      for (let x = 0; x < width; x += 1) {
        row[x * 3] = pixels[source + x * 4];
        row[x * 3 + 1] = pixels[source + x * 4 + 1];
        row[x * 3 + 2] = pixels[source + x * 4 + 2];
      }
    }
    const out = y * (stride + 1);
    rows[out] = 2;
    for (let i = 0; i < stride; i += 1) rows[out + 1 + i] = (row[i] - above[i]) & 0xff;
    [above, row] = [row, above];
  }
  return rows;
}

export async function encodePng(pixels, width, height) {
  const channels = isOpaque(pixels) ? 3 : 4;
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;                       // bits per channel
  header[9] = channels === 4 ? 6 : 2;  // RGBA or RGB
  const rows = filteredRows(pixels, width, height, channels);
  const stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
  const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
  const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return new Blob([signature, ...chunk('IHDR', header), ...chunk('IDAT', compressed), ...chunk('IEND', new Uint8Array(0))],
    { type: 'image/png' });
}
