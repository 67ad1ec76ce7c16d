// SPDX-License-Identifier: MIT
// svgcanvas.mjs - an SVG as a page shows it: decoded as an <img> in a
// browser tab and drawn into a canvas of the given size. Returns the
// canvas's straight 8-bit RGBA pixels as a Buffer. Used by the SVG tests
// and by tools/render_svg_chromium.mjs.

export async function drawSvgInTab(tab, svg, width, height) {
  const text = await tab.evaluate(async ({ svg, width, height }) => {
    const image = new Image();
    image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0, width, height);
    const pixels = context.getImageData(0, 0, width, height).data;
    // Text is what crosses from the page: base64 in slices that fit an argument list.
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return btoa(text);
  }, { svg, width, height });
  return Buffer.from(text, 'base64');
}
