// SPDX-License-Identifier: MIT
// screenshot.mjs - the README's picture of the page: the sample photo after
// a few hundred shapes, written to docs/web-demo.png.
//   node screenshot.mjs [OUTPUT.png]

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { dropPhoto, engineReady, launch, repo, setOptions, startServer, waitForShapes } from './browser.mjs';

const output = process.argv[2] || join(repo, 'docs/web-demo.png');
const browser = await launch();
const server = await startServer({ isolated: true });
try {
  const page = await browser.newPage({ viewport: { width: 1180, height: 800 } });
  await page.goto(server.url);
  await engineReady(page);
  await setOptions(page, { shapes: 400 });
  await dropPhoto(page, join(repo, 'examples/chelsea.png'));
  await waitForShapes(page, 400);
  await page.evaluate(() => document.activeElement?.blur());
  await page.screenshot({ path: output });
  // Fewer colours keep the README's picture small.
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
Image.open(sys.argv[1]).convert('RGB').quantize(colors=160, dither=Image.Dither.NONE).save(sys.argv[1], optimize=True)
`, output]);
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  await server.close();
}
