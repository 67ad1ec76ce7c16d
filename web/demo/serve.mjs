#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// serve.mjs - a small static server for the page on this machine, with the
// headers that make it cross-origin isolated (so it may use threads).
//
//   node web/demo/serve.mjs [--port 8080] [--host 127.0.0.1] [--package DIR] [--no-isolation]
//
// Serves this folder at / and the built package's files (DIR, by default
// build/web-package, laid out by scripts/build-web.sh) at /primova/. --no-isolation leaves the isolation headers
// out, as a plain static host would: the page then uses its single-threaded
// build. Port 0 takes a free port; the first line printed is the address.

import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.map': 'application/json',
};

// COOP and COEP isolate the page; CORP lets every file of it load under COEP.
const isolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

export function parseArguments(argv) {
  const settings = { port: 8080, host: '127.0.0.1', packageDir: resolve(here, '../../build/web-package'), isolated: true };
  for (let i = 0; i < argv.length; i += 1) {
    const name = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${name} needs a value`);
      return argv[++i];
    };
    if (name === '--port') settings.port = Number(value());
    else if (name === '--host') settings.host = value();
    else if (name === '--package') settings.packageDir = resolve(value());
    else if (name === '--no-isolation') settings.isolated = false;
    else if (name === '--help' || name === '-h') settings.help = true;
    else throw new Error(`unknown argument ${name}`);
  }
  if (!Number.isInteger(settings.port) || settings.port < 0 || settings.port > 65535) {
    throw new Error('--port takes 0 to 65535');
  }
  return settings;
}

// The file for a request path, or null for one outside the served folders.
function fileFor(pathname, settings) {
  let path;
  try {
    path = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  let root = here;
  if (path === '/primova' || path.startsWith('/primova/')) {
    root = settings.packageDir;
    path = path.slice('/primova'.length);
  }
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root.endsWith(sep) ? root : root + sep)) return null;
  return file;
}

async function respond(request, response, settings) {
  const headers = { 'Cache-Control': 'no-cache', ...(settings.isolated ? isolation : {}) };
  const send = (status, text) => {
    response.writeHead(status, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
    response.end(text);
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return send(405, 'only GET and HEAD\n');
  const { pathname } = new URL(request.url, 'http://localhost');
  let file = fileFor(pathname, settings);
  if (!file) return send(404, 'not found\n');
  let info = await stat(file).catch(() => null);
  if (info && info.isDirectory()) {
    file = join(file, 'index.html');
    info = await stat(file).catch(() => null);
  }
  if (!info || !info.isFile()) return send(404, 'not found\n');
  response.writeHead(200, {
    ...headers,
    'Content-Type': types[extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': info.size,
  });
  if (request.method === 'HEAD') return response.end();
  createReadStream(file).on('error', () => response.destroy()).pipe(response);
}

export function serve(settings) {
  const server = createServer((request, response) => {
    respond(request, response, settings).catch(() => {
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(settings.port, settings.host, () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  let settings;
  try {
    settings = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(2);
  }
  if (settings.help) {
    console.log('usage: node serve.mjs [--port N] [--host ADDRESS] [--package DIR] [--no-isolation]');
    process.exit(0);
  }
  const server = await serve(settings).catch((error) => {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(1);
  });
  const { port } = server.address();
  const shown = settings.host.includes(':') ? `[${settings.host}]` : settings.host;
  console.log(`http://${shown}:${port}/`);
  console.log(settings.isolated ? 'cross-origin isolated: the page uses threads'
    : 'not isolated: the page uses its single-threaded build');
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  });
}
