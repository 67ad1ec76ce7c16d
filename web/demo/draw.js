// SPDX-License-Identifier: MIT
// draw.js - puts the engine's pictures on the page's canvases, which the
// worker owns (transferred offscreen canvases).

// A canvas takes straight colours; the search's picture of a photo with
// transparency is premultiplied. Only for showing it.
export function straightened(pixels) {
  const straight = new Uint8ClampedArray(pixels);
  for (let i = 0; i < straight.length; i += 4) {
    const a = straight[i + 3];
    if (a !== 0 && a !== 255) {
      for (let k = i; k < i + 3; k += 1) straight[k] = (straight[k] * 255 + (a >> 1)) / a;
    }
  }
  return straight;
}

// One per canvas, so a step's redraw allocates nothing.
export class Painter {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.image = null;
  }

  resize(width, height) {
    this.canvas.width = width;
    this.canvas.height = height;
    this.image = new ImageData(width, height);
  }

  // Straight RGBA bytes of the canvas's size. They may live in shared
  // memory, which ImageData refuses, so they are copied in.
  draw(pixels) {
    this.image.data.set(pixels);
    this.context.putImageData(this.image, 0, 0);
  }
}
