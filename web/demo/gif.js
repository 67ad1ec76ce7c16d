// SPDX-License-Identifier: MIT
// gif.js - an animated GIF written frame by frame, as the command-line
// tool writes one: looping forever, the first frame whole, each later one
// only the rectangle that changed, its unchanged pixels transparent, with
// a palette of its own (exact up to 255 colours, median cut beyond).

// GIF has no partial transparency: below this alpha a pixel is left out.
const opaqueFrom = 128;
// Median cut looks at most at this many of a frame's pixels, spread evenly.
const maxSample = 1 << 16;

export class GifWriter {
  constructor(width, height) {
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 || width > 65535 || height > 65535) {
      throw new RangeError(`a GIF is 1 to 65535 pixels wide and high, not ${width} x ${height}`);
    }
    this.width = width;
    this.height = height;
    this.previous = null;
    this.parts = [];
    // One LZW table for every frame: codes by (prefix << 8 | index), valid
    // where their stamp is the current generation, so a reset costs nothing.
    this.codes = new Int16Array(1 << 20);
    this.stamps = new Int32Array(1 << 20);
    this.generation = 0;
    const head = new Bytes();
    head.text('GIF89a');
    head.u16(width).u16(height).u8(0x70).u8(0).u8(0); // no global palette
    head.u8(0x21).u8(0xff).u8(11).text('NETSCAPE2.0').u8(3).u8(1).u16(0).u8(0); // loop forever
    this.parts.push(head.done());
  }

  // Straight RGBA of the GIF's size, shown for delayMs (in hundredths of a second).
  addFrame(pixels, delayMs) {
    const words = wordsOf(pixels);
    const rect = this.previous ? changedRect(this.previous, words, this.width, this.height) : this.whole();
    const frame = framePixels(words, this.previous, this.width, rect);
    this.previous = Uint32Array.from(words);

    const { palette, indexOf, transparent } = paletteOf(frame);
    const entries = palette.length + (transparent === -1 ? 0 : 1);
    let bits = 1;
    while ((1 << bits) < entries) bits += 1;
    const out = new Bytes();
    out.u8(0x21).u8(0xf9).u8(4).u8((1 << 2) | (transparent === -1 ? 0 : 1)); // drawn over the last frame
    out.u16(Math.min(65535, Math.round(delayMs / 10))).u8(Math.max(0, transparent)).u8(0);
    out.u8(0x2c).u16(rect.x).u16(rect.y).u16(rect.width).u16(rect.height).u8(0x80 | (bits - 1));
    for (let i = 0; i < 1 << bits; i += 1) {
      const colour = i < palette.length ? palette[i] : 0;
      out.u8(colour & 0xff).u8((colour >>> 8) & 0xff).u8((colour >>> 16) & 0xff);
    }
    const indices = new Uint8Array(frame.length);
    for (let i = 0; i < frame.length; i += 1) indices[i] = frame[i] === none ? transparent : indexOf(frame[i]);
    const minCodeSize = Math.max(2, bits);
    out.u8(minCodeSize);
    this.parts.push(out.done(), this.lzw(indices, minCodeSize));
  }

  finish() {
    return new Blob([...this.parts, new Uint8Array([0x3b])], { type: 'image/gif' });
  }

  whole() {
    return { x: 0, y: 0, width: this.width, height: this.height };
  }

  // The indices as LZW codes in sub-blocks of at most 255 bytes, and the
  // empty block that ends them.
  lzw(indices, minCodeSize) {
    const clear = 1 << minCodeSize;
    const end = clear + 1;
    const { codes, stamps } = this;
    const bits = new BitWriter();
    let size = minCodeSize + 1;
    let next = end + 1;
    this.generation += 1;
    bits.write(clear, size);
    let prefix = indices[0];
    for (let i = 1; i < indices.length; i += 1) {
      const key = (prefix << 8) | indices[i];
      if (stamps[key] === this.generation) {
        prefix = codes[key];
        continue;
      }
      bits.write(prefix, size);
      if (next === 4096) {
        bits.write(clear, size);
        size = minCodeSize + 1;
        next = end + 1;
        this.generation += 1;
      } else {
        // A decoder widens its codes one code later than the table grows.
        if (next >= 1 << size) size += 1;
        stamps[key] = this.generation;
        codes[key] = next;
        next += 1;
      }
      prefix = indices[i];
    }
    bits.write(prefix, size);
    // The decoder adds an entry for the last code too, and may widen then.
    if (next === 1 << size && size < 12) size += 1;
    bits.write(end, size);
    return bits.blocks();
  }
}

const none = 0xffffffff; // no RGB colour packs to it

function wordsOf(pixels) {
  const bytes = pixels.byteOffset % 4 === 0 ? pixels : pixels.slice();
  return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
}

// The smallest rectangle holding every pixel that changed, or one pixel
// when nothing did (the frame is kept for its delay).
function changedRect(before, after, width, height) {
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let y = 0; y < height; y += 1) {
    const row = y * width;
    for (let x = 0; x < width; x += 1) {
      if (before[row + x] !== after[row + x]) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        bottom = y;
      }
    }
  }
  if (right < 0) return { x: 0, y: 0, width: 1, height: 1 };
  return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

// The rectangle's colours as 0xBBGGRR, `none` where the pixel is left out:
// unchanged from the last frame, or too transparent.
function framePixels(words, previous, width, rect) {
  const frame = new Uint32Array(rect.width * rect.height);
  let at = 0;
  for (let y = rect.y; y < rect.y + rect.height; y += 1) {
    for (let x = rect.x; x < rect.x + rect.width; x += 1) {
      const word = words[y * width + x];
      const kept = (word >>> 24) >= opaqueFrom && !(previous && previous[y * width + x] === word);
      frame[at] = kept ? word & 0xffffff : none;
      at += 1;
    }
  }
  return frame;
}

