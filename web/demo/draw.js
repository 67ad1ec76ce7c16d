// SPDX-License-Identifier: MIT
// draw.js - puts the engine's pictures on the page's canvases, which the
// worker owns (transferred offscreen canvases).

// The engine's pictures of a photo with transparency are premultiplied;
// canvases take straight colours, so those are divided back for showing.
function straighten(data) {
  for (let i = 0; i < data.length; i += 4) {
    const a = data[i + 3];
    if (a !== 255 && a !== 0) {
      data[i] = Math.min(255, Math.round((data[i] * 255) / a));
      data[i + 1] = Math.min(255, Math.round((data[i + 1] * 255) / a));
      data[i + 2] = Math.min(255, Math.round((data[i + 2] * 255) / a));
    }
  }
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

  // pixels may live in shared memory, which ImageData refuses: copy them.
  draw(pixels, premultiplied) {
    this.image.data.set(pixels);
    if (premultiplied) straighten(this.image.data);
    this.context.putImageData(this.image, 0, 0);
  }

  png() {
    return this.canvas.convertToBlob({ type: 'image/png' });
  }
}
