// SPDX-License-Identifier: MIT
// draw.js - puts the engine's pictures on the page's canvases, which the
// worker owns (transferred offscreen canvases).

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

  png() {
    return this.canvas.convertToBlob({ type: 'image/png' });
  }
}
