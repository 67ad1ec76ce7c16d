// SPDX-License-Identifier: MIT
// screenshot.mjs - the README's pictures of the page (docs/web-demo.png,
// the desktop in light, and docs/web-demo-phone.png), or with --references
// the screenshots that layout.test.mjs compares with (test/screenshots/),
// the run's times hidden. Only for a change meant to alter the page's look.
//   node screenshot.mjs [--references]

import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openScene, repo, scenes, startServer, unsteady } from './browser.mjs';

const references = process.argv.includes('--references');
const browser = await launch();
const server = await startServer({ isolated: true });
try {
  if (references) {
    const folder = join(repo, 'web/demo/test/screenshots');
    mkdirSync(folder, { recursive: true });
    for (const name of Object.keys(scenes)) {
      const page = await openScene(browser, server, name);
      const path = join(folder, `${name}.png`);
      await page.screenshot({ path, mask: unsteady.map((selector) => page.locator(selector)) });
      await page.close();
      console.log(`wrote ${path}`);
    }
  } else {
    for (const [name, output] of [['desktop-light', 'docs/web-demo.png'], ['phone-light', 'docs/web-demo-phone.png']]) {
      const page = await openScene(browser, server, name);
      const path = join(repo, output);
      await page.screenshot({ path });
      await page.close();
      // Fewer colours keep the README's pictures small.
      execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
Image.open(sys.argv[1]).convert('RGB').quantize(colors=160, dither=Image.Dither.NONE).save(sys.argv[1], optimize=True)
`, path]);
      console.log(`wrote ${path}`);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
