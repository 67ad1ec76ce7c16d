// SPDX-License-Identifier: MIT
// main.js - the page's main thread: takes the photo and the options, shows
// what the worker reports and hands out the downloads. All decoding and
// searching happens in worker.js, so nothing here takes long.

import { readOptions, applyQuery } from './options.js';

const $ = (id) => document.getElementById(id);
const form = $('options');
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });

// What the page knows of the current run; `window.primovaPage` lets a test
// driver read it without parsing the text on screen.
const page = {
  engine: null,      // { threaded, maxThreads }
  photo: null,       // the File or Blob being approximated
  state: 'idle',     // idle, loading, running, paused, done, error
  run: 0,            // increases with every start, so late reports of an old run are dropped
  count: 0,
  score: NaN,
  elapsed: 0,
  droppedAt: 0,      // performance.now() when the photo was given
  firstShapeMs: NaN, // from then to the first shape on the canvas
  timings: null,     // the worker's decoding and resizing times, in ms
  sizes: '',         // the photo's size and the working size, in words
  error: '',
};
window.primovaPage = page;

applyQuery(form, location.search);
const shapesCanvas = $('shapes').transferControlToOffscreen();
const targetCanvas = $('target').transferControlToOffscreen();
worker.postMessage({ type: 'init', shapesCanvas, targetCanvas }, [shapesCanvas, targetCanvas]);

worker.onmessage = ({ data }) => {
  const handler = handlers[data.type];
  if (handler && (data.run === undefined || data.run === page.run)) handler(data);
};
worker.onerror = (event) => fail(event.message || 'the worker stopped');

const handlers = {
  engine(data) {
    page.engine = data;
    $('mode').textContent = data.threaded
      ? `Threaded: this page is cross-origin isolated, so each step's searches run on up to ${data.maxThreads} threads.`
      : 'Single-threaded: this page is not cross-origin isolated (it needs the COOP and COEP headers), ' +
        'so the searches run one after another. The shapes are the same.';
    $('threads-option').hidden = !data.threaded;
    const threads = form.elements.threads;
    threads.max = String(data.maxThreads);
    // A thread per search: more than that, or than cores, made steps slower.
    if (!new URLSearchParams(location.search).has('threads'))
      threads.value = String(Math.max(1, Math.min(data.maxThreads, Number(form.elements.workers.value) || 1)));
    if (page.photo) start(page.photo);
  },
  photo(data) {
    page.timings = { decodeMs: data.decodeMs, workingMs: data.workingMs };
    page.sizes = `${data.width} × ${data.height} photo, searched at ${data.workWidth} × ${data.workHeight}.`;
  },
  progress(data) {
    page.count = data.count;
    page.score = data.score;
    page.elapsed = data.elapsed;
    if (Number.isNaN(page.firstShapeMs) && data.count > 0) {
      page.firstShapeMs = performance.now() - page.droppedAt;
    }
    showStats();
  },
  state(data) {
    setState(data.state);
  },
  file(data) {
    save(data.blob, data.name);
  },
  error(data) {
    fail(data.message);
    if (!page.engine) $('mode').textContent = 'The engine did not load.';
  },
};

function showStats() {
  $('count').textContent = String(page.count);
  $('score').textContent = Number.isFinite(page.score) ? page.score.toFixed(5) : '–';
  $('rate').textContent = page.elapsed > 0 ? (page.count / page.elapsed).toFixed(1) : '–';
  $('elapsed').textContent = page.elapsed > 0 ? `${page.elapsed.toFixed(2)} s` : '–';
}

function setState(state) {
  page.state = state;
  const busy = state === 'loading';
  const ready = ['running', 'paused', 'done'].includes(state);
  $('restart').disabled = !page.photo || busy || !page.engine;
  $('pause').disabled = !ready || state === 'done' && !moreWanted();
  $('pause').textContent = state === 'running' ? 'Pause' : 'Resume';
  for (const id of ['get-svg', 'get-json', 'get-png']) $(id).disabled = !ready;
  const said = {
    running: () => 'Running…',
    paused: () => `Paused at ${page.count} shapes.`,
    done: () => `Done: ${page.count} shapes` + (Number.isNaN(page.firstShapeMs) ? '.'
      : `, the first ${(page.firstShapeMs / 1000).toFixed(2)} s after the photo was given.`),
  }[state];
  if (said) $('status').textContent = `${said()} ${page.sizes}`;
}

function moreWanted() {
  return Number(form.elements.shapes.value) > page.count;
}

function fail(message) {
  page.error = message;
  setState('error');
  $('status').textContent = `Error: ${message}`;
}

// A new photo, or the same one again with the options of the form.
function start(photo) {
  const options = readOptions(form);
  if (!options) return;
  page.photo = photo;
  page.run += 1;
  page.count = 0;
  page.score = NaN;
  page.elapsed = 0;
  page.firstShapeMs = NaN;
  page.error = '';
  page.sizes = '';
  showStats();
  setState('loading');
  $('status').textContent = 'Reading the photo…';
  if (page.engine) worker.postMessage({ type: 'start', run: page.run, photo, options });
}

function takePhoto(file) {
  if (!file) return;
  page.droppedAt = performance.now();
  $('photo-name').textContent = file.name || '';
  start(file);
}

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

function baseName() {
  const name = page.photo && page.photo.name ? page.photo.name : 'photo';
  return name.replace(/\.[^.]*$/, '') || 'photo';
}

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  takePhoto(event.dataTransfer.files[0]);
});
// A photo dropped beside the zone would otherwise replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
$('file').addEventListener('change', (event) => takePhoto(event.target.files[0]));

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (page.photo) {
    page.droppedAt = performance.now();
    start(page.photo);
  }
});
$('pause').addEventListener('click', () => {
  if (page.state === 'running') {
    worker.postMessage({ type: 'pause', run: page.run });
  } else {
    const options = readOptions(form);
    if (options) worker.postMessage({ type: 'resume', run: page.run, shapes: options.shapes });
  }
});
form.elements.shapes.addEventListener('input', () => setState(page.state));

for (const [id, format] of [['get-svg', 'svg'], ['get-json', 'json'], ['get-png', 'png']]) {
  $(id).addEventListener('click', () => {
    worker.postMessage({ type: 'export', run: page.run, format, name: `${baseName()}.${format}` });
  });
}
