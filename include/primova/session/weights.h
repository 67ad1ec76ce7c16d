// SPDX-License-Identifier: MIT
// primova/session/weights.h - where the picture matters: a run's weights
// from a grey mask or a built-in focus.
//
// A grey mask has one byte a pixel at the working size: white (255) counts
// `scale` times as much as black (0), greys in between linearly; a pixel's
// weight is 1 + round((scale - 1) * grey / 255), so with a scale of 8
// black counts 1 and white 8. The search then fits each shape's colour
// to the weighted mean and scores the weighted error (Model::setWeights).
//
// The focus "centre" is the mask of a soft ellipse centred on the picture:
// with r the distance of a pixel's centre from the picture's centre in
// units of the half width across and the half height down (r = 1 on the
// ellipse that touches the four sides), the grey is 255 for r <= 1/2, 0
// for r >= 1 and falls linearly in between. In integers, for pixel (x, y)
// of a W x H picture:
//   u = floor(1024 |2x + 1 - W| / W),  v = floor(1024 |2y + 1 - H| / H)
//   q = floor(sqrt(u^2 + v^2))         (about 1024 r)
//   grey = 255 for q <= 512, 0 for q >= 1024, else (255 (1024 - q) + 256) / 512.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/export.h>
#include <primova/session/options.h>

namespace primova::session {

// The grey mask of a focus (Focus::None: none, an empty list).
PRIMOVA_API std::vector<std::uint8_t> focusMask(Focus focus, std::uint32_t width, std::uint32_t height);
// Each pixel's weight, 1 to scale, from its grey.
PRIMOVA_API std::vector<std::uint8_t> maskWeights(const std::vector<std::uint8_t>& grey, std::uint32_t scale);
// The grey mask a run's options give on a width x height picture: the
// weights given, the focus, or none (empty). Throws OptionError("weights")
// for a mask of another size.
PRIMOVA_API std::vector<std::uint8_t> runMask(const RunOptions& options, std::uint32_t width, std::uint32_t height);
// Each pixel's weight the run's options give on a width x height picture
// (maskWeights of runMask at the options' scale), empty for a run without
// weights: what Model::setWeights takes.
PRIMOVA_API std::vector<std::uint8_t> runWeights(const RunOptions& options, std::uint32_t width,
                                                 std::uint32_t height);
// The 64-bit FNV-1a hash of a mask's bytes, as 16 lower-case hex digits:
// what a document records to tell the same mask from another.
PRIMOVA_API std::string maskHash(const std::vector<std::uint8_t>& grey);
// "none", "centre": the focus's name; focusOfText refuses any other text
// with OptionError("focus").
PRIMOVA_API const char* focusText(Focus focus);
PRIMOVA_API Focus focusOfText(const std::string& text);

} // namespace primova::session
