// SPDX-License-Identifier: MIT
// mask.js - a mask of weights as the command-line tool reads --weights: a
// picture of the photo's size, resized as the photo is, or one of the
// working size, taken as it is; its luma the grey of each pixel.

// The longer side the mask is resized to (as the photo's working size), 0
// to take it as it is; an Error naming both sizes it could have.
export function maskResize(name, mask, photo, work, size) {
  const same = (a, b) => a.width === b.width && a.height === b.height;
  if (same(mask, photo)) return size;
  if (same(mask, work)) return 0;
  throw new Error(`the mask ${name} is ${mask.width} x ${mask.height} pixels: give one of the photo's ` +
    `${photo.width} x ${photo.height} or of the working ${work.width} x ${work.height}`);
}

// Premultiplied RGBA to greys, so that transparency counts as black.
export function greysOf(pixels) {
  const greys = new Uint8Array(pixels.length >> 2);
  for (let i = 0, p = 0; i < greys.length; i += 1, p += 4) {
    greys[i] = Math.floor((299 * pixels[p] + 587 * pixels[p + 1] + 114 * pixels[p + 2] + 500) / 1000);
  }
  return greys;
}

// The photo seen through the mask, for a small preview: black parts dimmed
// to a quarter, white parts as they are.
export function maskedPhoto(pixels, greys) {
  const shown = new Uint8ClampedArray(pixels.length);
  for (let i = 0, p = 0; i < greys.length; i += 1, p += 4) {
    const light = 64 + ((191 * greys[i]) >> 8);
    shown[p] = (pixels[p] * light) >> 8;
    shown[p + 1] = (pixels[p + 1] * light) >> 8;
    shown[p + 2] = (pixels[p + 2] * light) >> 8;
    shown[p + 3] = 255;
  }
  return shown;
}
