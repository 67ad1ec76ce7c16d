// SPDX-License-Identifier: MIT
// svgpicture.test.mjs - the SVG is the picture in a browser too: for each
// kind, toSVG at the photo's size drawn by Debian's chromium into a canvas
// lands on the pixels of render() at that size. RMS in levels of 255,
// measured: rectangle 0.48, the other filled kinds 1.5 to 2.3 (their
// antialiased edges against the raster's staircase), the strokes 1.1 to
// 1.7. Writing the fields as held (a pixel's corner for its centre,
// rectangles a pixel short, antialiased one-unit strokes) gave 2.5 to 3.5
// and 5.0 to 5.4: every bound below lies between the two.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { decodePng, loadVariant, photo, variants, webRun } from './helpers.mjs';
import { drawSvgInTab } from './svgcanvas.mjs';

const chromium = process.env.PRIMOVA_CHROMIUM || '/usr/bin/chromium';

// RMS over the four channels, in levels of 255.
function rms(a, b) {
  assert.equal(a.length, b.length);
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += (a[i] - b[i]) ** 2;
  return Math.sqrt(sum / a.length);
}

const kinds = [
  ['rectangle', 1.0], ['rotated_rectangle', 2.5], ['triangle', 2.5], ['ellipse', 2.1], ['rotated_ellipse', 2.8],
  ['circle', 2.3], ['line', 2.0], ['polyline', 2.5], ['quadratic_bezier', 3.0],
];

describe('the SVG drawn by chromium', { skip: !existsSync(chromium) && `no ${chromium}` }, () => {
  let browser, tab, primova;
  before(async () => {
    const { chromium: driver } = await import('playwright-core');
    primova = await loadVariant(variants[0]);
    browser = await driver.launch({ executablePath: chromium, args: ['--no-sandbox'] });
    tab = await browser.newPage();
  });
  after(async () => {
    await browser?.close();
  });

  // The SVG as an <img> drawn into a canvas of its size: what a page shows.
  const draw = (svg, width, height) => drawSvgInTab(tab, svg, width, height);

  for (const [kind, bound] of kinds) {
    test(`${kind}: on a grid 3.5 times smaller than the photo`, async () => {
      const picture = decodePng(photo('chelsea.png'));
      const runner = webRun(primova, picture, { kinds: kind, shapes: 100, resize: 128, workers: 4, seed: 0 });
      try {
        const size = { width: picture.width, height: picture.height };
        const shown = await draw(runner.toSVG(size), size.width, size.height);
        const difference = rms(shown, runner.render(size));
        assert.ok(difference < bound, `${difference.toFixed(2)} levels, bound ${bound}`);
      } finally {
        runner.delete();
      }
    });
  }
});
