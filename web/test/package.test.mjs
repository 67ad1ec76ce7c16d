// SPDX-License-Identifier: MIT
// package.test.mjs - the packed tarball as a user gets it: installed into a
// scratch folder, its README example run in Node, required from CommonJS,
// its threaded entry letting Node exit, and its browser entries in Debian's
// chromium: unbundled, on threads in a cross-origin isolated page, and both
// bundled by esbuild and by Vite as web/README says. Every environment gives
// the same shape document.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';

import { loadVariant, root, variants } from './helpers.mjs';

const run = promisify(execFile);
const chromium = process.env.PRIMOVA_CHROMIUM || '/usr/bin/chromium';
const tarball = process.env.PRIMOVA_WEB_TARBALL ||
  join(root, 'build', readdirSync(join(root, 'build')).find((name) => /^primova-.*\.tgz$/.test(name)) ?? 'missing.tgz');

// The same small search everywhere: a pattern, a seed, every kind.
const searchSource = `
  const pixels = Uint8Array.from({ length: 40 * 30 * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i * 37) % 251));
  const runner = new primova.Runner(pixels, 40, 30, { seed: 3 });
  for (let i = 0; i < 12; ++i) runner.step({ kinds: 'all', workers: 3, threads: 4 });
  const result = { threaded: primova.threaded, document: runner.toDocument() };
  runner.delete();
`;
const search = new Function('primova', `${searchSource} return result;`);

let scratch;
before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'primova-package-'));
  writeFileSync(join(scratch, 'package.json'), JSON.stringify({ name: 'scratch', private: true, type: 'module' }));
  await run('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball], { cwd: scratch });
});
after(() => rmSync(scratch, { recursive: true, force: true }));

