// SPDX-License-Identifier: MIT
// painter.js - the brush on the page: a canvas over the stage, fitted as
// the picture is, on which a pointer (mouse, pen or finger) paints the
// mask and sees it over the photo.

import { pixelAt, stampLine } from './brush.js';

// Painted parts show in this colour, as strong as their grey.
const tint = [255, 120, 0];

export class Painter {
  // brush() gives the stroke now asked for: {radius, value}.
  constructor(canvas, brush) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.brush = brush;
    this.mask = null; // {width, height, greys} while painting
    this.last = null; // the stroke's last point, while a pointer is down
    canvas.addEventListener('pointerdown', (event) => {
      if (!this.mask || event.button !== 0) return;
      canvas.setPointerCapture(event.pointerId);
      this.last = this.at(event);
      this.paint(this.last, this.last);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (!this.mask || !this.last) return;
      const point = this.at(event);
      this.paint(this.last, point);
      this.last = point;
    });
    for (const type of ['pointerup', 'pointercancel']) canvas.addEventListener(type, () => { this.last = null; });
  }

  get painting() {
    return this.mask !== null;
  }

  // Starts on the greys given (the mask taken now), or on none.
  begin(width, height, greys) {
    this.mask = { width, height, greys: greys ? Uint8Array.from(greys) : new Uint8Array(width * height) };
    this.canvas.width = width;
    this.canvas.height = height;
    this.image = new ImageData(width, height);
    this.showAll();
    this.canvas.hidden = false;
  }

  // The mask painted, {width, height, greys}.
  end() {
    const { mask } = this;
    this.mask = null;
    this.last = null;
    this.canvas.hidden = true;
    return mask;
  }

  clear() {
    this.mask.greys.fill(0);
    this.showAll();
  }

  at(event) {
    return pixelAt({ x: event.clientX, y: event.clientY }, this.canvas.getBoundingClientRect(), this.mask);
  }

  paint(from, to) {
    const { radius, value } = this.brush();
    const changed = stampLine(this.mask, from, to, radius, value);
    if (changed) this.show(changed);
  }

  showAll() {
    this.show({ x: 0, y: 0, width: this.mask.width, height: this.mask.height });
  }

  show(area) {
    const { greys, width } = this.mask;
    const { data } = this.image;
    for (let y = area.y; y < area.y + area.height; y += 1) {
      for (let i = y * width + area.x, end = i + area.width; i < end; i += 1) {
        data.set(tint, 4 * i);
        data[4 * i + 3] = (greys[i] * 5) >> 3;
      }
    }
    this.context.putImageData(this.image, 0, 0, area.x, area.y, area.width, area.height);
  }
}
