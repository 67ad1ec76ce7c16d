// SPDX-License-Identifier: MIT
// painter.js - the brush on the page: a canvas over the stage, fitted as
// the picture is, on which a pointer (mouse, pen or finger) or the keyboard
// paints the mask and sees it over the photo.

import { pixelAt, stampLine } from './brush.js';

// Painted parts show in this colour, as strong as their grey.
const tint = [255, 120, 0];
const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export class Painter {
  // brush() gives the stroke now asked for: {radius, value}.
  constructor(canvas, brush) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.brush = brush;
    this.mask = null; // {width, height, greys} while painting
    this.last = null; // the stroke's last point, while a pointer is down
    this.cursor = null; // where the keyboard's brush is, shown by a ring while focused
    this.pen = false; // Space held: the keyboard's brush paints as it moves
    this.ring = null; // the area under the ring shown, to put back
    canvas.addEventListener('pointerdown', (event) => {
      if (!this.mask || event.button !== 0) return;
      canvas.setPointerCapture(event.pointerId);
      this.last = this.at(event);
      this.cursor = this.last;
      this.paint(this.last, this.last);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (!this.mask || !this.last) return;
      const point = this.at(event);
      this.paint(this.last, point);
      this.last = point;
    });
    for (const type of ['pointerup', 'pointercancel']) canvas.addEventListener(type, () => { this.last = null; });
    canvas.addEventListener('keydown', (event) => this.key(event));
    canvas.addEventListener('keyup', (event) => {
      if (event.key === ' ') this.pen = false;
    });
    canvas.addEventListener('focus', () => this.showRing());
    canvas.addEventListener('blur', () => {
      this.pen = false;
      this.hideRing();
    });
  }

  // Arrows move the brush by its radius (Shift: four times); Space paints a
  // dot, and held, along the moves.
  key(event) {
    if (!this.mask) return;
    if (event.key === ' ') {
      event.preventDefault();
      if (!event.repeat) {
        this.pen = true;
        this.paint(this.cursor, this.cursor);
      }
      return;
    }
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    const step = Math.max(1, this.brush().radius) * (event.shiftKey ? 4 : 1);
    const { width, height } = this.mask;
    const from = this.cursor;
    const to = {
      x: Math.min(width, Math.max(0, from.x + move[0] * step)),
      y: Math.min(height, Math.max(0, from.y + move[1] * step)),
    };
    this.cursor = to;
    if (this.pen) this.paint(from, to);
    else this.showRing();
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
    this.cursor = { x: width / 2, y: height / 2 };
    this.ring = null;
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
    this.ring = null;
    this.showAll();
    this.showRing();
  }

  at(event) {
    return pixelAt({ x: event.clientX, y: event.clientY }, this.canvas.getBoundingClientRect(), this.mask);
  }

  paint(from, to) {
    const { radius, value } = this.brush();
    this.hideRing();
    const changed = stampLine(this.mask, from, to, radius, value);
    if (changed) this.show(changed);
    this.showRing();
  }

  // A ring the brush's size where the keyboard paints, while it has the focus.
  showRing() {
    this.hideRing();
    if (!this.mask || document.activeElement !== this.canvas) return;
    const { x, y } = this.cursor;
    const radius = Math.max(1, this.brush().radius);
    const line = Math.max(1, Math.round(this.mask.width / 200));
    const reach = radius + line;
    const x0 = Math.max(0, Math.floor(x - reach));
    const y0 = Math.max(0, Math.floor(y - reach));
    this.ring = {
      x: x0, y: y0,
      width: Math.min(this.mask.width, Math.ceil(x + reach)) - x0,
      height: Math.min(this.mask.height, Math.ceil(y + reach)) - y0,
    };
    const { context } = this;
    context.beginPath();
    context.arc(x, y, radius, 0, 2 * Math.PI);
    context.lineWidth = line;
    context.strokeStyle = '#ffffff';
    context.stroke();
  }

  hideRing() {
    const { ring } = this;
    this.ring = null;
    if (ring && ring.width > 0 && ring.height > 0) this.show(ring);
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