describe('the packed package', () => {
  test('holds the entries, typings, licence and both variants, small enough', async () => {
    const installed = join(scratch, 'node_modules/primova');
    const manifest = JSON.parse(readFileSync(join(installed, 'package.json'), 'utf8'));
    // The package's version is the library's.
    assert.equal(manifest.version, (await loadVariant(variants[0])).version);
    for (const file of [...manifest.files, 'README.md', 'LICENSE', 'package.json'])
      assert.ok(existsSync(join(installed, file)), file);
    assert.match(readFileSync(join(installed, 'LICENSE'), 'utf8'), /MIT License/);
    // The download a page pays for: at most 190 kB per variant, gzipped
    // (about 162 and 183 kB with the run session, the document checks,
    // palettes (7 kB), the weighted kernels (8 kB) and the animated WebP
    // writer (8 kB)): room for a feature, not for a library pulled in by
    // mistake.
    for (const wasm of ['primova.wasm', 'primova-threads.wasm']) {
      const gzipped = gzipSync(readFileSync(join(installed, wasm)), { level: 9 }).length;
      assert.ok(gzipped <= 190000, `${wasm}: ${gzipped} bytes gzipped`);
    }
  });

  test('runs the README\'s example in Node', async () => {
    const readme = readFileSync(join(root, 'web/package/README.md'), 'utf8');
    const example = readme.match(/```js\n([^]*?)```/)[1];
    assert.ok(example.trim().split('\n').length <= 3, 'three lines');
    writeFileSync(join(scratch, 'example.mjs'), example);
    const { stdout } = await run('node', ['example.mjs'], { cwd: scratch, timeout: 60000 });
    assert.match(stdout, /^\d+ shapes kept; score 0\.\d+ \d+ bytes of SVG\n$/);
  });

  test('types every entry for TypeScript', async () => {
    writeFileSync(join(scratch, 'check.ts'), `import { load, type Primova, type Shape } from 'primova';
      import { load as loadThreads } from 'primova/threads';
      const primova: Primova = await load();
      const threaded: boolean = (await loadThreads()).threaded;
      const runner = new primova.Runner(new Uint8Array(16), 2, 2, { seed: 1, start: [0, 0, 0, 255] });
      const kept: Shape | null = runner.step({ kinds: ['triangle'], bounds: null, threads: 2 });
      const all: Shape[] = runner.run(3, {}, (i: number, n: number, score: number) => {});
      const count: number = runner.shapeCount;
      const last: Shape | null = runner.lastShape;
      const text: string = runner.toSVG({ width: 4, height: 4, background: false }) + runner.toDocument({ input: { width: 4, height: 4 } });
      const again = primova.Runner.fromDocument(text, new Uint8Array(16), 2, 2);
      const working = primova.workingPicture(new Uint8ClampedArray(16), 2, 2, { size: 0 });
      const pixels: Uint8Array = working.pixels;
      const kinds: readonly string[] = primova.kinds;
      const webp = new primova.AnimatedWebP(2, 2);
      webp.addFrame(pixels, 100);
      const file: Uint8Array = webp.finish();
      webp.delete();
      // @ts-expect-error: alpha is a number
      runner.step({ alpha: 'high' });
      // @ts-expect-error: score cannot be set
      runner.score = 0;
      again.delete();
      console.log(kept, all, count, last, pixels, kinds, threaded, file);
    `);
    writeFileSync(join(scratch, 'tsconfig.json'), JSON.stringify({
      compilerOptions: { strict: true, noEmit: true, module: 'nodenext', moduleResolution: 'nodenext', target: 'es2022',
        lib: ['es2022', 'dom'], types: [] },
      files: ['check.ts'],
    }));
    await run('node', [join(root, 'web/test/node_modules/typescript/bin/tsc'), '-p', scratch], { cwd: scratch });
  });

  test('loads with require() in a CommonJS project (npm init\'s default), both entries, one module each', async () => {
    const project = join(scratch, 'commonjs');
    mkdirSync(project);
    writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'commonjs', version: '1.0.0', main: 'index.js' }));
    writeFileSync(join(project, 'index.js'), `const { load } = require('primova');
      const threads = require('primova/threads');
      (async () => {
        const primova = await load();
        ${searchSource}
        const again = await require('primova').load();
        console.log(JSON.stringify({ ...result, same: again === primova, threads: (await threads.load()).threaded }));
      })();`);
    const { stdout } = await run('node', ['index.js'], { cwd: project, timeout: 60000 });
    const result = JSON.parse(stdout);
    assert.deepEqual({ ...result, document: undefined }, { threaded: false, same: true, threads: true, document: undefined });
    assert.equal(result.document, search(await loadVariant(variants[0])).document);
  });

  test('lets Node exit after steps on threads', async () => {
    writeFileSync(join(scratch, 'threads.mjs'), `import { load } from 'primova/threads';
      const primova = await load();
      ${searchSource}
      console.log(JSON.stringify(result));`);
    const { stdout } = await run('node', ['threads.mjs'], { cwd: scratch, timeout: 60000 });
    const result = JSON.parse(stdout);
    assert.equal(result.threaded, true);
    assert.equal(result.document, search(await loadVariant(variants[0])).document);
  });
});

