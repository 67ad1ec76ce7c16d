// SPDX-License-Identifier: MIT
// decode.js - turns a photo file into its full-size RGBA pixels with the
// browser's own decoder, in the worker.

// The file's bytes, upright (EXIF orientation applied) and without colour
// management, so a PNG gives the pixels the command-line tool reads from it.
export async function decodePhoto(file) {
  const bitmap = await createImageBitmap(file, {
    imageOrientation: 'from-image',
    colorSpaceConversion: 'none',
    premultiplyAlpha: 'none',
  });
  try {
    const { width, height } = bitmap;
    const pixels = canvasPixels(bitmap);
    if (isOpaque(pixels)) return { pixels, width, height };
    // A canvas keeps colours premultiplied, which loses some of the colour
    // under translucent pixels; WebGL hands the bitmap back as decoded.
    return { pixels: webglPixels(bitmap) || pixels, width, height };
  } finally {
    bitmap.close();
  }
}

function canvasPixels(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true, colorSpace: 'srgb' });
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height, { colorSpace: 'srgb' }).data;
}

// Four bytes at a time: a pixel is opaque when its top (alpha) byte is 255,
// on the little-endian machines every browser runs on.
export function isOpaque(pixels) {
  if (pixels.byteOffset % 4 !== 0) pixels = pixels.slice();
  const words = new Uint32Array(pixels.buffer, pixels.byteOffset, pixels.length >> 2);
  for (let i = 0; i < words.length; i += 1) if (words[i] < 0xff000000) return false;
  return true;
}

// The bitmap as a texture, read back unchanged; null where WebGL is missing
// or the picture is larger than its textures.
function webglPixels(bitmap) {
  const { width, height } = bitmap;
  const gl = new OffscreenCanvas(1, 1).getContext('webgl2', { premultipliedAlpha: false, antialias: false });
  if (!gl) return null;
  try {
    const largest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    if (width > largest || height > largest) return null;
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) return null;
    // Rows come back in texture order, which is the bitmap's, top first.
    const pixels = new Uint8ClampedArray(width * height * 4);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    return gl.getError() === gl.NO_ERROR ? pixels : null;
  } catch {
    return null;
  } finally {
    gl.getExtension('WEBGL_lose_context')?.loseContext();
  }
}
