// SPDX-License-Identifier: MIT
// draw.js - puts the engine's pictures on the page's canvases, which the
// worker owns (transferred offscreen canvases), and into PNG files.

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

// A PNG file of straight RGBA pixels, encoded by the browser.
export function encodePng(pixels, width, height) {
  const canvas = new OffscreenCanvas(width, height);
  const image = new ImageData(width, height);
  image.data.set(pixels);
  canvas.getContext('2d').putImageData(image, 0, 0);
  return canvas.convertToBlob({ type: 'image/png' });
}
