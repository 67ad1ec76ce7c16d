// SPDX-License-Identifier: MIT
// goals.mjs - measures the page's speed goals in Chromium and prints them:
// the wall time of 8 workers on 8 threads against 1 worker on 1 thread, the
// time from dropping a 12-megapixel photo to its first shapes, the longest
// task on the page's main thread during the runs, and on a phone's screen
// (390 x 844) the time from picking a photo to shapes on a canvas in the
// first screen, with the layout shift after the pick.
//   node goals.mjs [--rounds N] [--shapes N]
// Timings are noisy on a shared machine: each figure is a median of
// interleaved rounds.

import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dropPhoto, engineReady, launch, repo, setOptions, startServer, waitForShapes } from './browser.mjs';

const argument = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const rounds = argument('--rounds', 5);
const scalingShapes = argument('--shapes', 200);
const chelsea = join(repo, 'tests/data/chelsea.png');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value, digits = 0) => value.toFixed(digits);

// Long tasks of the page's own thread, from the page's first script on.
function watchLongTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
}

// Layout shifts, from the page's first script on.
function watchShifts() {
  window.shifts = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.shifts.push({ start: entry.startTime, value: entry.value });
  }).observe({ type: 'layout-shift', buffered: true });
}

async function openPage(browser, server, options = {}) {
  const page = await browser.newPage(options);
  await page.addInitScript(watchLongTasks);
  await page.addInitScript(watchShifts);
  await page.goto(server.url);
  await engineReady(page);
  return page;
}

// One run on a fresh page: the page's figures and the long tasks since the drop.
async function runOnce(browser, server, photo, options, shapes) {
  const page = await openPage(browser, server);
  await setOptions(page, { ...options, shapes });
  const droppedAt = await page.evaluate(() => performance.now());
  const sent = Date.now();
  await dropPhoto(page, photo);
  await page.waitForFunction(() => window.primovaPage.count >= 1, null, { polling: 'raf', timeout: 60_000 });
  const seenByDriver = Date.now() - sent;
  await waitForShapes(page, shapes, 600_000);
  const figures = await page.evaluate((since) => ({
    elapsed: window.primovaPage.elapsed,
    firstShapeMs: window.primovaPage.firstShapeMs,
    timings: window.primovaPage.timings,
    longTasks: window.longTasks.filter((task) => task.start >= since),
  }), droppedAt);
  await page.close();
  return { ...figures, seenByDriver };
}

// A photo picked on a phone's screen: when its first shapes are on the
// canvas, where the canvas is then, and the layout shift after the pick.
async function pickOnPhone(browser, server, photo) {
  const page = await openPage(browser, server, {
    viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 1,
  });
  const pickedAt = await page.evaluate(() => performance.now());
  await page.setInputFiles('#file', photo);
  await page.waitForFunction(() => window.primovaPage.count >= 1, null, { polling: 'raf', timeout: 60_000 });
  const canvas = await page.locator('#shapes').boundingBox();
  const firstShapeMs = await page.evaluate(() => window.primovaPage.firstShapeMs);
  await waitForShapes(page, 1000, 600_000);
  const shift = await page.evaluate((since) => window.shifts.filter((entry) => entry.start >= since)
    .reduce((sum, entry) => sum + entry.value, 0), pickedAt);
  const moved = JSON.stringify(await page.locator('#shapes').boundingBox()) !== JSON.stringify(canvas);
  await page.close();
  return { firstShapeMs, canvas, shift, moved };
}

function makeBigPhotos(folder) {
  // 4243 x 2828 is 12.0 megapixels; a camera's JPEG and the same as PNG.
  const script = `
from PIL import Image
import sys
photo = Image.open(sys.argv[1]).convert('RGB').resize((4243, 2828), Image.LANCZOS)
photo.save(sys.argv[2], quality=92)
photo.save(sys.argv[3], compress_level=6)
`;
  const jpeg = join(folder, 'big12mp.jpg');
  const png = join(folder, 'big12mp.png');
  execFileSync('/usr/bin/python3', ['-c', script, chelsea, jpeg, png]);
  return { jpeg, png };
}

