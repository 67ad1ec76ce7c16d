// SPDX-License-Identifier: MIT
// page.test.mjs - the page in a real Chromium: a photo dropped or picked,
// the run watched to its end, and the downloads compared with what the
// command-line tool writes for the same PNG and options.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { download, dropPhoto, engineReady, launch, repo, setOptions, startServer, waitForShapes } from './browser.mjs';

const tool = process.env.PRIMOVA_TOOL || join(repo, 'build/tools/primova');
const chelsea = join(repo, 'tests/data/chelsea.png');
const clock = join(repo, 'tests/data/clock_motion.png');

let browser;
let scratch;
const servers = {};

before(async () => {
  browser = await launch();
  scratch = await mkdtemp(join(tmpdir(), 'primova-page-'));
  servers.isolated = await startServer({ isolated: true });
  servers.plain = await startServer({ isolated: false });
});

after(async () => {
  await browser?.close();
  await Promise.all(Object.values(servers).map((server) => server.close()));
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// The tool's outputs for the photo with the page's options, as its flags.
async function native(photo, options, name) {
  const flags = ['-q', '-n', options.shapes, '--seed', options.seed, '--workers', options.workers];
  for (const [flag, key] of [['-a', 'alpha'], ['--candidates', 'candidates'], ['--mutations', 'mutations'], ['-r', 'size']]) {
    if (options[key] !== undefined) flags.push(flag, options[key]);
  }
  if (options.kinds) flags.push('-k', options.kinds.join(','));
  if (options.palette !== undefined) flags.push('--palette', options.palette);
  if (options.focus) flags.push('--focus', options.focus);
  // A mask is named as the page names it: its file name, in the folder the tool runs in.
  if (options.mask) flags.push('--weights', options.mask);
  if (options.weightsScale) flags.push('--weights-scale', options.weightsScale);
  const base = join(scratch, name);
  const run = { cwd: scratch };
  execFileSync(tool, [...flags.map(String), '-o', `${base}.json`, '-o', `${base}.svg`, '-o', `${base}.png`, photo], run);
  // The page's GIF and WebP are drawn at the working size.
  execFileSync(tool, [...flags.map(String), '--output-size', options.size ?? 512, '-o', `${base}.gif`, '-o', `${base}.webp`,
    photo].map(String), run);
  const uri = execFileSync(tool, [...flags.map(String), '-o', '-', '--data-uri', photo], run);
  return {
    document: await readFile(`${base}.json`), svg: await readFile(`${base}.svg`), png: `${base}.png`, gif: `${base}.gif`, webp: `${base}.webp`, uri,
  };
}

async function openPage(server) {
  const page = await browser.newPage({ acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  await engineReady(page);
  return { page, errors };
}

// The two animations (GIF or WebP) show the same frames, pixel for pixel,
// for as long (the encoders differ, and so may the bytes).
async function checkSameFrames(bytes, expectedPath, name) {
  assert.match(bytes.subarray(0, 16).toString('latin1'), name.endsWith('.webp') ? /^RIFF.{4}WEBPVP8X/s : /^GIF89a/);
  const file = join(scratch, name);
  await writeFile(file, bytes);
  const compare = 'import sys\nfrom PIL import Image, ImageSequence\n' +
    'def frames(p):\n' +
    '    im = Image.open(p)\n' +
    '    return [(f.convert("RGBA").tobytes(), f.info.get("duration")) for f in ImageSequence.Iterator(im)], im.size\n' +
    '(a, sa), (b, sb) = frames(sys.argv[1]), frames(sys.argv[2])\n' +
    'bad = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]\n' +
    'print(len(a) == len(b) and sa == sb and not bad, len(a), len(b), sa, sb, bad[:5])';
  const answer = execFileSync('/usr/bin/python3', ['-c', compare, file, expectedPath], { encoding: 'utf8' });
  assert.match(answer, /^True/, `the ${name}'s frames differ from the tool's: ${answer}`);
}

function checkSvg(bytes, name) {
  const file = join(scratch, name);
  return writeFile(file, bytes).then(() => execFileSync('xmllint', ['--noout', file]));
}

// The two PNG files hold the same RGBA pixels (the encoders differ).
async function checkSamePixels(bytes, expectedPath, name) {
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'a PNG signature');
  const file = join(scratch, name);
  await writeFile(file, bytes);
  const compare = 'import sys\nfrom PIL import Image\n' +
    'a, b = (Image.open(p).convert("RGBA") for p in sys.argv[1:])\n' +
    'print(a.size == b.size and a.tobytes() == b.tobytes(), a.size, b.size)';
  const answer = execFileSync('/usr/bin/python3', ['-c', compare, file, expectedPath], { encoding: 'utf8' });
  assert.match(answer, /^True/, `the PNG's pixels differ from the tool's: ${answer}`);
}

// Pictures made for the test: a PNG stored on its side with an EXIF
// orientation, and one whose alpha climbs through every level.
function makePictures() {
  const script = `
import sys
from PIL import Image
photo = Image.open(sys.argv[1]).convert('RGB')
exif = Image.Exif()
exif[0x0112] = 6
photo.save(sys.argv[2], exif=exif.tobytes())
ramp = photo.convert('RGBA')
ramp.putalpha(Image.linear_gradient('L').resize(ramp.size))
ramp.save(sys.argv[3])
`;
  const turned = join(scratch, 'turned.png');
  const ramp = join(scratch, 'ramp.png');
  execFileSync('/usr/bin/python3', ['-c', script, join(repo, 'tests/data/coffee.png'), turned, ramp]);
  return { turned, ramp };
}

// Masks of weights for a run at the working size `work` on chelsea.png
// (451 x 300): greys with a white block at the working size, an RGBA one
// of the photo's size whose alpha climbs, one of neither size and a file
// that is no picture.
function makeMasks(work) {
  const script = `
import sys
from PIL import Image, ImageDraw
w, h = int(sys.argv[1]), int(sys.argv[2])
grey = Image.linear_gradient('L').rotate(90).resize((w, h))
ImageDraw.Draw(grey).rectangle((w // 4, h // 4, w // 2, h // 2), fill=255)
grey.convert('RGB').save(sys.argv[3])
photo = Image.linear_gradient('L').resize((451, 300)).convert('RGBA')
photo.putalpha(Image.linear_gradient('L').rotate(90).resize((451, 300)))
photo.save(sys.argv[4])
Image.new('L', (50, 40), 255).save(sys.argv[5])
`;
  const masks = Object.fromEntries(['work', 'photo', 'wrong', 'bad'].map((name) => [name, join(scratch, `mask-${name}.png`)]));
  execFileSync('/usr/bin/python3', ['-c', script, work.width, work.height, masks.work, masks.photo, masks.wrong].map(String));
  writeFileSync(masks.bad, 'not a picture\n');
  return masks;
}

describe('the page in Chromium', () => {
  test('a dropped photo on an isolated page gives the tool\'s document and SVG, byte for byte', async () => {
    const options = { shapes: 50, seed: 3, workers: 4, threads: 4 };
    const { page, errors } = await openPage(servers.isolated);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.match(await page.textContent('#mode'), /^Threaded/);
    await setOptions(page, options);
    await dropPhoto(page, chelsea);
    await waitForShapes(page, 50);
    assert.equal(await page.textContent('#count'), '50');

    const expected = await native(chelsea, options, 'dropped');
    const documentFile = await download(page, '#get-json');
    assert.equal(documentFile.name, 'chelsea-shapes.json');
    assert.equal(documentFile.bytes.toString(), expected.document.toString());
    const svg = await download(page, '#get-svg');
    assert.equal(svg.name, 'chelsea-shapes.svg');
    await checkSvg(svg.bytes, 'dropped.svg');
    assert.equal(svg.bytes.toString(), expected.svg.toString());
    const png = await download(page, '#get-png');
    assert.equal(png.name, 'chelsea-shapes.png');
    await checkSamePixels(png.bytes, expected.png, 'dropped.png');
    const gif = await download(page, '#get-gif');
    assert.equal(gif.name, 'chelsea-shapes.gif');
    await checkSameFrames(gif.bytes, expected.gif, 'dropped.gif');
    const webp = await download(page, '#get-webp');
    assert.equal(webp.name, 'chelsea-shapes.webp');
    await checkSameFrames(webp.bytes, expected.webp, 'dropped.webp');
    const uri = await download(page, '#get-uri');
    assert.equal(uri.name, 'chelsea-shapes-data-uri.txt');
    assert.equal(uri.bytes.toString(), expected.uri.toString());
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a picked photo on a page without isolation runs single-threaded, with the same shapes', async () => {
    const options = {
      shapes: 50, seed: 11, workers: 3, alpha: 200, candidates: 20, mutations: 40, size: 256,
      kinds: ['rectangle', 'triangle', 'circle', 'line', 'quadratic_bezier', 'polyline'],
    };
    const { page, errors } = await openPage(servers.plain);
    assert.equal(await page.evaluate(() => crossOriginIsolated), false);
    assert.match(await page.textContent('#mode'), /^Single-threaded/);
    assert.equal(await page.isVisible('#threads-option'), false);
    await setOptions(page, options);
    await page.setInputFiles('#file', clock);
    await waitForShapes(page, 50);

    const expected = await native(clock, options, 'picked');
    assert.equal((await download(page, '#get-json')).bytes.toString(), expected.document.toString());
    const svg = await download(page, '#get-svg');
    await checkSvg(svg.bytes, 'picked.svg');
    assert.equal(svg.bytes.toString(), expected.svg.toString());
    await checkSamePixels((await download(page, '#get-png')).bytes, expected.png, 'picked.png');
    await checkSameFrames((await download(page, '#get-gif')).bytes, expected.gif, 'picked.gif');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a PNG turned by its EXIF orientation, and one with transparency, give the tool\'s document and pixels', async () => {
    const pictures = makePictures();
    const cases = [
      { name: 'turned', photo: pictures.turned, size: { width: 400, height: 600 } },
      { name: 'ramp', photo: pictures.ramp, size: { width: 600, height: 400 } },
    ];
    const { page, errors } = await openPage(servers.isolated);
    await setOptions(page, { shapes: 30, seed: 2, workers: 4, threads: 4 });
    for (const { name, photo, size } of cases) {
      await dropPhoto(page, photo);
      await waitForShapes(page, 30);
      const expected = await native(photo, { shapes: 30, seed: 2, workers: 4 }, `${name}-tool`);
      const document = (await download(page, '#get-json')).bytes.toString();
      assert.deepEqual(JSON.parse(document).input, size, name);
      assert.equal(document, expected.document.toString(), name);
      await checkSamePixels((await download(page, '#get-png')).bytes, expected.png, `${name}-page.png`);
      await checkSameFrames((await download(page, '#get-gif')).bytes, expected.gif, `${name}-page.gif`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('alpha auto, the palettes (a preset one and the photo\'s own) and the focus give the tool\'s documents', async () => {
    const { page, errors } = await openPage(servers.isolated);
    const options = { shapes: 25, seed: 3, workers: 2, threads: 2, size: 128, candidates: 20, mutations: 30 };
    await setOptions(page, options);
    await page.check('input[name=alphaAuto]');
    await dropPhoto(page, chelsea);
    await waitForShapes(page, 25);
    const auto = await native(chelsea, { ...options, alpha: 'auto' }, 'auto');
    assert.equal((await download(page, '#get-json')).bytes.toString(), auto.document.toString());
    // A palette takes one alpha: the form says so, and nothing starts.
    await page.check('input[name=palette][value=photo]');
    await page.click('#restart');
    assert.equal(await page.locator('input[name=alphaAuto]').evaluate((box) => box.validationMessage.length > 0), true);
    assert.equal(await page.evaluate(() => window.primovaPage.count), 25);
    await page.uncheck('input[name=alphaAuto]');
    await page.fill('input[name=paletteSize]', '6');
    await page.click('#restart');
    await waitForShapes(page, 25);
    const own = await native(chelsea, { ...options, palette: 6 }, 'own');
    assert.equal((await download(page, '#get-json')).bytes.toString(), own.document.toString());
    const recorded = JSON.parse(own.document.toString()).options.palette;
    const shown = await page.locator('#photo-swatches i').evaluateAll((swatches) => swatches.map((s) => s.style.background));
    assert.deepEqual(shown, recorded.map(([r, g, b]) => `rgb(${r}, ${g}, ${b})`));
    const warm = await page.locator('input[name=palette]').nth(1).getAttribute('value');
    await page.locator('input[name=palette]').nth(1).check();
    await page.click('#restart');
    await waitForShapes(page, 25);
    assert.equal(await page.locator('#photo-swatches i').count(), 0);
    const chosen = await native(chelsea, { ...options, palette: warm }, 'warm');
    assert.equal((await download(page, '#get-json')).bytes.toString(), chosen.document.toString());
    // The focus on the middle: the tool's --focus centre run.
    await page.locator('input[name=palette]').first().check();
    await page.check('input[name=weights][value=centre]');
    await page.click('#restart');
    await waitForShapes(page, 25);
    const focused = await native(chelsea, { ...options, focus: 'centre' }, 'focus');
    assert.equal((await download(page, '#get-json')).bytes.toString(), focused.document.toString());
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a mask file weighs the run as the tool\'s --weights does, at the working size and at the photo\'s; a bad one is named', async () => {
    const { page, errors } = await openPage(servers.isolated);
    const options = { shapes: 20, seed: 7, workers: 2, threads: 2, size: 128, candidates: 20, mutations: 30, weightsScale: 12 };
    await setOptions(page, options);
    await page.check('input[name=weights][value=centre]');
    await dropPhoto(page, chelsea);
    await waitForShapes(page, 20);
    const work = await page.evaluate(() => window.primovaPage.work);
    const masks = makeMasks(work);

    // A mask of the working size, taken as it is, in place of the focus.
    await page.setInputFiles('#mask-file', masks.work);
    await waitForShapes(page, 20);
    assert.equal(await page.isChecked('input[name=weights][value=mask]'), true);
    assert.equal(await page.isChecked('input[name=weights][value=centre]'), false);
    assert.equal(await page.textContent('#mask-name'), 'mask-work.png');
    assert.equal(await page.isVisible('#mask-preview'), true);
    const atWork = await native(chelsea, { ...options, mask: 'mask-work.png' }, 'mask-work');
    assert.equal((await download(page, '#get-json')).bytes.toString(), atWork.document.toString());
    await checkSameFrames((await download(page, '#get-gif')).bytes, atWork.gif, 'mask-work.gif');

    // One of the photo's size, with transparency: resized as the photo is, premultiplied.
    await page.setInputFiles('#mask-file', masks.photo);
    await waitForShapes(page, 20);
    const atPhoto = await native(chelsea, { ...options, mask: 'mask-photo.png' }, 'mask-photo');
    assert.equal((await download(page, '#get-json')).bytes.toString(), atPhoto.document.toString());

    const refusals = [
      [masks.wrong, `the mask mask-wrong.png is 50 x 40 pixels: give one of the photo's 451 x 300 or of the working ${work.width} x ${work.height}`],
      [masks.bad, /^the mask mask-bad\.png is not a picture this browser can read \(.+\)$/],
    ];
    for (const [file, message] of refusals) {
      await page.setInputFiles('#mask-file', file);
      await page.waitForFunction(() => window.primovaPage.state === 'error');
      const said = await page.evaluate(() => window.primovaPage.error);
      if (typeof message === 'string') assert.equal(said, message);
      else assert.match(said, message);
      assert.equal(await page.textContent('#status'), `Error: ${said}`);
    }

    // Removed, the mask leaves the picture alike everywhere again.
    await page.click('#mask-remove');
    await waitForShapes(page, 20);
    assert.equal(await page.isChecked('input[name=weights][value=""]'), true);
    assert.equal(await page.isDisabled('input[name=weights][value=mask]'), true);
    assert.equal(await page.isVisible('#mask-preview'), false);
    const plain = await native(chelsea, { ...options, weightsScale: undefined }, 'mask-none');
    assert.equal((await download(page, '#get-json')).bytes.toString(), plain.document.toString());
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a mask painted on the photo runs as the tool with --weights of it saved; painted again it starts from itself', async () => {
    const { page, errors } = await openPage(servers.isolated);
    const options = { shapes: 15, seed: 8, workers: 2, threads: 2, size: 128, candidates: 20, mutations: 30 };
    await setOptions(page, options);
    await dropPhoto(page, chelsea);
    await waitForShapes(page, 15);
    const work = await page.evaluate(() => window.primovaPage.work);
    // The keyboard starts the brush; a pointer paints a stroke and erases a dot in it.
    await page.focus('#paint');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#paint', 'aria-pressed'), 'true');
    assert.equal(await page.isVisible('#split'), false);
    const box = await page.locator('#brush').boundingBox();
    const scale = Math.min(box.width / work.width, box.height / work.height);
    const at = (x, y) => [box.x + (box.width - work.width * scale) / 2 + (x + 0.5) * scale,
      box.y + (box.height - work.height * scale) / 2 + (y + 0.5) * scale];
    await page.mouse.move(...at(20, 40));
    await page.mouse.down();
    await page.mouse.move(...at(100, 40), { steps: 4 });
    await page.mouse.up();
    await page.check('input[name=brushMode][value=erase]');
    await page.mouse.click(...at(60, 40));
    const before = await page.evaluate(() => window.primovaPage.run);
    await page.click('#paint');
    await page.waitForFunction((run) => window.primovaPage.run > run, before);
    await waitForShapes(page, 15);
    assert.equal(await page.textContent('#mask-name'), 'chelsea-mask.png (painted)');
    const saved = await download(page, '#mask-save');
    assert.equal(saved.name, 'chelsea-mask.png');
    await writeFile(join(scratch, saved.name), saved.bytes);
    const look = 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n' +
      'print(im.size, [im.convert("L").getpixel((int(x), int(y))) for x, y in zip(sys.argv[2::2], sys.argv[3::2])])';
    const greys = execFileSync('/usr/bin/python3', ['-c', look, join(scratch, saved.name), 20, 40, 100, 40, 60, 40, 40, 70],
      { encoding: 'utf8' }).trim();
    assert.equal(greys, `(${work.width}, ${work.height}) [255, 255, 0, 0]`);
    const painted = await native(chelsea, { ...options, mask: 'chelsea-mask.png' }, 'painted');
    assert.equal((await download(page, '#get-json')).bytes.toString(), painted.document.toString());

    // Painted again, the brush starts from the mask taken; the keyboard paints
    // from the middle, Space held, two radii (12 pixels) right, then a dot a
    // radius below.
    await page.click('#paint');
    const shown = await page.locator('#brush').evaluate((canvas, [x, y]) => canvas.getContext('2d').getImageData(x, y, 1, 1).data[3], [20, 40]);
    assert.ok(shown > 0, 'the painted stroke shows again');
    await page.click('#paint-clear');
    await page.check('input[name=brushMode][value=paint]');
    await page.focus('#brush');
    await page.keyboard.down(' ');
    for (let i = 0; i < 2; i += 1) await page.keyboard.press('ArrowRight');
    await page.keyboard.up(' ');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press(' ');
    const keyed = await page.evaluate(() => window.primovaPage.run);
    await page.click('#paint');
    await page.waitForFunction((run) => window.primovaPage.run > run, keyed);
    await waitForShapes(page, 15);
    const keySaved = await download(page, '#mask-save');
    await writeFile(join(scratch, keySaved.name), keySaved.bytes);
    const [cx, cy] = [Math.floor(work.width / 2), Math.floor(work.height / 2)];
    const keyGreys = execFileSync('/usr/bin/python3', ['-c', look, join(scratch, keySaved.name), 20, 40, cx, cy, cx + 23, cy,
      cx - 6, cy + 12, cx + 24, cy + 12, cx, cy + 12], { encoding: 'utf8' }).trim();
    assert.equal(keyGreys, `(${work.width}, ${work.height}) [0, 255, 255, 0, 255, 0]`);
    const keyPainted = await native(chelsea, { ...options, mask: 'chelsea-mask.png' }, 'key-painted');
    assert.equal((await download(page, '#get-json')).bytes.toString(), keyPainted.document.toString());

    // Cleared, there is no mask.
    await page.click('#paint');
    await page.click('#paint-clear');
    const again = await page.evaluate(() => window.primovaPage.run);
    await page.click('#paint');
    await page.waitForFunction((run) => window.primovaPage.run > run, again);
    await waitForShapes(page, 15);
    assert.equal(await page.isChecked('input[name=weights][value=""]'), true);
    assert.equal(await page.isDisabled('#mask-save'), true);
    const plain = await native(chelsea, options, 'unpainted');
    assert.equal((await download(page, '#get-json')).bytes.toString(), plain.document.toString());
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a preset fills the options and starts again at once; the replay plays the build-up and gives the controls back', async () => {
    const { page, errors } = await openPage(servers.isolated);
    await setOptions(page, { seed: 4, workers: 2, threads: 2 });
    await dropPhoto(page, chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 2);
    await page.click('[data-preset=placeholder]');
    assert.equal(await page.getAttribute('[data-preset=placeholder]', 'aria-pressed'), 'true');
    await waitForShapes(page, 20);
    assert.equal(await page.textContent('#total'), '20');
    const expected = await native(chelsea, { shapes: 20, seed: 4, workers: 2, size: 128, alpha: 128, kinds: ['rotated_ellipse'] },
      'placeholder');
    assert.equal((await download(page, '#get-json')).bytes.toString(), expected.document.toString());
    await checkSameFrames((await download(page, '#get-gif')).bytes, expected.gif, 'placeholder.gif');

    await page.fill('input[name=alpha]', '129');
    assert.equal(await page.getAttribute('[data-preset=placeholder]', 'aria-pressed'), 'false', 'a changed field leaves the preset');

    const states = page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      const timer = setInterval(() => {
        const { state } = window.primovaPage;
        if (seen.at(-1) !== state) seen.push(state);
        if (seen.includes('replaying') && state === 'done') {
          clearInterval(timer);
          resolve(seen);
        }
      }, 10);
    }));
    await page.click('#replay');
    await page.waitForFunction(() => window.primovaPage.state === 'replaying');
    for (const id of ['#replay', '#pause']) assert.equal(await page.isDisabled(id), true, `${id} while replaying`);
    assert.deepEqual(await states, ['done', 'replaying', 'done']);
    assert.equal(await page.isDisabled('#replay'), false);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a paused run resumes where it stopped, and starting again takes the new options', async () => {
    const { page, errors } = await openPage(servers.isolated);
    // Long enough that the pause lands before the end, however fast steps are.
    await setOptions(page, { shapes: 400, seed: 5, workers: 2, threads: 2 });
    await dropPhoto(page, chelsea);
    await page.waitForFunction(() => window.primovaPage.count >= 5);
    await page.click('#pause');
    await page.waitForFunction(() => window.primovaPage.state === 'paused');
    const paused = await page.evaluate(() => window.primovaPage.count);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.primovaPage.count), paused, 'no step while paused');
    assert.equal(await page.textContent('#pause'), 'Resume');
    await page.click('#pause');
    await waitForShapes(page, 400);
    const expected = await native(chelsea, { shapes: 400, seed: 5, workers: 2 }, 'resumed');
    assert.equal((await download(page, '#get-json')).bytes.toString(), expected.document.toString());

    // More shapes asked of a finished run carry it on: the same as one longer run.
    await setOptions(page, { shapes: 405 });
    await page.click('#pause');
    await waitForShapes(page, 405);
    const longer = await native(chelsea, { shapes: 405, seed: 5, workers: 2 }, 'longer');
    assert.equal((await download(page, '#get-json')).bytes.toString(), longer.document.toString());

    await setOptions(page, { shapes: 20, seed: 6, kinds: ['triangle'] });
    await page.click('#restart');
    await waitForShapes(page, 20);
    const again = await native(chelsea, { shapes: 20, seed: 6, workers: 2, kinds: ['triangle'] }, 'again');
    assert.equal((await download(page, '#get-json')).bytes.toString(), again.document.toString());
    assert.deepEqual(errors, []);
    await page.close();
  });
});
