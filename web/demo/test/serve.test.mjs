// SPDX-License-Identifier: MIT
// serve.test.mjs - the page's local server: the isolation headers on every
// file (or none with --no-isolation), the types browsers insist on, and
// nothing served from outside its two folders.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArguments } from '../serve.mjs';
import { startServer } from './browser.mjs';

let packageDir;
const servers = {};

before(async () => {
  packageDir = await mkdtemp(join(tmpdir(), 'primova-serve-'));
  await writeFile(join(packageDir, 'primova.wasm'), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]));
  servers.isolated = await startServer({ isolated: true, packageDir });
  servers.plain = await startServer({ isolated: false, packageDir });
});

after(async () => {
  await Promise.all(Object.values(servers).map((server) => server.close()));
  await rm(packageDir, { recursive: true, force: true });
});

// The raw path is sent as written, so ../ reaches the server unresolved.
function get(server, path) {
  const { hostname, port } = new URL(server.url);
  return new Promise((done, fail) => {
    request({ hostname, port, path, method: 'GET' }, (response) => {
      response.resume();
      response.on('end', () => done(response));
    }).on('error', fail).end();
  });
}

test('every file carries the isolation headers, and none without isolation', async () => {
  for (const path of ['/', '/main.js', '/primova/primova.wasm']) {
    const isolated = await get(servers.isolated, path);
    assert.equal(isolated.statusCode, 200, path);
    assert.equal(isolated.headers['cross-origin-opener-policy'], 'same-origin', path);
    assert.equal(isolated.headers['cross-origin-embedder-policy'], 'require-corp', path);
    assert.equal(isolated.headers['cross-origin-resource-policy'], 'same-origin', path);
    const plain = await get(servers.plain, path);
    assert.equal(plain.statusCode, 200, path);
    assert.equal(plain.headers['cross-origin-embedder-policy'], undefined, path);
  }
});

test('files get the types that browsers require of scripts and WebAssembly', async () => {
  const cases = [
    ['/', 'text/html; charset=utf-8'],
    ['/worker.js', 'text/javascript; charset=utf-8'],
    ['/serve.mjs', 'text/javascript; charset=utf-8'],
    ['/style.css', 'text/css; charset=utf-8'],
    ['/primova/primova.wasm', 'application/wasm'],
  ];
  for (const [path, type] of cases) assert.equal((await get(servers.isolated, path)).headers['content-type'], type, path);
});

test('paths outside the page and the package are not found', async () => {
  // Dot segments, plain or encoded, and encoded slashes that would climb out
  // once decoded; a request's own dot segments are resolved first.
  const cases = ['/../README.md', '/%2e%2e/%2e%2e/README.md', '/primova/../../README.md',
    '/primova/%2e%2e%2f%2e%2e%2fREADME.md', '/..%2f..%2f..%2fREADME.md', '/nothing.js', '/%zz'];
  for (const path of cases) assert.equal((await get(servers.isolated, path)).statusCode, 404, path);
  assert.equal((await get(servers.isolated, '/primova/%2e%2e/index.html')).statusCode, 200, 'the page\'s own index');
});

test('arguments: defaults, values and refusals', () => {
  const defaults = parseArguments([]);
  assert.equal(defaults.port, 8080);
  assert.equal(defaults.host, '127.0.0.1');
  assert.equal(defaults.isolated, true);
  const given = parseArguments(['--port', '0', '--host', '::1', '--no-isolation', '--package', '/tmp']);
  assert.deepEqual([given.port, given.host, given.isolated, given.packageDir], [0, '::1', false, '/tmp']);
  for (const argv of [['--port', '70000'], ['--port'], ['--frobnicate']]) assert.throws(() => parseArguments(argv), argv.join(' '));
});