const browser = await launch();
const server = await startServer({ isolated: true });
const folder = await mkdtemp(join(tmpdir(), 'primova-goals-'));
const allLongTasks = [];
try {
  const threads = await (async () => {
    const page = await openPage(browser, server);
    const max = await page.evaluate(() => window.primovaPage.engine.maxThreads);
    await page.close();
    return max;
  })();
  console.log(`Chromium, cross-origin isolated page, threaded build (up to ${threads} threads), ${rounds} rounds`);
  if (threads < 8) throw new Error(`8 threads are measured, and this machine has ${threads}`);

  const one = [];
  const eight = [];
  for (let round = 0; round < rounds; round += 1) {
    const order = round % 2 ? ['eight', 'one'] : ['one', 'eight'];
    for (const which of order) {
      const options = which === 'one' ? { workers: 1, threads: 1 } : { workers: 8, threads: 8 };
      const result = await runOnce(browser, server, chelsea, options, scalingShapes);
      (which === 'one' ? one : eight).push(result.elapsed);
      allLongTasks.push(...result.longTasks);
    }
  }
  const ratio = median(eight) / median(one);
  console.log(`${scalingShapes} shapes of chelsea.png: 1 worker on 1 thread ${fixed(median(one), 2)} s, ` +
    `8 workers on 8 threads ${fixed(median(eight), 2)} s (medians): ratio ${fixed(ratio, 2)} (goal: at most 2)`);
  console.log(`  1 worker:  ${one.map((s) => fixed(s, 2)).join(' ')} s`);
  console.log(`  8 workers: ${eight.map((s) => fixed(s, 2)).join(' ')} s`);

  const big = makeBigPhotos(folder);
  for (const [label, photo] of [['JPEG', big.jpeg], ['PNG', big.png]]) {
    const first = [];
    const driver = [];
    const decode = [];
    const working = [];
    for (let round = 0; round < rounds; round += 1) {
      const result = await runOnce(browser, server, photo, { threads }, 100);
      first.push(result.firstShapeMs);
      driver.push(result.seenByDriver);
      decode.push(result.timings.decodeMs);
      working.push(result.timings.workingMs);
      allLongTasks.push(...result.longTasks);
    }
    console.log(`12-megapixel ${label} dropped: first shapes after ${fixed(median(first))} ms on the page ` +
      `(${fixed(median(driver))} ms seen by the driver; decoding ${fixed(median(decode))} ms, ` +
      `working picture ${fixed(median(working))} ms) (goal: within 1000 ms)`);
    console.log(`  page: ${first.map((ms) => fixed(ms)).join(' ')} ms`);
  }

  for (const [label, photo] of [['chelsea.png (451 x 300)', chelsea], ['the 12-megapixel JPEG', big.jpeg]]) {
    const results = [];
    for (let round = 0; round < rounds; round += 1) results.push(await pickOnPhone(browser, server, photo));
    const inView = results.every(({ canvas }) => canvas.y >= 0 && canvas.y + canvas.height <= 844);
    const { canvas } = results[0];
    console.log(`phone (390 x 844), ${label} picked: shapes on the canvas after ${fixed(median(results.map((r) => r.firstShapeMs)))} ms ` +
      `(goal: within 1000 ms); the canvas at y ${fixed(canvas.y)} to ${fixed(canvas.y + canvas.height)}, ` +
      `${inView ? 'in' : 'NOT in'} the first screen; layout shift after the pick ` +
      `${results.map((r) => r.shift.toFixed(4)).join(' ')}${results.some((r) => r.moved) ? ', the canvas moved' : ''} (goal: 0)`);
    console.log(`  page: ${results.map((r) => fixed(r.firstShapeMs)).join(' ')} ms`);
  }

  const longest = allLongTasks.reduce((most, task) => Math.max(most, task.duration), 0);
  console.log(`long tasks on the page's main thread during the runs: ${allLongTasks.length}, ` +
    `the longest ${fixed(longest)} ms (goal: none over 100 ms; the browser reports those over 50 ms)`);
} finally {
  await browser.close();
  await server.close();
  await rm(folder, { recursive: true, force: true });
}
