// SPDX-License-Identifier: MIT
// worker.js - the page's Web Worker: decodes the photo, runs the steps and
// draws after each one, replays the build-up and writes the downloads, so
// the page's own thread only shows numbers.

import { loadEngine } from './engine.js';
import { decodePhoto } from './decode.js';
import { Stage, straightened } from './draw.js';
import { buildUp } from './frames.js';
import { GifWriter } from './gif.js';
import { greysOf, maskResize, maskedPhoto } from './mask.js';
import { encodePng } from './png.js';
import { contentIdPrefix, shapesJsonOf, svgDataUri, svgFile } from './svgfile.js';

// As the command-line tool: a run that finds no better shape this many
// steps in a row has stalled and stops.
const maxRefusedInARow = 100;
// A replay shows the build-up's frames over about this long.
const replayMs = 3000;

let engine = null;
let stage = null;
let job = null; // the current run

const ready = loadEngine(self.crossOriginIsolated).then((loaded) => {
  engine = loaded;
  post({ type: 'engine', threaded: engine.threaded, maxThreads: engine.maxThreads, weightsScale: engine.weightsScale });
}, (error) => post({ type: 'error', message: `the engine did not load: ${error.message || error}` }));

function post(message, transfer = []) {
  self.postMessage(message, transfer);
}

// Lets messages (pause, export) in between steps at no cost: a message to
// itself is a task without a timer's clamping.
const channel = new MessageChannel();
let wake = null;
channel.port1.onmessage = () => wake();
function turn() {
  return new Promise((resolve) => {
    wake = resolve;
    channel.port2.postMessage(0);
  });
}

const handlers = {
  init(data) {
    stage = new Stage(data.canvas);
    stage.setSplit(data.split);
  },
  async start(data) {
    await ready;
    stop();
    const mine = { run: data.run, options: data.options, limit: data.options.shapes, paused: false };
    job = mine;
    try {
      await prepare(mine, data.photo);
    } catch (error) {
      if (job === mine) post({ type: 'error', run: mine.run, message: error.message || String(error) });
      return;
    }
    if (job === mine) run(mine);
  },
  pause(data) {
    if (job && job.run === data.run) job.paused = true;
  },
  resume(data) {
    if (!job || job.run !== data.run || job.looping || job.replaying) return;
    job.paused = false;
    job.limit = data.shapes;
    run(job);
  },
  split(data) {
    stage?.setSplit(data.split);
  },
  replay(data) {
    if (!job || job.run !== data.run || job.looping || job.replaying || !job.runner) return;
    replay(job).catch((error) => post({ type: 'error', run: job.run, message: error.message || String(error) }));
  },
  export(data) {
    if (!job || job.run !== data.run || !job.runner) return;
    const mine = job;
    exportFile(mine, data.format).then(
      (blob) => post({ type: 'file', run: mine.run, blob, name: data.name }),
      (error) => post({ type: 'error', run: mine.run, message: error.message || String(error) }));
  },
};

self.onmessage = ({ data }) => handlers[data.type](data);

function stop() {
  if (job) {
    job.paused = true;
    if (job.runner) job.runner.delete();
  }
  job = null;
}

// The photo decoded at its size, its working picture, and the runner on it.
async function prepare(mine, photo) {
  const began = performance.now();
  const decoded = await decodePhoto(photo);
  if (job !== mine) return;
  const decodeMs = performance.now() - began;
  const { seed, size } = mine.options;
  const work = engine.working(decoded.pixels, decoded.width, decoded.height, size);
  const workingMs = performance.now() - began - decodeMs;
  mine.input = { width: decoded.width, height: decoded.height };
  mine.work = work;
  mine.weighting = await weightingOf(mine, mine.input, work);
  if (job !== mine) return;
  mine.runner = engine.runner(work, seed, mine.weighting);
  mine.steps = pick(mine.options, ['kinds', 'alpha', 'candidates', 'mutations', 'workers', 'palette']);
  if (engine.threaded) mine.steps.threads = mine.options.threads;
  stage.resize(work.width, work.height);
  stage.setPhoto(work.transparent ? straightened(work.pixels) : work.pixels);
  stage.draw(mine.runner.current());
  post({
    type: 'photo', run: mine.run, ...mine.input, workWidth: work.width, workHeight: work.height, decodeMs, workingMs,
  });
}

