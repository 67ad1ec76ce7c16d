// SPDX-License-Identifier: MIT
// main.js - the page's main thread: takes the photo and the options, shows
// what the worker reports and hands out the downloads. All decoding,
// searching and drawing happens in worker.js, so nothing here takes long.

import { applyQuery, fillSwatches, readOptions, showSwatches } from './options.js';
import { greyPixels } from './brush.js';
import { Painter } from './painter.js';
import { encodePng } from './png.js';
import { applyPreset, presetOf } from './presets.js';
import { splitShare } from './split.js';

const $ = (id) => document.getElementById(id);
const form = $('options');
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });

// What the page knows of the current run; `window.primovaPage` lets a test
// driver read it without parsing the text on screen.
const page = {
  engine: null,      // { threaded, maxThreads }
  photo: null,       // the File or Blob being approximated
  mask: null,        // the File of the mask of weights chosen or painted, if any
  maskPainted: false,
  maskGreys: null,   // the last run's mask, {width, height, greys}, to paint on
  state: 'idle',     // idle, loading, running, paused, done, replaying, error
  run: 0,            // increases with every start, so late reports of an old run are dropped
  count: 0,
  limit: 0,          // the shapes asked for
  score: NaN,
  elapsed: 0,
  droppedAt: 0,      // performance.now() when the photo was given
  firstShapeMs: NaN, // from then to the first shape on the canvas
  timings: null,     // the worker's decoding and resizing times, in ms
  work: null,        // the working picture's {width, height}
  sizes: '',         // the photo's size and the working size, in words
  error: '',
};
window.primovaPage = page;

applyQuery(form, location.search);
showSwatches(form);
// A number of the photo's colours typed in takes them.
form.elements.paletteSize.addEventListener('input', () => {
  form.querySelector('input[name=palette][value=photo]').checked = true;
});
const split = $('split');
const canvas = $('shapes').transferControlToOffscreen();
worker.postMessage({ type: 'init', canvas, split: Number(split.value) / 1000 }, [canvas]);

worker.onmessage = ({ data }) => {
  const handler = handlers[data.type];
  if (handler && (data.run === undefined || data.run === page.run)) handler(data);
};
worker.onerror = (event) => fail(event.message || 'the worker stopped');

// The thread count a run takes unless the address names one.
// A thread per search: more than that, or than cores, made steps slower.
function defaultThreads(engine) {
  return Math.max(1, Math.min(engine.maxThreads, Number(form.elements.workers.value) || 1));
}

