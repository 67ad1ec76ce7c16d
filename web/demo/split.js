// SPDX-License-Identifier: MIT
// split.js - where the comparison slider cuts the picture. The slider spans
// the whole stage, and the canvas fits the picture inside it (object-fit:
// contain), so the cut's place across the stage is turned into a share of
// the picture's own width.

// `across` is the slider's place, 0 to 1 of the box's width; the answer is
// the share of the picture, from its left edge, left of that place.
export function splitShare(across, box, picture) {
  if (!(box.width > 0 && box.height > 0 && picture.width > 0 && picture.height > 0)) return across;
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const shown = picture.width * scale;
  const left = (box.width - shown) / 2;
  return Math.min(1, Math.max(0, (across * box.width - left) / shown));
}
