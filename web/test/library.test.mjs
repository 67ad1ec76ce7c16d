// SPDX-License-Identifier: MIT
// library.test.mjs - the package behaves as a Node library: once it is
// loaded, the caller's errors, exit codes and handlers are Node's own; and
// the reads a step loop makes every step copy nothing of the run.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

import { loadVariant, packageDir, variants } from './helpers.mjs';

const run = promisify(execFile);

// Runs an ES module after load(); resolves to {code, stdout, stderr}.
async function afterLoad(variant, body) {
  const source = `import { load } from ${JSON.stringify(join(packageDir, variant.entry))};
    await load();
    ${body}`;
  try {
    const { stdout, stderr } = await run('node', ['--input-type=module', '-e', source], { timeout: 60000 });
    return { code: 0, stdout, stderr };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { code: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

for (const variant of variants) {
  describe(`${variant.name} module in Node`, () => {
    for (const [name, body] of [
      ['thrown in a later task', `setTimeout(() => { throw new Error('mine'); }, 0);`],
      ['thrown at the top level', `throw new Error('mine');`],
      ['rejected without a handler', `Promise.reject(new Error('mine'));`],
    ]) {
      test(`an error of the caller's ${name} is Node's: exit code 1, the caller's stack alone`, async () => {
        const result = await afterLoad(variant, body);
        assert.equal(result.code, 1, result.stderr);
        assert.match(result.stderr, /Error: mine\n/);
        // The module's minified glue is never shown.
        assert.ok(result.stderr.length < 2000, `${result.stderr.length} bytes on stderr`);
        assert.doesNotMatch(result.stderr, /primova[^\n]*\.cjs/);
      });
    }

    test('the caller\'s unhandledRejection and uncaughtException handlers run, and its exit code stands', async () => {
      const result = await afterLoad(variant, `
        process.on('unhandledRejection', (error) => { console.log('rejection', error.message); process.exitCode = 3; });
        process.on('uncaughtException', (error) => { console.log('exception', error.message); });
        Promise.reject(new Error('first'));
        setTimeout(() => { throw new Error('second'); }, 10);`);
      assert.equal(result.code, 3, result.stderr);
      assert.equal(result.stdout, 'rejection first\nexception second\n');
    });

    test('an error of the module still reaches the caller as a JavaScript error', async () => {
      const result = await afterLoad(variant, `
        const { Runner } = await load();
        try { new Runner(new Uint8Array(16), 2, 2).step({ alpha: 0 }); } catch (error) { console.log(error.name); }
        process.exit(4);`);
      assert.equal(result.code, 4, result.stderr);
      assert.equal(result.stdout, 'RangeError\n');
    });
  });

  describe(`${variant.name} module: reads of a step loop`, async () => {
    const primova = await loadVariant(variant);

    test('shapeCount and lastShape follow results at every step, null before any shape', () => {
      const pixels = Uint8Array.from({ length: 24 * 20 * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i * 53) % 247));
      const runner = new primova.Runner(pixels, 24, 20, { seed: 5 });
      try {
        assert.equal(runner.shapeCount, 0);
        assert.equal(runner.lastShape, null);
        let refused = 0;
        for (let i = 0; i < 90; ++i) {
          const kept = runner.step({ kinds: 'all', candidates: 10, mutations: 10, workers: 2 });
          refused += kept ? 0 : 1;
          const all = runner.results;
          assert.equal(runner.shapeCount, all.length);
          assert.deepEqual(runner.lastShape, all.length ? all[all.length - 1] : null);
          if (kept) assert.deepEqual(runner.lastShape, kept);
        }
        assert.ok(runner.shapeCount > 0 && refused > 0, 'steps that keep a shape and steps that do not');
        // A new object each read: changing one changes nothing of the run.
        runner.lastShape.data[0] = -1;
        assert.notEqual(runner.lastShape.data[0], -1);
        // A runner carried on from a document counts the shapes it read (their
        // scores as the document rounds them).
        const again = primova.Runner.fromDocument(runner.toDocument(), pixels, 24, 20);
        assert.equal(again.shapeCount, runner.shapeCount);
        assert.deepEqual({ ...again.lastShape, score: 0 }, { ...runner.lastShape, score: 0 });
        again.delete();
      } finally {
        runner.delete();
      }
    });

    test('a step takes the options given each time, however they are spelled', () => {
      const pixels = Uint8Array.from({ length: 24 * 20 * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i * 29) % 241));
      // Each step's options as a loop gives them (a kinds string, whole
      // numbers), and the same values as arrays, inherited members or with
      // bounds, which the module reads member by member.
      const steps = [
        [{ kinds: 'triangle', alpha: 90, candidates: 8, mutations: 8 }, { kinds: ['triangle'], alpha: 90, candidates: 8, mutations: 8 }],
        [{ kinds: 'triangle', alpha: 90 }, Object.create({ kinds: 'triangle', alpha: 90 })],
        [{ kinds: 'circle' }, { kinds: ['circle'] }],
        [{ kinds: 'Rotated-Ellipse', workers: 2, threads: 1 }, { kinds: ['rotated_ellipse'], workers: 2, threads: 1 }],
        [{ bounds: [10, 10, 90, 90] }, { bounds: [10, 10, 90, 90], kinds: ['rotated_ellipse'] }],
        [{ bounds: null }, { bounds: null, kinds: ['rotated_ellipse'] }],
        [{}, undefined],
        [{ kinds: `triangle${',circle'.repeat(60)}` }, { kinds: ['circle', 'triangle'] }],
        // A number for alpha after "auto" ends the range on either path.
        [{ alpha: 'auto' }, { alpha: 'auto' }],
        [{ alpha: 100 }, { alpha: 100, palette: null }],
      ];
      const plain = new primova.Runner(pixels, 24, 20, { seed: 9 });
      const full = new primova.Runner(pixels, 24, 20, { seed: 9 });
      try {
        for (const [a, b] of steps) {
          for (let i = 0; i < 3; ++i) assert.deepEqual(plain.step(a), full.step(b), JSON.stringify(a));
          assert.deepEqual(plain.options, full.options);
        }
        const kinds = plain.results.map((shape) => shape.kind);
        for (const kind of ['triangle', 'circle', 'rotated_ellipse']) assert.ok(kinds.includes(kind), kind);
        // A string that changes between steps is read anew.
        assert.equal(plain.step({ kinds: 'line', candidates: 50 })?.kind ?? 'line', 'line');
        assert.deepEqual(plain.options.kinds, ['line']);
      } finally {
        plain.delete();
        full.delete();
      }
    });
  });
}
