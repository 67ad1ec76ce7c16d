// SPDX-License-Identifier: MIT
// frames.js - a run's build-up as the tool animates it: the start, then the
// picture after every N shapes, then every shape, each frame drawn anew
// from the run's document.

// About this many frames, whatever the run's length.
const defaultFrames = 50;

// Shapes per frame and the shape count of each frame, for `shapes` kept.
export function frameCounts(shapes) {
  const every = Math.max(1, Math.ceil(shapes / defaultFrames));
  const frames = 1 + Math.ceil(shapes / every);
  return Array.from({ length: frames }, (_, frame) => Math.min(shapes, frame * every));
}

// The frames of the run as it stands now, made one at a time as they are
// taken: straight RGBA of the working size.
export function buildUp(engine, mine) {
  const document = JSON.parse(mine.runner.document(mine.input));
  const counts = frameCounts(document.shapes.length);
  return {
    count: counts.length,
    * [Symbol.iterator]() {
      for (const count of counts) yield engine.pictureAfter(mine.work, document, count, mine.weighting.weights);
    },
  };
}
