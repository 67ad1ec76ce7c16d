// SPDX-License-Identifier: MIT
// draw.js - puts the engine's pictures on the page's canvas, which the
// worker owns.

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

// The page's one canvas, which the worker owns (a transferred offscreen
// canvas): the shapes, with the photo over the part left of the split, so
// one picture compares them. A step's redraw allocates nothing.
export class Stage {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.shapes = null;
    this.photo = null;
    this.split = 0.5; // the share of the width, from the left, that shows the photo
  }

  resize(width, height) {
    this.canvas.width = width;
    this.canvas.height = height;
    this.shapes = new ImageData(width, height);
    this.photo = new ImageData(width, height);
  }

  // Straight RGBA bytes of the canvas's size. They may live in shared
  // memory, which ImageData refuses, so they are copied in.
  setPhoto(pixels) {
    this.photo.data.set(pixels);
  }

  draw(pixels) {
    this.shapes.data.set(pixels);
    this.show();
  }

  setSplit(share) {
    this.split = Math.min(1, Math.max(0, share));
    if (this.shapes) this.show();
  }

  show() {
    this.context.putImageData(this.shapes, 0, 0);
    const columns = Math.round(this.split * this.photo.width);
    if (columns > 0) this.context.putImageData(this.photo, 0, 0, 0, 0, columns, this.photo.height);
  }
}
