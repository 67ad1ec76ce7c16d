// SPDX-License-Identifier: MIT
// engine.js - the one place where the page meets the primova package: picks
// the threaded or the single-threaded build and names its calls as the
// worker uses them.

// The package's browser entries, served beside the page (serve.mjs maps
// the built package there).
const threadedEntry = './primova/threads.mjs';
const plainEntry = './primova/index.mjs';

// The module starts one worker per thread a step may use, up to its limit.
const mostThreads = 16;

export async function loadEngine(isolated) {
  // Threads share memory between workers, which a browser allows only on a
  // cross-origin isolated page; the other build gives the same shapes.
  const threaded = Boolean(isolated) && typeof SharedArrayBuffer === 'function';
  const { load } = await import(threaded ? threadedEntry : plainEntry);
  const maxThreads = threaded ? Math.max(1, Math.min(navigator.hardwareConcurrency || 4, mostThreads)) : 1;
  const primova = await load(threaded ? { threads: maxThreads } : {});
  warmUp(primova, maxThreads);

  return {
    threaded,
    maxThreads,
    // The tool's working picture of the full-size pixels (longer side at
    // most size): {pixels, width, height, transparent}, the tool's bytes,
    // premultiplied when transparent.
    working: (pixels, width, height, size) => primova.workingPicture(pixels, width, height, { size, premultiplied: true }),
    // The picture after the first `count` shapes of a run's document,
    // drawn anew at the working size as the tool draws its frames: straight RGBA.
    // A run weighted by a mask is read back with its greys again.
    pictureAfter(work, document, count, weights) {
      const prefix = { ...document, shapes: document.shapes.slice(0, count) };
      const runner = primova.Runner.fromDocument(prefix, work.pixels, work.width, work.height, weights ? { weights } : {});
      try {
        return runner.render({ width: work.width, height: work.height });
      } finally {
        runner.delete();
      }
    },
    // An animated lossless WebP, frame by frame: addFrame(pixels, delayMs),
    // finish() its bytes, delete().
    animatedWebP: (width, height) => new primova.AnimatedWebP(width, height),
    // The scale of weights a run takes unless the page gives one.
    weightsScale: defaultWeightsScale(primova),
    // weighting: {} or where the picture matters, {focus, weightsScale} or
    // {weights, weightsScale, maskName} (the name the document gives the mask).
    runner(work, seed, weighting) {
      const { maskName, ...weights } = weighting;
      const options = { seed, premultiplied: work.transparent, ...weights };
      return wrapRunner(new primova.Runner(work.pixels, work.width, work.height, options), maskName);
    },
  };
}

// V8 runs WebAssembly first with its baseline compiler and optimises the
// functions that have run a while. A few small calls now, before any photo,
// let the first photo's resizing and steps run optimised code: a
// 12-megapixel photo then shows its first shapes about 150 ms sooner.
function warmUp(primova, threads) {
  const width = 1024;
  const height = 768;
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < pixels.length; i += 1) pixels[i] = (i & 3) === 3 ? 255 : (i * 37) & 255;
  let work = null;
  for (let i = 0; i < 3; i += 1) work = primova.workingPicture(pixels, width, height, { size: 256 });
  const runner = new primova.Runner(work.pixels, work.width, work.height, { seed: 0 });
  for (let i = 0; i < 3; i += 1) runner.step({ workers: 2, threads, candidates: 20, mutations: 20 });
  runner.delete();
}

// A run weighted by the middle, of the package's default scale, records it.
function defaultWeightsScale(primova) {
  const runner = new primova.Runner(new Uint8Array(2 * 2 * 4), 2, 2, { focus: 'centre' });
  try {
    return runner.options.weights.scale;
  } finally {
    runner.delete();
  }
}

function wrapRunner(runner, maskName) {
  return {
    step: (options) => runner.step(options),
    score: () => runner.score,
    // The run's palette as [r, g, b] colours, or null for any colour.
    palette: () => runner.options.palette ?? null,
    current: () => runner.current,
    // The SVG at the photo's size, with the ids the tool gives them.
    svg(input, idPrefix) {
      return runner.toSVG({ width: input.width, height: input.height, idPrefix });
    },
    document: (input) => runner.toDocument(maskName ? { input, maskName } : { input }),
    // The tool's PNG pixels at the photo's size: each shape drawn anew there.
    render: (input) => runner.render({ width: input.width, height: input.height }),
    delete: () => runner.delete(),
  };
}
