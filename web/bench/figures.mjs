// SPDX-License-Identifier: MIT
// figures.mjs - the figures web/README quotes, measured on this machine
// (scripts/bench-web.sh runs it once the package and the tool are built):
// the .wasm sizes; web/README's step loop against bare step() calls; the
// threaded module on one thread against the single-threaded one, in Node
// and in chromium; the threads a step takes by default against fixed
// counts; and the README's search and a longer one against the native
// tool, as whole processes and the search alone. Every timing is
// the median of interleaved rounds, and each ratio the median of its
// rounds' ratios.
//
//   node web/bench/figures.mjs [ROUNDS]
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';

import { cli, decodePng, packageDir, photo, root } from '../test/helpers.mjs';

const rounds = Number(process.argv[2] ?? 7);
const run = promisify(execFile);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value, digits = 2) => value.toFixed(digits);

// Runs each named function once a round, their order turning round by
// round; returns each one's seconds per round. Between two runs the event
// loop turns, so that the threaded module's workers come back (a worker
// whose thread ended is free again only then).
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
async function interleaved(functions) {
  const names = Object.keys(functions);
  const seconds = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = 0; round < rounds; ++round) {
    for (let i = 0; i < names.length; ++i) {
      const name = names[(round + i) % names.length];
      const start = performance.now();
      await functions[name]();
      seconds[name].push((performance.now() - start) / 1000);
      await settle();
    }
  }
  return seconds;
}
const ratios = (seconds, a, b) => seconds[a].map((value, i) => value / seconds[b][i]);
const ratio = (seconds, a, b) => median(ratios(seconds, a, b));
// The median ratio and the spread of the rounds' ratios.
const spread = (seconds, a, b) => {
  const all = ratios(seconds, a, b);
  return `${fixed(median(all))} (${fixed(Math.min(...all))} to ${fixed(Math.max(...all))})`;
};

// The pages' test picture, a working picture of it, and a fresh runner.
const chelsea = decodePng(photo('chelsea.png'));
function runnerOn(primova, side) {
  const working = primova.workingPicture(chelsea.pixels, chelsea.width, chelsea.height, { size: side });
  return new primova.Runner(working.pixels, working.width, working.height, { seed: 1 });
}

function sizes() {
  console.log('| file | bytes | gzipped |\n|---|---:|---:|');
  for (const [file, what] of [['primova.wasm', 'single-threaded'], ['primova-threads.wasm', 'threaded']]) {
    const bytes = readFileSync(join(packageDir, file));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    console.log(`| \`${file}\` (${what}) | ${bytes.length} | ${gzipped} |`);
  }
}

// web/README's loop (a shape count read every step) and the same loop
// reading results.length, against as many bare step() calls.
function stepLoops(primova) {
  const steps = 1000;
  const options = { kinds: 'triangle', workers: 4, candidates: 10, mutations: 10, threads: 1 };
  const loop = (read) => () => {
    const runner = runnerOn(primova, 128);
    for (let refused = 0, i = 0; read(runner) < 1e9 && refused < steps && i < steps; ++i)
      refused = runner.step(options) ? 0 : refused + 1;
    runner.delete();
  };
  return interleaved({
    bare: () => {
      const runner = runnerOn(primova, 128);
      for (let i = 0; i < steps; ++i) runner.step(options);
      runner.delete();
    },
    shapeCount: loop((runner) => runner.shapeCount),
    results: loop((runner) => runner.results.length),
  });
}

// The same steps on the two modules, one thread each.
const sameSteps = (steps, side, options) => (primova) => {
  const runner = runnerOn(primova, side);
  for (let i = 0; i < steps; ++i) runner.step(options);
  runner.delete();
};
const oneThread = sameSteps(300, 256, { kinds: 'all', workers: 1, threads: 1 });