// Where the picture matters: nowhere more, the middle, or the mask's
// greys (shown over the photo), the same greys as the tool's --weights.
async function weightingOf(mine, photo, work) {
  const { focus, mask, weightsScale, size } = mine.options;
  if (focus) return { focus, weightsScale };
  if (!mask) return {};
  const name = mask.name || 'mask';
  let decoded;
  try {
    decoded = await decodePhoto(mask);
  } catch (error) {
    throw new Error(`the mask ${name} is not a picture this browser can read (${error.message || error})`);
  }
  const resize = maskResize(name, decoded, photo, work, size);
  const weights = greysOf(engine.working(decoded.pixels, decoded.width, decoded.height, resize).pixels);
  const photoPixels = work.transparent ? straightened(work.pixels) : work.pixels;
  const preview = maskedPhoto(photoPixels, weights);
  const greys = weights.slice();
  post({ type: 'mask', run: mine.run, width: work.width, height: work.height, pixels: preview, greys },
    [preview.buffer, greys.buffer]);
  return { weights, weightsScale, maskName: name };
}

function pick(object, names) {
  return Object.fromEntries(names.map((name) => [name, object[name]]));
}

// The steps until the run is done or paused; a failing step ends it, said.
function run(mine) {
  loop(mine).catch((error) => {
    mine.looping = false;
    if (job === mine) post({ type: 'error', run: mine.run, message: error.message || String(error) });
  });
}

async function loop(mine) {
  mine.looping = true;
  mine.refused = mine.refused || 0;
  mine.elapsed = mine.elapsed || 0;
  post({ type: 'state', run: mine.run, state: 'running' });
  let since = performance.now();
  let count = mine.count || 0;
  while (job === mine && !mine.paused && count < mine.limit && mine.refused < maxRefusedInARow) {
    const shape = mine.runner.step(mine.steps);
    // The colours the run takes, once it has them (the photo's own, for a number).
    if (!mine.paletteShown) {
      mine.paletteShown = true;
      post({ type: 'palette', run: mine.run, colours: mine.runner.palette() });
    }
    if (shape) {
      mine.refused = 0;
      count += 1;
      mine.count = count;
      stage.draw(mine.runner.current());
    } else {
      mine.refused += 1;
    }
    const now = performance.now();
    mine.elapsed += (now - since) / 1000;
    since = now;
    post({ type: 'progress', run: mine.run, count, score: mine.runner.score(), elapsed: mine.elapsed });
    await turn();
  }
  mine.looping = false;
  if (job !== mine) return;
  post({ type: 'state', run: mine.run, state: finished(mine) ? 'done' : 'paused' });
}

function finished(mine) {
  return (mine.count || 0) >= mine.limit || mine.refused >= maxRefusedInARow;
}

// The run's frames on the canvas, from the start colour to every shape.
async function replay(mine) {
  mine.replaying = true;
  post({ type: 'state', run: mine.run, state: 'replaying' });
  try {
    const frames = buildUp(engine, mine);
    const delay = replayMs / frames.count;
    let due = performance.now();
    for (const pixels of frames) {
      if (job !== mine) return;
      stage.draw(pixels);
      due += delay;
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, due - performance.now())));
    }
  } finally {
    mine.replaying = false;
    if (job === mine) {
      stage.draw(mine.runner.current());
      post({ type: 'state', run: mine.run, state: finished(mine) ? 'done' : 'paused' });
    }
  }
}

// The files are the tool's: the same bytes as `primova -o photo.svg -o
// photo.json`, the pixels of its photo.png, and its .gif's and .webp's
// frames and delays (drawn at the working size).
async function exportFile(mine, format) {
  if (format === 'png') return encodePng(mine.runner.render(mine.input), mine.input.width, mine.input.height);
  if (format === 'gif') return gifOf(mine);
  if (format === 'webp') return webpOf(mine);
  const document = mine.runner.document(mine.input);
  if (format === 'json') return new Blob([document], { type: 'application/json' });
  const svg = svgFile(mine.runner.svg(mine.input, contentIdPrefix(shapesJsonOf(document))));
  if (format === 'svg') return new Blob([svg], { type: 'image/svg+xml' });
  if (format === 'uri') return new Blob([`${svgDataUri(svg)}\n`], { type: 'text/plain' });
  throw new Error(`no ${format} download`);
}

// 100 ms a frame, 2 s on the last, as the tool's defaults; a turn between
// frames lets a pause in.
async function eachFrame(mine, add) {
  const frames = buildUp(engine, mine);
  let index = 0;
  for (const pixels of frames) {
    index += 1;
    add(pixels, index === frames.count ? 2000 : 100);
    await turn();
  }
}

async function gifOf(mine) {
  const gif = new GifWriter(mine.work.width, mine.work.height);
  await eachFrame(mine, (pixels, delay) => gif.addFrame(pixels, delay));
  return gif.finish();
}

// The package's own lossless writer: the tool's frames exactly.
async function webpOf(mine) {
  const webp = engine.animatedWebP(mine.work.width, mine.work.height);
  try {
    await eachFrame(mine, (pixels, delay) => webp.addFrame(pixels, delay));
    return new Blob([webp.finish()], { type: 'image/webp' });
  } finally {
    webp.delete();
  }
}
