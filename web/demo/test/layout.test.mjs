// SPDX-License-Identifier: MIT
// layout.test.mjs - the page as people see it, in a real Chromium: on a
// phone the picture is in the first screen as soon as shapes come and
// nothing moves after the photo is picked; every control is large enough
// for a finger; the buttons say only what they can do; a photo dropped
// anywhere is taken; and the page looks as its committed screenshots do.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  dropPhoto, engineReady, launch, openScene, repo, scenes, setOptions, startServer, unsteady, waitForShapes,
} from './browser.mjs';

const chelsea = join(repo, 'examples/chelsea.png');
const phone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

let browser;
let server;
let scratch;

before(async () => {
  browser = await launch();
  server = await startServer({ isolated: true });
  scratch = await mkdtemp(join(tmpdir(), 'primova-layout-'));
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// Layout shifts from the page's first script on, and every look of the
// pause button with the page's state at that moment.
function watchPage() {
  window.shifts = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      const moved = entry.sources.map(({ node }) => node?.id || node?.className || node?.nodeName || "?");
      window.shifts.push({ start: entry.startTime, value: entry.value, moved });
    }
  }).observe({ type: 'layout-shift', buffered: true });
  window.pauseLooks = [];
  document.addEventListener('DOMContentLoaded', () => {
    const pause = document.getElementById('pause');
    const note = () => window.pauseLooks.push({
      state: window.primovaPage?.state, text: pause.textContent, disabled: pause.disabled,
    });
    new MutationObserver(note).observe(pause, { attributes: true, childList: true, characterData: true, subtree: true });
  });
}

async function openPage(options) {
  const page = await browser.newPage(options);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(watchPage);
  await page.goto(server.url);
  await engineReady(page);
  return { page, errors };
}

// The visible controls a finger aims at, and their sizes.
function tapTargets(page) {
  return page.evaluate(() => {
    const selector = 'button, .button, summary, #kinds label, #numbers label, #colours label, #weighting label, input[type=range], #brush';
    return [...document.querySelectorAll(selector)]
      .filter((element) => element.checkVisibility())
      .map((element) => {
        const box = element.getBoundingClientRect();
        return { what: element.id || element.textContent.trim().slice(0, 20), width: box.width, height: box.height };
      });
  });
}