// A static server for the scratch folder. Under /isolated/ the pages are
// cross-origin isolated, as threads need.
function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.cjs': 'text/javascript',
    '.wasm': 'application/wasm', '.json': 'application/json' };
  const server = createServer((request, response) => {
    const isolated = request.url.startsWith('/isolated/');
    const path = normalize(decodeURIComponent(request.url.replace(/^\/isolated\//, '/').split('?')[0]));
    const file = join(folder, path);
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' };
    if (isolated) Object.assign(headers, {
      'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
    });
    response.writeHead(200, headers).end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function page(name, script) {
  writeFileSync(join(scratch, `${name}.html`), `<!doctype html><meta charset="utf-8"><title>${name}</title>
    <script type="module">
    try {
      ${script}
    } catch (error) {
      window.result = { error: String(error) };
    }
    </script>`);
}

describe('in chromium', { skip: !existsSync(chromium) && `no ${chromium}` }, () => {
  let server, browser, expected;
  before(async () => {
    const { chromium: driver } = await import('playwright-core');
    expected = search(await loadVariant(variants[0])).document;
    // Relative, so that an isolated page's scripts and workers come with its headers.
    const entry = (name) => `./node_modules/primova/${name}`;
    page('single', `const { load } = await import('${entry('index.mjs')}'); const primova = await load();
      ${searchSource} window.result = result;`);
    page('threads', `const { load } = await import('${entry('threads.mjs')}'); const primova = await load();
      ${searchSource} window.result = result;`);
    // As a page runs it: the steps in a module worker, which posts the result.
    writeFileSync(join(scratch, 'worker.mjs'), `import { load } from '${entry('threads.mjs')}';
      try {
        const primova = await load();
        ${searchSource} postMessage(result);
      } catch (error) {
        postMessage({ error: String(error) });
      }`);
    page('worker', `const worker = new Worker('./worker.mjs', { type: 'module' });
      worker.onmessage = (event) => { window.result = event.data; };`);
    // Each entry bundled by esbuild as web/README says: the files its glue
    // loads by URL copied beside the bundle.
    const esbuild = await import('esbuild');
    for (const [name, entry, files] of [
      ['app', 'primova', ['primova.wasm']],
      ['app-threads', 'primova/threads', ['primova-threads.wasm', 'primova-threads.worker.js', 'primova-threads.mjs']],
    ]) {
      writeFileSync(join(scratch, `${name}.mjs`), `import { load } from '${entry}';
        const primova = await load();
        ${searchSource} window.result = result;`);
      mkdirSync(join(scratch, name));
      await esbuild.build({ entryPoints: [join(scratch, `${name}.mjs`)], bundle: true, format: 'esm',
        platform: 'browser', outfile: join(scratch, name, `${name}.js`), absWorkingDir: scratch, logLevel: 'error' });
      for (const file of files) copyFileSync(join(scratch, 'node_modules/primova', file), join(scratch, name, file));
      page(name, `await import('./${name}/${name}.js');`);
    }
    // And by Vite, with the one setting web/README gives: the threaded glue's
    // worker is an ES module.
    const vite = await import('vite');
    for (const [name, entry] of [['vite-single', 'primova'], ['vite-threads', 'primova/threads']]) {
      const folder = join(scratch, name);
      mkdirSync(folder);
      writeFileSync(join(folder, 'index.html'),
        '<!doctype html><meta charset="utf-8"><title>vite</title><script type="module" src="./main.js"></script>');
      writeFileSync(join(folder, 'main.js'), `import { load } from '${entry}';
        try {
          const primova = await load();
          ${searchSource} window.result = result;
        } catch (error) {
          window.result = { error: String(error) };
        }`);
      await vite.build({ root: folder, base: './', configFile: false, logLevel: 'error', worker: { format: 'es' },
        build: { outDir: 'dist', target: 'es2022' } });
    }
    server = await serve(scratch);
    browser = await driver.launch({ executablePath: chromium, args: ['--no-sandbox'] });
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });

  const open = async (path) => {
    const tab = await browser.newPage();
    try {
      await tab.goto(`http://127.0.0.1:${server.address().port}${path}`);
      await tab.waitForFunction(() => window.result, null, { timeout: 60000 });
      return await tab.evaluate(() => window.result);
    } finally {
      await tab.close();
    }
  };

  for (const [name, path, threaded] of [
    ['the browser entry, unbundled', '/single.html', false],
    ['the threaded entry in a cross-origin isolated page', '/isolated/threads.html', true],
    ['the threaded entry in a worker of an isolated page', '/isolated/worker.html', true],
    ['the browser entry bundled by esbuild', '/app.html', false],
    ['the threaded entry bundled by esbuild', '/isolated/app-threads.html', true],
    ['the browser entry bundled by Vite', '/vite-single/dist/index.html', false],
    ['the threaded entry bundled by Vite', '/isolated/vite-threads/dist/index.html', true],
  ]) {
    test(`${name} gives Node's document`, async () => {
      const result = await open(path);
      assert.equal(result.error, undefined);
      assert.equal(result.threaded, threaded);
      assert.equal(result.document, expected);
    });
  }

  test('the threaded entry says what it needs in a page that is not isolated', async () => {
    const result = await open('/threads.html');
    assert.match(result.error, /needs a cross-origin isolated page/);
  });
});
