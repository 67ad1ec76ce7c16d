// SPDX-License-Identifier: MIT
// render_svg_chromium.mjs - draws an SVG file as a page shows it: Debian's
// chromium decodes it as an <img> and draws it into a canvas of the given
// size (as web/test/svgpicture.test.mjs does); the canvas's pixels, straight
// 8-bit RGBA, are written raw to OUT. For tools/measure_svg.py --renderer
// chromium. Needs web/test's packages (npm ci there) for playwright-core.
//
//   node tools/render_svg_chromium.mjs in.svg WIDTH HEIGHT out.rgba
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [svgPath, width, height, outPath] = process.argv.slice(2);
if (!outPath || !(+width > 0) || !(+height > 0)) {
  console.error('usage: node render_svg_chromium.mjs in.svg WIDTH HEIGHT out.rgba');
  process.exit(2);
}
const require = createRequire(new URL('../web/test/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const browser = await chromium.launch({
  executablePath: process.env.PRIMOVA_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
try {
  const tab = await browser.newPage();
  const pixels = await tab.evaluate(async ({ svg, width, height }) => {
    const image = new Image();
    image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0, width, height);
    const data = context.getImageData(0, 0, width, height).data;
    // Text is what crosses from the page: base64 in slices that fit an argument list.
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }, { svg: readFileSync(svgPath, 'utf8'), width: +width, height: +height });
  writeFileSync(outPath, Buffer.from(pixels, 'base64'));
} finally {
  await browser.close();
}