const handlers = {
  engine(data) {
    page.engine = data;
    $('mode').textContent = data.threaded
      ? `Threaded: this page is cross-origin isolated, so each step's searches run on up to ${data.maxThreads} threads.`
      : 'Single-threaded: this page is not cross-origin isolated (it needs the COOP and COEP headers), ' +
        'so the searches run one after another. The shapes are the same.';
    $('threads-option').hidden = !data.threaded;
    // The package's default scale, unless the address gave one.
    if (form.elements.weightsScale.value === '') form.elements.weightsScale.value = String(data.weightsScale);
    const threads = form.elements.threads;
    threads.max = String(data.maxThreads);
    if (!new URLSearchParams(location.search).has('threads')) threads.value = String(defaultThreads(data));
    if (page.photo) start(page.photo);
    else setState(page.state);
  },
  photo(data) {
    page.timings = { decodeMs: data.decodeMs, workingMs: data.workingMs };
    page.work = { width: data.workWidth, height: data.workHeight };
    page.sizes = `${data.width} × ${data.height} photo, searched at ${data.workWidth} × ${data.workHeight}.`;
    for (const id of ['split', 'tag-before', 'tag-after']) $(id).hidden = false;
    $('drop').hidden = true;
    sendSplit();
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
  palette(data) {
    const own = form.querySelector('input[name=palette][value=photo]').checked;
    const hex = (colour) => `#${colour.map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;
    if (own && data.colours) fillSwatches($('photo-swatches'), data.colours.map(hex));
  },
  mask(data) {
    const preview = $('mask-preview');
    preview.width = data.width;
    preview.height = data.height;
    preview.getContext('2d').putImageData(new ImageData(data.pixels, data.width, data.height), 0, 0);
    preview.hidden = false;
    page.maskGreys = { width: data.width, height: data.height, greys: data.greys };
  },
  file(data) {
    save(data.blob, data.name);
    if (page.state !== 'error') setState(page.state);
  },
  error(data) {
    fail(data.message);
    if (!page.engine) $('mode').textContent = 'The engine did not load.';
  },
};

function showStats() {
  const count = $('count');
  count.textContent = String(page.count);
  // As wide as the total from the start, so the " / " never moves.
  count.style.minWidth = `${String(page.limit).length}ch`;
  $('total').textContent = String(page.limit);
  const bar = $('bar');
  bar.max = Math.max(1, page.limit);
  bar.value = Math.min(page.count, page.limit);
  $('score').textContent = Number.isFinite(page.score) ? page.score.toFixed(5) : '–';
  $('rate').textContent = page.elapsed > 0 ? (page.count / page.elapsed).toFixed(1) : '–';
  $('elapsed').textContent = page.elapsed > 0 ? `${page.elapsed.toFixed(2)} s` : '–';
}

// Every control follows the state: nothing offers what it cannot do now.
function setState(state) {
  page.state = state;
  const hasRun = ['running', 'paused', 'done', 'replaying'].includes(state);
  $('restart').disabled = !page.photo || state === 'loading' || !page.engine;
  const pause = $('pause');
  pause.textContent = { paused: 'Resume', done: 'Continue' }[state] || 'Pause';
  pause.disabled = !['running', 'paused', 'done'].includes(state) || (state === 'done' && !moreWanted());
  $('replay').disabled = !['paused', 'done'].includes(state) || page.count === 0;
  for (const id of ['get-svg', 'get-json', 'get-png', 'get-gif', 'get-webp', 'get-uri']) $(id).disabled = !hasRun;
  $('paint').disabled = !page.work || state === 'loading';
  const said = {
    idle: () => (page.engine ? 'No photo yet.' : 'Loading the engine…'),
    loading: () => 'Reading the photo…',
    running: () => `Running… ${page.sizes}`,
    paused: () => `Paused at ${page.count} shapes. ${page.sizes}`,
    replaying: () => 'Replaying the build-up…',
    done: () => `Done: ${page.count} shapes` + (Number.isNaN(page.firstShapeMs) ? '.'
      : `, the first after ${(page.firstShapeMs / 1000).toFixed(2)} s.`) + ` ${page.sizes}`,
  }[state];
  if (said) $('status').textContent = said();
}

function moreWanted() {
  return Number(form.elements.shapes.value) > page.count;
}

function fail(message) {
  page.error = message;
  setState('error');
  $('status').textContent = `Error: ${message}`;
}

// The form's options, unfolding the options first when one is wrong, so
// that the browser can point at it.
function formOptions() {
  const settings = $('settings');
  if (!form.checkValidity() || !form.querySelector('input[name=kind]:checked')) settings.open = true;
  return readOptions(form);
}

// A new photo, or the same one again with the options of the form.
function start(photo) {
  // Started again while painting: with the painting.
  if (painter.painting) {
    finishPainting().then(() => start(photo));
    return;
  }
  const options = formOptions();
  if (!options) {
    // Kept when nothing else runs, so Start again takes it once the options are right.
    if (['idle', 'error'].includes(page.state)) {
      page.photo = photo;
      setState(page.state);
    }
    return;
  }
  page.photo = photo;
  options.mask = options.mask ? page.mask : null;
  if (!options.mask) $('mask-preview').hidden = true;
  page.run += 1;
  page.count = 0;
  page.limit = options.shapes;
  page.score = NaN;
  page.elapsed = 0;
  page.firstShapeMs = NaN;
  page.error = '';
  page.sizes = '';
  $('photo-swatches').replaceChildren();
  showStats();
  setState('loading');
  if (page.engine) worker.postMessage({ type: 'start', run: page.run, photo, options });
}

function takePhoto(file) {
  if (!file) return;
  // A mask painted on one photo is no mask for another.
  if (painter.painting) stopPainting();
  if (page.maskPainted) setMask(null, { restart: false });
  page.work = null;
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

// The downloads are named after the photo, so they never take its own
// name: chelsea.png gives chelsea-shapes.png.
function fileName(suffix) {
  return `${photoBase()}-shapes${suffix}`;
}

function photoBase() {
  const name = page.photo && page.photo.name ? page.photo.name : 'photo';
  return name.replace(/\.[^.]*$/, '') || 'photo';
}

// A photo may be dropped anywhere on the page; a veil says it will be taken.
let dragDepth = 0;
const carriesFiles = (event) => [...(event.dataTransfer?.types || [])].includes('Files');
document.addEventListener('dragenter', (event) => {
  if (!carriesFiles(event)) return;
  dragDepth += 1;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) document.body.classList.remove('dragging');
});
// Without these a dropped photo would replace the page.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  takePhoto(event.dataTransfer.files[0]);
});
// The field is cleared after each pick, so the same photo picked again starts again.
$('file').addEventListener('change', (event) => {
  takePhoto(event.target.files[0]);
  event.target.value = '';
});

// A mask chosen is taken at once, in place of the focus; removed, the
// picture matters everywhere alike again. Either starts a shown photo again.
const maskChoice = form.querySelector('input[name=weights][value=mask]');
function setMask(file, { painted = false, restart = true } = {}) {
  const wasTaken = maskChoice.checked;
  page.mask = file;
  page.maskPainted = painted;
  $('mask-name').textContent = file ? `${file.name || 'mask'}${painted ? ' (painted)' : ''}` : '(none chosen)';
  maskChoice.disabled = !file;
  $('mask-remove').disabled = !file;
  $('mask-save').disabled = !file;
  if (file) maskChoice.checked = true;
  else if (wasTaken) form.querySelector('input[name=weights][value=""]').checked = true;
  if (!file) {
    $('mask-preview').hidden = true;
    page.maskGreys = null;
  }
  if (restart && page.photo && page.engine && (file || wasTaken)) form.requestSubmit();
}
$('mask-file').addEventListener('change', (event) => {
  if (event.target.files[0]) setMask(event.target.files[0]);
  event.target.value = '';
});
$('mask-remove').addEventListener('click', () => {
  setMask(null);
  $('mask-file').focus();
});
// Saved, a mask gives the tool the same run: primova photo.png --weights photo-mask.png.
$('mask-save').addEventListener('click', () => save(page.mask, page.mask.name || 'mask.png'));

// The brush paints over the photo, shown whole meanwhile, starting from the
// mask taken now; done, the painting is a mask file of the working size,
// taken as a chosen one is (nothing painted: no mask).
const painter = new Painter($('brush'), () => ({
  radius: Number(form.elements.brushSize.value),
  value: form.querySelector('input[name=brushMode]:checked').value === 'erase' ? 0 : 255,
}));
function showPainting(on) {
  const paint = $('paint');
  paint.textContent = on ? 'Done painting' : 'Paint on the photo';
  paint.setAttribute('aria-pressed', String(on));
  $('paint-tools').hidden = !on;
  for (const id of ['split', 'tag-after']) $(id).hidden = on || !page.work;
  sendSplit();
}
function startPainting() {
  const { width, height } = page.work;
  const taken = page.maskGreys;
  const same = maskChoice.checked && taken && taken.width === width && taken.height === height;
  painter.begin(width, height, same ? taken.greys : null);
  showPainting(true);
  // On a phone the panel is below the picture.
  $('stage').scrollIntoView({ block: 'nearest' });
}
function stopPainting() {
  const mask = painter.end();
  showPainting(false);
  return mask;
}
async function finishPainting() {
  const mask = stopPainting();
  if (!mask.greys.some((grey) => grey !== 0)) {
    setMask(null, { restart: false });
    return;
  }
  const png = await encodePng(greyPixels(mask.greys), mask.width, mask.height);
  setMask(new File([png], `${photoBase()}-mask.png`, { type: 'image/png' }), { painted: true, restart: false });
}
$('paint').addEventListener('click', () => {
  if (!painter.painting) startPainting();
  else finishPainting().then(() => form.requestSubmit());
});
$('paint-clear').addEventListener('click', () => painter.clear());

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
    const options = formOptions();
    if (!options) return;
    page.limit = options.shapes;
    showStats();
    worker.postMessage({ type: 'resume', run: page.run, shapes: options.shapes });
  }
});
$('replay').addEventListener('click', () => worker.postMessage({ type: 'replay', run: page.run }));

// A preset fills the form and, with a photo, starts it again at once.
function markPreset() {
  const current = presetOf(form);
  for (const button of $('presets').querySelectorAll('button')) {
    button.setAttribute('aria-pressed', String(button.dataset.preset === current));
  }
}
$('presets').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-preset]');
  if (!button) return;
  applyPreset(form, button.dataset.preset);
  markPreset();
  showAskedTotal();
  if (page.photo && page.engine) form.requestSubmit();
});
// Before a photo, the total shown is the one the form asks for.
function showAskedTotal() {
  if (page.state !== 'idle') return;
  page.limit = Number(form.elements.shapes.value) || 0;
  showStats();
}
form.addEventListener('input', () => {
  markPreset();
  showAskedTotal();
  setState(page.state);
});
markPreset();
showAskedTotal();

function sendSplit() {
  if (!page.work) return;
  const box = $('stage').getBoundingClientRect();
  // The photo whole while the brush paints on it.
  const share = painter.painting ? 1 : splitShare(Number(split.value) / 1000, box, page.work);
  worker.postMessage({ type: 'split', split: share });
}
split.addEventListener('input', sendSplit);
new ResizeObserver(sendSplit).observe($('stage'));

const downloads = [['get-svg', 'svg', '.svg'], ['get-json', 'json', '.json'], ['get-png', 'png', '.png'],
  ['get-gif', 'gif', '.gif'], ['get-webp', 'webp', '.webp'], ['get-uri', 'uri', '-data-uri.txt']];
for (const [id, format, suffix] of downloads) {
  $(id).addEventListener('click', () => {
    if (format === 'gif') $('status').textContent = 'Making the GIF…';
    if (format === 'webp') $('status').textContent = 'Making the WebP…';
    worker.postMessage({ type: 'export', run: page.run, format, name: fileName(suffix) });
  });
}
