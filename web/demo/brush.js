// SPDX-License-Identifier: MIT
// brush.js - a mask painted with a round brush: greys of the working size,
// one byte a pixel, 255 where the picture matters.

// The picture's pixel under a point of a box that shows it fitted inside
// (object-fit: contain), in pixels of the picture, not rounded: it may lie
// outside the picture.
export function pixelAt(point, box, picture) {
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const left = box.left + (box.width - picture.width * scale) / 2;
  const top = box.top + (box.height - picture.height * scale) / 2;
  return { x: (point.x - left) / scale, y: (point.y - top) / scale };
}

// Sets to `value` every pixel whose centre lies within `radius` of (x, y);
// returns the rectangle changed {x, y, width, height}, or null.
export function stampDisk(mask, x, y, radius, value) {
  const x0 = Math.max(0, Math.floor(x - radius));
  const x1 = Math.min(mask.width, Math.ceil(x + radius));
  const y0 = Math.max(0, Math.floor(y - radius));
  const y1 = Math.min(mask.height, Math.ceil(y + radius));
  if (x0 >= x1 || y0 >= y1) return null;
  const reach = radius * radius;
  for (let row = y0; row < y1; row += 1) {
    const dy = row + 0.5 - y;
    for (let column = x0; column < x1; column += 1) {
      const dx = column + 0.5 - x;
      if (dx * dx + dy * dy <= reach) mask.greys[row * mask.width + column] = value;
    }
  }
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

// A stroke from one point to the next: disks close enough that the line
// has no gaps; returns the rectangle changed, or null.
export function stampLine(mask, from, to, radius, value) {
  const steps = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / Math.max(0.5, radius / 2)));
  let changed = null;
  for (let i = 1; i <= steps; i += 1) {
    const t = i / steps;
    changed = union(changed, stampDisk(mask, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, radius, value));
  }
  return changed;
}

function union(a, b) {
  if (!a || !b) return a || b;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x, y, width: Math.max(a.x + a.width, b.x + b.width) - x, height: Math.max(a.y + a.height, b.y + b.height) - y,
  };
}

// The greys as opaque grey RGBA, the pixels of a mask file.
export function greyPixels(greys) {
  const pixels = new Uint8Array(greys.length * 4);
  for (let i = 0; i < greys.length; i += 1) {
    pixels.fill(greys[i], 4 * i, 4 * i + 3);
    pixels[4 * i + 3] = 255;
  }
  return pixels;
}
