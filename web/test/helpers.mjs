// SPDX-License-Identifier: MIT
// helpers.mjs - what the package's tests share: where the built package and
// the native tool are, the test photos decoded, the tool run on them, and
// the tool's step loop run with the package.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { inflateSync } from 'node:zlib';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const packageDir = process.env.PRIMOVA_WEB_PACKAGE || join(root, 'build/web-package');
export const cli = process.env.PRIMOVA_CLI || join(root, 'build/tools/primova');
export const photo = (name) => join(root, 'tests/data', name);

// The two variants, as Node loads them.
export const variants = [
  { name: 'single-threaded', entry: 'node.mjs' },
  { name: 'threaded', entry: 'threads-node.mjs' },
];
export async function loadVariant(variant) {
  const { load } = await import(join(packageDir, variant.entry));
  return load();
}

// An 8-bit, non-interlaced grey, RGB or RGBA PNG as RGBA pixels: the test
// photos, decoded here as the tool's libpng decodes them.
export function decodePng(path) {
  const bytes = readFileSync(path);
  let at = 8;
  let width = 0, height = 0, colorType = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colorType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![0, 2, 4, 6].includes(colorType))
        throw new Error(`${path}: only 8-bit non-interlaced grey, RGB and RGBA PNGs`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (line[x] + predicted) & 255;
    }
  }
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = rows.subarray(i * channels, (i + 1) * channels);
    const grey = channels <= 2;
    pixels.set([s[0], grey ? s[0] : s[1], grey ? s[0] : s[2], channels === 2 ? s[1] : channels === 4 ? s[3] : 255],
      i * 4);
  }
  return { pixels, width, height };
}

const run = promisify(execFile);

// The tool's arguments for a search: {kinds, workers, seed, shapes, resize,
// alpha, candidates, mutations, bounds, background, threads}.
export function toolArguments(o) {
  const args = ['-q', '-k', o.kinds, '--workers', String(o.workers), '--seed', String(o.seed ?? 0),
    '-n', String(o.shapes), '-r', String(o.resize ?? 512), '--candidates', String(o.candidates ?? 50),
    '--mutations', String(o.mutations ?? 100), '-a', String(o.alpha ?? 128), '-j', String(o.threads ?? 1)];
  if (o.bounds) args.push('--bounds', o.bounds.join(','));
  if (o.background) args.push('--background', o.background);
  if (o.alphaRange) args.push('--alpha-range', o.alphaRange.join(','));
  if (o.palette !== undefined && o.palette !== null) args.push('--palette', paletteText(o.palette));
  return args;
}

// A palette as the tool's --palette takes it: N, or #rrggbb,...
function paletteText(palette) {
  if (!Array.isArray(palette)) return String(palette);
  const hex = (c) => `#${c.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
  return palette.map((c) => (typeof c === 'string' ? c : hex(c))).join(',');
}

// Runs the tool on the photo; returns the named outputs' bytes (by extension).
export async function runTool(photoPath, o, outputs = ['json']) {
  const folder = mkdtempSync(join(tmpdir(), 'primova-web-'));
  try {
    const files = outputs.map((kind) => join(folder, `out.${kind}`));
    await run(cli, [photoPath, ...toolArguments(o), ...(o.extra ?? []), ...files.flatMap((f) => ['-o', f])]);
    return Object.fromEntries(outputs.map((kind, i) => [kind, readFileSync(files[i])]));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The step options of the same search.
export function stepOptions(o) {
  return {
    kinds: o.kinds, workers: o.workers, alpha: o.alpha ?? 128, candidates: o.candidates ?? 50,
    mutations: o.mutations ?? 100, bounds: o.bounds ?? null, threads: o.threads ?? 0,
    ...(o.alphaRange !== undefined ? { alphaRange: o.alphaRange } : {}),
    ...(o.palette !== undefined ? { palette: o.palette } : {}),
  };
}

// The tool's step loop: steps until `shapes` are kept or 100 in a row were
// refused.
export function searchLike(runner, o) {
  const options = stepOptions(o);
  let refused = 0;
  while (runner.shapeCount < o.shapes && refused < 100)
    refused = runner.step(options) ? 0 : refused + 1;
  return runner;
}

// A runner on the photo's working picture, searched as the tool searches it.
export function webRun(primova, picture, o) {
  const working = primova.workingPicture(picture.pixels, picture.width, picture.height, { size: o.resize ?? 512 });
  const runner = new primova.Runner(working.pixels, working.width, working.height, {
    seed: o.seed ?? 0,
    input: { width: picture.width, height: picture.height },
    ...(o.background ? { start: hexColor(o.background) } : {}),
  });
  return searchLike(runner, o);
}

export function hexColor(text) {
  const channels = text.match(/../g).map((pair) => parseInt(pair, 16));
  return channels.length === 3 ? [...channels, 255] : channels;
}