async function inNode() {
  const single = await (await import(join(packageDir, 'node.mjs'))).load();
  const threaded = await (await import(join(packageDir, 'threads-node.mjs'))).load();

  // A 12-megapixel photo to its working picture: the first call (the
  // module's code not yet optimised by V8) and the median of the next.
  const photo12 = new Uint8Array(4000 * 3000 * 4);
  for (let i = 0; i < photo12.length; ++i) photo12[i] = (i & 3) === 3 ? 255 : (i * 37) & 255;
  const resize = () => single.workingPicture(photo12, 4000, 3000);
  const first = await interleaved({ resize });
  console.log(`A 4000 x 3000 photo to its working picture: ${fixed(first.resize[0])} s the first time, ` +
    `then ${fixed(median(first.resize.slice(1)))} s`);

  const loops = await stepLoops(single);
  console.log(`\nWeb/README's step loop, 1000 steps (single-threaded module, Node ${process.version}):`);
  console.log(`- bare step() calls: ${fixed(median(loops.bare))} s`);
  console.log(`- reading shapeCount every step: ${fixed(median(loops.shapeCount))} s, ` +
    `${fixed(ratio(loops, 'shapeCount', 'bare'))}x the bare calls`);
  console.log(`- reading results.length every step: ${fixed(median(loops.results))} s, ` +
    `${fixed(ratio(loops, 'results', 'bare'))}x`);

  const pair = await interleaved({ single: () => oneThread(single), threaded: () => oneThread(threaded) });
  console.log('\nOne thread, 300 steps of every kind at 256 pixels, one worker (Node):');
  console.log(`- single-threaded module ${fixed(median(pair.single))} s, threaded ${fixed(median(pair.threaded))} s: ` +
    `${spread(pair, 'threaded', 'single')}x`);

  const cores = cpus().length;
  const counts = [...new Set([1, 2, 4, 8, Math.min(cores, 16)])].filter((n) => n <= Math.min(cores, 16));
  const fourWorkers = (threads) => () => sameSteps(200, 256, { kinds: 'all', workers: 4, threads })(threaded);
  const byThreads = await interleaved(Object.fromEntries([
    ['default', fourWorkers(undefined)], ...counts.map((n) => [String(n), fourWorkers(n)])]));
  console.log(`\nThreaded module, 200 steps of every kind at 256 pixels with 4 workers (Node, ${cores} cores):`);
  console.log(Object.entries(byThreads).map(([name, s]) =>
    `- threads ${name === 'default' ? 'left out' : name}: ${fixed(median(s))} s`).join('\n'));
  console.log(`(load average now ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]})`);
}

// The same pair in chromium, in one cross-origin isolated page.
async function inChromium() {
  const chromium = process.env.PRIMOVA_CHROMIUM || '/usr/bin/chromium';
  const driver = join(root, 'web/test/node_modules/playwright-core/index.mjs');
  if (!existsSync(chromium) || !existsSync(driver)) {
    console.log('\n(chromium not measured: it needs Debian\'s chromium and web/test\'s npm packages)');
    return;
  }
  const picture = { width: chelsea.width, height: chelsea.height, pixels: Array.from(chelsea.pixels) };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(request.url.split('?')[0]));
    const file = join(packageDir, path);
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Content-Type': { '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm' }[extname(file)]
        ?? 'text/html',
    };
    if (path === '/') return response.writeHead(200, headers).end('<!doctype html><title>bench</title>');
    if (!file.startsWith(packageDir) || !existsSync(file)) return response.writeHead(404).end();
    response.writeHead(200, headers).end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { chromium: launcher } = await import(driver);
  const browser = await launcher.launch({ executablePath: chromium, args: ['--no-sandbox'] });
  try {
    const tab = await browser.newPage();
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    const seconds = await tab.evaluate(async ({ picture, rounds, source }) => {
      const single = await (await import('/index.mjs')).load();
      const threaded = await (await import('/threads.mjs')).load();
      const chelsea = { ...picture, pixels: Uint8Array.from(picture.pixels) };
      const oneThread = new Function('chelsea', `${source}; return oneThread;`)(chelsea);
      const result = { single: [], threaded: [] };
      for (let round = 0; round < rounds; ++round) {
        for (const [name, primova] of round % 2 ? [['threaded', threaded], ['single', single]]
          : [['single', single], ['threaded', threaded]]) {
          const start = performance.now();
          oneThread(primova);
          result[name].push((performance.now() - start) / 1000);
        }
      }
      return result;
    }, { picture, rounds, source: `${runnerOn.toString()}; const sameSteps = ${sameSteps.toString()};
      const oneThread = sameSteps(300, 256, { kinds: 'all', workers: 1, threads: 1 })` });
    console.log(`\nThe same in chromium ${browser.version()}, one isolated page:`);
    console.log(`- single-threaded module ${fixed(median(seconds.single))} s, threaded ` +
      `${fixed(median(seconds.threaded))} s: ${spread(seconds, 'threaded', 'single')}x`);
  } finally {
    await browser.close();
    server.close();
  }
}

