// SPDX-License-Identifier: MIT
// engine.js - the one place where the page meets the primova package: picks
// the threaded or the single-threaded build and names its calls as the
// worker uses them.

// The package's browser files, served beside the page (serve.mjs maps them).
const threadedEntry = './primova/primova-threads.mjs';
const plainEntry = './primova/primova.mjs';

export async function loadEngine(isolated) {
  // Threads share memory between workers, which a browser allows only on a
  // cross-origin isolated page; the other build gives the same shapes.
  const threaded = Boolean(isolated) && typeof SharedArrayBuffer === 'function';
  const { default: load } = await import(threaded ? threadedEntry : plainEntry);
  const primova = await load();
  const maxThreads = threaded ? Math.max(1, Math.min(navigator.hardwareConcurrency || 1, primova.maxThreads || 8)) : 1;

  return {
    threaded,
    maxThreads,
    // The tool's working picture of the full-size pixels: longer side at most
    // size, premultiplied when transparent.
    working(pixels, width, height, size) {
      const work = primova.workingPicture(pixels, width, height, { size });
      return { pixels: work.pixels, width: work.width, height: work.height, transparent: Boolean(work.transparent) };
    },
    runner(work, seed) {
      return wrapRunner(new primova.Runner(work.pixels, work.width, work.height, { seed }));
    },
  };
}

function wrapRunner(runner) {
  return {
    step: (options) => runner.step(options),
    count: () => runner.results().length,
    score: () => runner.score,
    current: () => runner.current,
    svg: (input) => runner.toSVG({ width: input.width, height: input.height }),
    document: (input) => runner.toDocument({ input }),
    delete: () => runner.delete && runner.delete(),
  };
}