describe('the page on a phone (390 x 844)', () => {
  test('a picked photo shows its shapes in the first screen, and nothing moves after the pick', async () => {
    const { page, errors } = await openPage(phone);
    const pickedAt = await page.evaluate(() => performance.now());
    await page.setInputFiles('#file', chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 1);
    const canvas = await page.locator('#shapes').boundingBox();
    assert.ok(canvas.y >= 0 && canvas.y + canvas.height <= 844, `the canvas at ${JSON.stringify(canvas)}`);
    assert.ok(canvas.width >= 360 && canvas.height >= 300, `the canvas is ${canvas.width} x ${canvas.height}`);
    const bar = await page.locator('#bar').boundingBox();
    assert.ok(bar.y + bar.height <= 844, 'the progress bar is in the first screen too');
    await waitForShapes(page, 1000, 300_000);
    assert.deepEqual(await page.locator('#shapes').boundingBox(), canvas, 'the canvas has not moved');
    const shifts = await page.evaluate((since) => window.shifts.filter((shift) => shift.start >= since), pickedAt);
    assert.deepEqual(shifts, [], 'no layout shift after the pick');
    assert.equal(await page.textContent('#count'), '1000');
    assert.equal(await page.textContent('#total'), '1000');
    assert.equal(await page.locator('#bar').evaluate((bar) => bar.value / bar.max), 1);
    assert.equal(await page.textContent('#photo-name'), 'chelsea.png');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('every control, the folded options included, is at least 44 px each way', async () => {
    const { page } = await openPage(phone);
    assert.equal(await page.locator('#settings').evaluate((panel) => panel.open), false, 'the options start folded');
    await page.setInputFiles('#file', chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 1);
    await page.click('#settings > summary');
    const small = (await tapTargets(page)).filter((target) => target.width < 44 || target.height < 44);
    assert.deepEqual(small, []);
    // The brush's own controls too, while it paints.
    await page.waitForFunction(() => !document.getElementById('paint').disabled);
    await page.click('#paint');
    const brushTools = await tapTargets(page);
    assert.ok(brushTools.some((target) => target.what === 'paint-clear'), 'the brush\'s controls show');
    assert.deepEqual(brushTools.filter((target) => target.width < 44 || target.height < 44), []);
    await page.close();
  });

  test('a wrong option unfolds the folded options and no run starts, until Start again once it is right', async () => {
    const { page } = await openPage(phone);
    await setOptions(page, { alpha: 0 });
    await page.click('#settings > summary');
    assert.equal(await page.locator('#settings').evaluate((panel) => panel.open), false);
    await page.setInputFiles('#file', chelsea);
    await page.waitForFunction(() => document.getElementById('settings').open);
    assert.equal(await page.evaluate(() => window.primovaPage.state), 'idle');
    assert.equal(await page.locator('input[name=alpha]').evaluate((field) => field.validity.valid), false);
    // Put right, the photo picked starts with Start again.
    await setOptions(page, { alpha: 128, shapes: 5 });
    await page.click('#restart');
    await waitForShapes(page, 5);
    await page.close();
  });
});

describe('the page on a desktop (1280 x 800)', () => {
  test('the picture fills the window beside the options, and the page never scrolls', async () => {
    const { page } = await openPage({ viewport: { width: 1280, height: 800 } });
    await page.setInputFiles('#file', chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 1);
    const stage = await page.locator('#stage').boundingBox();
    const panel = await page.locator('#panel').boundingBox();
    assert.ok(stage.width >= 800 && stage.height >= 500, `the stage is ${stage.width} x ${stage.height}`);
    assert.ok(panel.x >= stage.x + stage.width, 'the options sit beside the picture');
    assert.equal(await page.evaluate(() => document.documentElement.scrollHeight), 800);
    await page.close();
  });

  test('the buttons follow the run: Pause while loading and running, Resume when paused, Continue for more', async () => {
    const { page, errors } = await openPage({ viewport: { width: 1280, height: 800 } });
    assert.equal(await page.isDisabled('#pause'), true);
    assert.equal(await page.isDisabled('#restart'), true, 'nothing to start again before a photo');
    for (const id of ['#replay', '#get-svg', '#get-png', '#get-gif', '#get-webp', '#get-json', '#get-uri']) {
      assert.equal(await page.isDisabled(id), true, id);
    }
    // Long enough that the pause lands before the end, however fast steps are.
    await setOptions(page, { shapes: 300, seed: 2 });
    await page.setInputFiles('#file', chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 3);
    await page.click('#pause');
    await page.waitForFunction(() => window.primovaPage.state === 'paused');
    assert.equal(await page.textContent('#pause'), 'Resume');
    await page.click('#pause');
    await waitForShapes(page, 300);
    assert.equal(await page.textContent('#pause'), 'Continue');
    assert.equal(await page.isDisabled('#pause'), true, 'nothing to continue to');
    await setOptions(page, { shapes: 305 });
    assert.equal(await page.isDisabled('#pause'), false, 'more shapes asked for');

    const looks = await page.evaluate(() => window.pauseLooks);
    assert.ok(looks.some((look) => look.state === 'loading'), 'the loading state was seen');
    for (const look of looks.filter((l) => ['idle', 'loading', 'running'].includes(l.state))) {
      assert.equal(look.text, 'Pause', JSON.stringify(look));
    }
    for (const look of looks.filter((l) => l.state === 'loading' || l.state === 'idle')) {
      assert.equal(look.disabled, true, JSON.stringify(look));
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a photo dropped anywhere on the page is taken, with a veil while it is dragged over', async () => {
    const { page } = await openPage({ viewport: { width: 1280, height: 800 } });
    await setOptions(page, { shapes: 5 });
    let veiled = false;
    await dropPhoto(page, chelsea, {
      target: '#panel h2',
      whileOver: async () => { veiled = await page.isVisible('#drop-veil'); },
    });
    assert.equal(veiled, true, 'the veil shows while the photo is held over the page');
    assert.equal(await page.isVisible('#drop-veil'), false);
    await waitForShapes(page, 5);
    assert.equal(await page.textContent('#photo-name'), 'chelsea.png');
    await page.close();
  });
});

// Tolerance: fonts and anti-aliasing may differ a little between machines.
const tolerance = { level: 48, share: 0.004 };

describe('the page looks as its screenshots', () => {
  for (const name of Object.keys(scenes)) {
    test(name, async () => {
      const page = await openScene(browser, server, name);
      const shot = await page.screenshot({ mask: unsteady.map((selector) => page.locator(selector)) });
      await page.close();
      const file = join(scratch, `${name}.png`);
      await writeFile(file, shot);
      const reference = join(repo, 'web/demo/test/screenshots', `${name}.png`);
      const compare = 'import sys\nfrom PIL import Image, ImageChops\n' +
        'a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])\n' +
        'if a.size != b.size:\n    print("size", a.size, b.size); sys.exit()\n' +
        'diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > int(sys.argv[3]) else 0)\n' +
        'print(sum(1 for v in diff.getdata() if v) / (a.size[0] * a.size[1]))';
      const answer = execFileSync('/usr/bin/python3', ['-c', compare, file, reference, String(tolerance.level)],
        { encoding: 'utf8' }).trim();
      assert.ok(!answer.startsWith('size'), `the screenshot's ${answer}`);
      assert.ok(Number(answer) <= tolerance.share,
        `${(Number(answer) * 100).toFixed(2)} % of the pixels differ from ${reference} (the screenshot: ${file})`);
    });
  }
});
