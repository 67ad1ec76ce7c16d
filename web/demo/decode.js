// SPDX-License-Identifier: MIT
// decode.js - turns a photo file into its full-size RGBA pixels with the
// browser's own decoder, in the worker.

// The file's bytes, upright (EXIF orientation applied) and without colour
// management, so a PNG gives the same pixels as the command-line tool reads
// from it. The canvas only carries the bitmap into readable pixels.
export async function decodePhoto(file) {
  const bitmap = await createImageBitmap(file, {
    imageOrientation: 'from-image',
    colorSpaceConversion: 'none',
    premultiplyAlpha: 'none',
  });
  try {
    const { width, height } = bitmap;
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true, colorSpace: 'srgb' });
    context.drawImage(bitmap, 0, 0);
    const image = context.getImageData(0, 0, width, height, { colorSpace: 'srgb' });
    return { pixels: image.data, width, height };
  } finally {
    bitmap.close();
  }
}
