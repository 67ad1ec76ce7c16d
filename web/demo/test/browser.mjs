// SPDX-License-Identifier: MIT
// browser.mjs - what the page's Chromium runs share: the local server, the
// browser with the flags this closed network needs, and a photo dropped on
// the page as a person drops one.

import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { parseArguments, serve } from '../serve.mjs';

export const repo = fileURLToPath(new URL('../../..', import.meta.url));

// Debian's chromium, or the one named by CHROMIUM.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH: install Debian\'s chromium or set CHROMIUM');
  }
}

// No GPU, and nothing that would reach for the network by itself.
const flags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-extensions',
];

export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags });
}

// The page on a free port of this machine, with or without the isolation headers.
export async function startServer({ isolated = true, packageDir } = {}) {
  const settings = { ...parseArguments([]), port: 0, isolated };
  if (packageDir) settings.packageDir = packageDir;
  const server = await serve(settings);
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

// Drops the file on the page's drop zone (or on `target`), through a
// DataTransfer as a drag from the desktop makes; `whileOver` runs while the
// file is held over the page. The File comes from a hidden file field of
// the driver's, so it is read from disk as a dropped one is, and building
// it costs the page's thread nothing.
export async function dropPhoto(page, path, { target = '#drop', whileOver } = {}) {
  await page.evaluate(() => {
    if (document.getElementById('driver-file')) return;
    const field = Object.assign(document.createElement('input'), { type: 'file', id: 'driver-file', hidden: true });
    document.body.append(field);
  });
  await page.setInputFiles('#driver-file', path);
  const transfer = await page.evaluateHandle(() => {
    const transfer = new DataTransfer();
    transfer.items.add(document.getElementById('driver-file').files[0]);
    return transfer;
  });
  const zone = page.locator(target);
  await zone.dispatchEvent('dragenter', { dataTransfer: transfer });
  await zone.dispatchEvent('dragover', { dataTransfer: transfer });
  await whileOver?.();
  await zone.dispatchEvent('drop', { dataTransfer: transfer });
  await transfer.dispose();
}

// Sets the option fields as a person types them, unfolding the options
// first where they are folded away (on a phone).
export async function setOptions(page, options) {
  if (!(await page.locator('#settings').evaluate((panel) => panel.open))) await page.click('#settings > summary');
  for (const [name, value] of Object.entries(options)) {
    if (name === 'kinds') {
      for (const box of await page.locator('input[name=kind]').all()) {
        const wanted = value.includes(await box.getAttribute('value'));
        if ((await box.isChecked()) !== wanted) await box.setChecked(wanted);
      }
    } else {
      await page.locator(`input[name=${name}]`).fill(String(value));
    }
  }
}

export function engineReady(page) {
  return page.waitForFunction(() => window.primovaPage && window.primovaPage.engine !== null);
}

// Resolves once the page has `count` shapes, rejects on the page's error.
export async function waitForShapes(page, count, timeout = 120_000) {
  await page.waitForFunction(
    (wanted) => {
      const state = window.primovaPage;
      if (state.error) throw new Error(state.error);
      return state.count >= wanted && ['done', 'paused'].includes(state.state);
    },
    count,
    { timeout, polling: 50 },
  );
}

// Clicks a download button and returns the file's bytes.
export async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: await readFile(path) };
}

// The pictures of the page that the README shows and the screenshot test
// compares: the sample photo after a fixed run, at a phone's and a
// desktop's size, in light and dark.
export const scenes = {
  'phone-light': { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, colorScheme: 'light' },
  'desktop-light': { viewport: { width: 1280, height: 800 }, colorScheme: 'light' },
  'desktop-dark': { viewport: { width: 1280, height: 800 }, colorScheme: 'dark' },
};
export const sceneOptions = { shapes: 300, seed: 1, workers: 4, threads: 4 };

// What changes from run to run (times, the machine's thread count), hidden
// in a compared screenshot.
export const unsteady = ['#rate', '#elapsed', '#status', '#mode'];

// A new page of the scene with the run finished and nothing focused.
export async function openScene(browser, server, name) {
  const { viewport, isMobile = false, hasTouch = false, colorScheme } = scenes[name];
  const page = await browser.newPage({ viewport, isMobile, hasTouch, colorScheme, deviceScaleFactor: 1 });
  await page.goto(server.url);
  await engineReady(page);
  const folded = !(await page.locator('#settings').evaluate((panel) => panel.open));
  await setOptions(page, sceneOptions);
  if (folded) await page.click('#settings > summary');
  await page.setInputFiles('#file', join(repo, 'examples/chelsea.png'));
  await waitForShapes(page, sceneOptions.shapes);
  await page.evaluate(() => {
    document.activeElement?.blur();
    window.scrollTo(0, 0);
  });
  return page;
}
