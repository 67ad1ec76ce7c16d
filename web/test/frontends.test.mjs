// SPDX-License-Identifier: MIT
// frontends.test.mjs - one table of option sets, valid and not, through the
// tool, the Python module and the web package: the same documents and SVG
// byte for byte, the same render sizes (the tool's, and Python's of the
// document and of the runner) and the same refusals (the member named and its
// range). The Python module runs in the repository's .venv
// (scripts/python-env.sh).
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

import { cli, decodePng, loadVariant, photo, root, toolArguments, variants, webRun } from './helpers.mjs';

const small = { resize: 48, shapes: 6, candidates: 20, mutations: 40, workers: 2, seed: 1, alpha: 128, kinds: 'all',
  bounds: null };
const kinds = ['rectangle', 'rotated_rectangle', 'triangle', 'ellipse', 'rotated_ellipse', 'circle', 'line',
  'quadratic_bezier', 'polyline'];

// name, file, options over `small`, and the longer side of a render.
const cases = [
  ...kinds.map((k, i) => [`kinds ${k}`, 'chelsea.png', { kinds: k, seed: i }]),
  ['two kinds', 'chelsea.png', { kinds: 'triangle,circle' }, 720],
  ['a kind spelt otherwise', 'chelsea.png', { kinds: 'Rotated-Ellipse, LINE' }],
  ['one worker', 'horse.png', { workers: 1 }, 2000],
  ['eight workers', 'coffee.png', { workers: 8 }, 333],
  ['alpha 1', 'chelsea.png', { alpha: 1 }],
  ['alpha 255', 'chelsea.png', { alpha: 255 }],
  ['one candidate', 'chelsea.png', { candidates: 1 }],
  ['no mutations', 'chelsea.png', { mutations: 0 }],
  ['bounds', 'coffee.png', { bounds: [10, 20, 80, 90.5] }],
  ['bounds of the whole picture', 'chelsea.png', { bounds: [0, 0, 100, 100] }],
  ['the last seed', 'chelsea.png', { seed: 4294967295 }],
  ['a larger working picture', 'clock_motion.png', { resize: 80 }, 1001],
  // 451 x 300 searched on 48 x 32: only the input's ratio gives 2000 x 1330.
  ['a render far larger than the working picture', 'chelsea.png', {}, 2000],
  ['candidates 0', 'chelsea.png', { candidates: 0 }],
  ['candidates -1', 'chelsea.png', { candidates: -1 }],
  ['alpha 0', 'chelsea.png', { alpha: 0 }],
  ['alpha 256', 'chelsea.png', { alpha: 256 }],
  ['workers 0', 'chelsea.png', { workers: 0 }],
  ['workers 1025', 'chelsea.png', { workers: 1025 }],
  ['mutations -1', 'chelsea.png', { mutations: -1 }],
  ['seed -1', 'chelsea.png', { seed: -1 }],
  ['seed 2^32', 'chelsea.png', { seed: 4294967296 }],
  ['bounds right to left', 'chelsea.png', { bounds: [90, 90, 10, 10] }],
  ['bounds under 2 pixels', 'chelsea.png', { bounds: [0, 0, 0.3, 0.3] }],
  ['bounds over 100', 'chelsea.png', { bounds: [0, 0, 101, 50] }],
  ['bounds under 0', 'chelsea.png', { bounds: [-5, 0, 50, 50] }],
  ['an unknown kind', 'chelsea.png', { kinds: 'hexagon' }],
  // A shape's own alpha and palettes.
  ['alpha auto', 'chelsea.png', { alpha: 'auto' }],
  ['an alpha range', 'coffee.png', { alphaRange: [40, 180] }, 500],
  ['an alpha range of one alpha', 'chelsea.png', { alphaRange: [77, 77] }],
  ['a palette of three', 'chelsea.png', { palette: ['#d62828', [247, 127, 0], '#FCBF49'], alpha: 180 }],
  ['six colours of the photo', 'coffee.png', { palette: 6 }],
  ['six colours of a transparent photo', 'horse.png', { palette: 6 }],
  ['one colour of the photo', 'chelsea.png', { palette: 1 }],
  ['palette 0', 'chelsea.png', { palette: 0 }],
  ['palette 257', 'chelsea.png', { palette: 257 }],
  ['a palette colour of five digits', 'chelsea.png', { palette: ['#12345'] }],
  ['an alpha range backwards', 'chelsea.png', { alphaRange: [200, 30] }],
  ['an alpha range from 0', 'chelsea.png', { alphaRange: [0, 30] }],
  ['an alpha range over 255', 'chelsea.png', { alphaRange: [30, 256] }],
  ['alpha auto and a palette', 'chelsea.png', { alpha: 'auto', palette: ['#ffffff'] }],
  ['an alpha range and a palette', 'chelsea.png', { alphaRange: [20, 40], palette: [[1, 2, 3]] }],
  // The SVG's own options, as the web package names them.
  ['a placeholder', 'chelsea.png', { kinds: 'rotated_ellipse' }, undefined, { placeholder: true }],
  ['a placeholder of a clipped run', 'coffee.png', { bounds: [10, 10, 90, 90] }, undefined,
    { placeholder: true, blur: 0.5, idPrefix: 'cup-' }],
  ['an SVG fitted to a longer side', 'horse.png', {}, 1200, { size: 1200 }],
  ['a blurred, animated SVG', 'chelsea.png', { alpha: 200 }, undefined,
    { blur: 1.25, animate: 1.5, preserveAspectRatio: 'xMidYMid meet', idPrefix: 'cat_1.' }],
].map(([name, file, o, render, svg]) => ({ name, file, options: { ...small, ...o }, render, svg: svg ?? {} }));