// A search as whole processes, the package in Node (loading, decoding the
// PNG in JavaScript, searching) against the native tool, and the search
// alone as each times it (the package's step loop, the tool's --log).
// search: {file, shapes, kinds, size}; returns each one's seconds.
async function againstTool(search) {
  const folder = mkdtempSync(join(tmpdir(), 'primova-figures-'));
  try {
    const script = join(folder, 'search.mjs');
    writeFileSync(script, `import { load } from ${JSON.stringify(join(packageDir, 'node.mjs'))};
      import { decodePng } from ${JSON.stringify(join(root, 'web/test/helpers.mjs'))};
      const primova = await load();
      const p = decodePng(${JSON.stringify(photo(search.file))});
      const w = primova.workingPicture(p.pixels, p.width, p.height, { size: ${search.size} });
      const runner = new primova.Runner(w.pixels, w.width, w.height);
      const start = performance.now();
      for (let refused = 0; runner.shapeCount < ${search.shapes} && refused < 100; )
        refused = runner.step({ kinds: '${search.kinds}', workers: 1 }) ? 0 : refused + 1;
      console.log((performance.now() - start) / 1000);`);
    const log = join(folder, 'log.jsonl');
    const searches = { node: [], tool: [] };
    const whole = await interleaved({
      node: async () => searches.node.push(Number((await run('node', [script])).stdout)),
      tool: async () => {
        await run(cli, [photo(search.file), '-q', '-n', String(search.shapes), '-k', search.kinds, '--workers', '1',
          '-r', String(search.size), '-j', '1', '-o', join(folder, 'out.json'), '--log', log]);
        searches.tool.push(JSON.parse(readFileSync(log, 'utf8').trim().split('\n').pop()).elapsed);
      },
    });
    return { whole, searches };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function searches() {
  const readme = await againstTool({ file: 'coffee.png', shapes: 150, kinds: 'all', size: 256 });
  console.log('\nThe README\'s search (150 shapes of every kind on coffee.png at 256 pixels, one worker):');
  console.log(`- whole processes: the package in Node ${fixed(median(readme.whole.node))} s, the native tool ` +
    `${fixed(median(readme.whole.tool))} s: ${fixed(ratio(readme.whole, 'node', 'tool'), 1)} times as long`);
  const alone = (result) => `the package ${fixed(median(result.searches.node), 3)} s, the tool ` +
    `${fixed(median(result.searches.tool), 3)} s: ${spread(result.searches, 'tool', 'node')} times the tool's speed`;
  console.log(`- the search alone: ${alone(readme)}`);
  const long = await againstTool({ file: 'chelsea.png', shapes: 1000, kinds: 'rotated_rectangle,rotated_ellipse', size: 512 });
  console.log('\n1000 shapes of the tool\'s default kinds on chelsea.png (451 x 300), one worker, the search alone:');
  console.log(`- ${alone(long)}`);
  console.log(`(load average now ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]})`);
}

console.log(`Medians of ${rounds} interleaved rounds on ${cpus().length} cores ` +
  `(load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}).\n`);
sizes();
await inNode();
await inChromium();
await searches();