function paletteOf(frame) {
  let transparent = false;
  const distinct = new Map();
  for (let i = 0; i < frame.length; i += 1) {
    const colour = frame[i];
    if (colour === none) transparent = true;
    else if (distinct.size <= 256 && !distinct.has(colour)) distinct.set(colour, distinct.size);
  }
  const room = transparent ? 255 : 256;
  if (distinct.size <= room) {
    const palette = [...distinct.keys()];
    // At least one entry, so a frame of nothing but transparency has a table.
    if (palette.length === 0) palette.push(0);
    return { palette, indexOf: (colour) => distinct.get(colour), transparent: transparent ? palette.length : -1 };
  }
  const palette = medianCut(sample(frame), room);
  const nearest = new Map();
  const indexOf = (colour) => {
    let index = nearest.get(colour);
    if (index === undefined) {
      index = closest(palette, colour);
      nearest.set(colour, index);
    }
    return index;
  };
  return { palette, indexOf, transparent: transparent ? palette.length : -1 };
}

function sample(frame) {
  let kept = 0;
  for (let i = 0; i < frame.length; i += 1) if (frame[i] !== none) kept += 1;
  const stride = Math.max(1, Math.floor(kept / maxSample));
  const colours = [];
  let seen = 0;
  for (let i = 0; i < frame.length; i += 1) {
    if (frame[i] === none) continue;
    if (seen % stride === 0) colours.push(frame[i]);
    seen += 1;
  }
  return colours;
}

const channel = (colour, c) => (colour >>> (8 * c)) & 0xff;

// Splits the box with the widest channel range at its median until there
// are `count` boxes; each box gives its mean colour.
export function medianCut(colours, count) {
  const boxes = [box(colours)];
  while (boxes.length < count) {
    let widest = -1;
    for (let i = 0; i < boxes.length; i += 1) {
      if (boxes[i].range > 0 && (widest < 0 || boxes[i].range > boxes[widest].range)) widest = i;
    }
    if (widest < 0) break;
    const { list, channelIndex } = boxes[widest];
    list.sort((a, b) => channel(a, channelIndex) - channel(b, channelIndex));
    let middle = list.length >> 1;
    // Equal values stay in one box, so both halves are non-empty and differ.
    const value = channel(list[middle], channelIndex);
    while (middle > 0 && channel(list[middle - 1], channelIndex) === value) middle -= 1;
    if (middle === 0) {
      middle = list.length >> 1;
      while (middle < list.length && channel(list[middle], channelIndex) === value) middle += 1;
    }
    boxes.splice(widest, 1, box(list.slice(0, middle)), box(list.slice(middle)));
  }
  return boxes.map(({ list }) => {
    const sum = [0, 0, 0];
    for (const colour of list) for (let c = 0; c < 3; c += 1) sum[c] += channel(colour, c);
    const mean = sum.map((total) => Math.round(total / list.length));
    return mean[0] | (mean[1] << 8) | (mean[2] << 16);
  });
}

function box(list) {
  const low = [255, 255, 255];
  const high = [0, 0, 0];
  for (const colour of list) {
    for (let c = 0; c < 3; c += 1) {
      const v = channel(colour, c);
      if (v < low[c]) low[c] = v;
      if (v > high[c]) high[c] = v;
    }
  }
  let channelIndex = 0;
  for (let c = 1; c < 3; c += 1) if (high[c] - low[c] > high[channelIndex] - low[channelIndex]) channelIndex = c;
  return { list, channelIndex, range: high[channelIndex] - low[channelIndex] };
}

function closest(palette, colour) {
  let best = 0;
  let bestDistance = Infinity;
  for (let i = 0; i < palette.length; i += 1) {
    let distance = 0;
    for (let c = 0; c < 3; c += 1) {
      const d = channel(palette[i], c) - channel(colour, c);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Bytes of a header, little-endian as GIF wants them.
class Bytes {
  constructor() {
    this.list = [];
  }

  u8(value) {
    this.list.push(value & 0xff);
    return this;
  }

  u16(value) {
    return this.u8(value).u8(value >>> 8);
  }

  text(string) {
    for (let i = 0; i < string.length; i += 1) this.u8(string.charCodeAt(i));
    return this;
  }

  done() {
    return Uint8Array.from(this.list);
  }
}

// Codes packed from the lowest bit up.
class BitWriter {
  constructor() {
    this.bytes = new Uint8Array(4096);
    this.length = 0;
    this.buffer = 0;
    this.count = 0;
  }

  write(code, size) {
    this.buffer |= code << this.count;
    this.count += size;
    while (this.count >= 8) {
      this.push(this.buffer & 0xff);
      this.buffer >>>= 8;
      this.count -= 8;
    }
  }

  push(byte) {
    if (this.length === this.bytes.length) {
      const grown = new Uint8Array(this.bytes.length * 2);
      grown.set(this.bytes);
      this.bytes = grown;
    }
    this.bytes[this.length] = byte;
    this.length += 1;
  }

  blocks() {
    if (this.count > 0) this.push(this.buffer & 0xff);
    const blocks = Math.ceil(this.length / 255);
    const out = new Uint8Array(this.length + blocks + 1);
    let at = 0;
    for (let start = 0; start < this.length; start += 255) {
      const part = this.bytes.subarray(start, Math.min(this.length, start + 255));
      out[at] = part.length;
      out.set(part, at + 1);
      at += part.length + 1;
    }
    out[at] = 0;
    return out;
  }
}
