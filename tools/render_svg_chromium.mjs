// SPDX-License-Identifier: MIT
// render_svg_chromium.mjs - draws an SVG file as a page shows it: Debian's
// chromium decodes it as an <img> and draws it into a canvas of the given
// size (web/test/svgcanvas.mjs, as the SVG tests draw it); the canvas's pixels, straight
// 8-bit RGBA, are written raw to OUT. For tools/measure_svg.py --renderer
// chromium. Needs web/test's packages (npm ci there) for playwright-core.
//
//   node tools/render_svg_chromium.mjs in.svg WIDTH HEIGHT out.rgba
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { drawSvgInTab } from '../web/test/svgcanvas.mjs';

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
  const pixels = await drawSvgInTab(tab, readFileSync(svgPath, 'utf8'), +width, +height);
  writeFileSync(outPath, pixels);
} finally {
  await browser.close();
}