// The tool's options for an SVG option set.
function svgArguments(svg) {
  const args = [];
  if (svg.placeholder) args.push('--placeholder');
  if (svg.size) args.push('--output-size', String(svg.size));
  if (svg.blur !== undefined) args.push('--blur', String(svg.blur));
  if (svg.animate !== undefined) args.push('--svg-animate', String(svg.animate));
  if (svg.preserveAspectRatio) args.push('--preserve-aspect-ratio', svg.preserveAspectRatio);
  if (svg.idPrefix) args.push('--svg-id-prefix', svg.idPrefix);
  return args;
}

const run = promisify(execFile);
const python = join(root, '.venv/bin/python');

// The member and what is wrong, whatever each front end's phrasing: a range
// as its two ends, anything else as said.
function refusal(message) {
  const text = message.replace(/^--/, '');
  const member = text.match(/^[a-z]+/)[0];
  const range = text.match(/(-?[0-9.]+) (?:to|and) (-?[0-9.]+)/);
  return { member, why: range ? `${range[1]} to ${range[2]}` : text.slice(member.length + 2) };
}

async function tool(c) {
  const folder = mkdtempSync(join(tmpdir(), 'primova-frontends-'));
  try {
    const json = join(folder, 'run.json');
    const svg = join(folder, 'run.svg');
    const args = [photo(c.file), ...toolArguments(c.options), ...svgArguments(c.svg), '-o', json, '-o', svg];
    try {
      await run(cli, args);
    } catch (error) {
      return { status: error.code, error: error.stderr.toString().trim().replace(/^primova: /, '') };
    }
    const out = { document: readFileSync(json, 'utf8'), svg: readFileSync(svg, 'utf8') };
    if (c.render) {
      const png = join(folder, 'big.png');
      await run(cli, ['render', json, '--output-size', String(c.render), '-o', png]);
      const image = readFileSync(png);
      out.render = [image.readUInt32BE(16), image.readUInt32BE(20)];
    }
    return out;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function web(primova, c) {
  const p = decodePng(photo(c.file));
  let runner;
  try {
    runner = webRun(primova, p, { ...c.options, threads: 1 });
    // The runner knows the input's size: the document records it and the
    // SVG is shown at it, as the tool's; a text file ends with a newline.
    return { document: runner.toDocument(), svg: runner.toSVG(c.svg) + '\n' };
  } catch (error) {
    return { error: error.message, type: error.name };
  } finally {
    runner?.delete();
  }
}

describe('the tool, the Python module and the web package', { skip: !existsSync(python) && 'no .venv' }, async () => {
  const jobs = cases.map((c) => ({ path: photo(c.file), options: c.options, render: c.render, svg: c.svg }));
  const fromPython = JSON.parse(execFileSync(python, [join(root, 'web/test/frontends_python.py')],
    { input: JSON.stringify(jobs), maxBuffer: 1 << 28 }).toString());
  const fromTool = await Promise.all(cases.map(tool));
  const primova = await loadVariant(variants[0]);

  test('a table of at least 30 option sets, valid and not', () => {
    assert.ok(cases.length >= 30);
    assert.ok(fromTool.some((r) => r.error) && fromTool.some((r) => r.document));
  });

  cases.forEach((c, i) => {
    test(c.name, () => {
      const t = fromTool[i], p = fromPython[i], w = web(primova, c);
      if (t.error) {
        assert.equal(t.status, 2, t.error);
        assert.ok(p.error, `Python accepted what the tool refused: ${t.error}`);
        assert.ok(w.error, `the web package accepted what the tool refused: ${t.error}`);
        assert.equal(p.error.type, 'ValueError', p.error.message);
        assert.equal(w.type, 'RangeError', w.error);
        assert.deepEqual(refusal(p.error.message), refusal(t.error), p.error.message);
        assert.deepEqual(refusal(w.error), refusal(t.error), w.error);
        return;
      }
      assert.equal(p.error, undefined, JSON.stringify(p.error));
      assert.equal(w.error, undefined, w.error);
      assert.equal(p.document, t.document);
      assert.equal(w.document, t.document);
      assert.equal(w.svg, t.svg);
      assert.equal(p.svg, t.svg);
      if (c.render) {
        assert.deepEqual(p.render, t.render);
        assert.deepEqual(p.runnerRender, t.render);
      }
    });
  });
});
