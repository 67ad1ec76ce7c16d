// SPDX-License-Identifier: MIT
// shapes.h - a kept shape as a plain JavaScript object:
// {kind, type, data, color, score}, its data the raw data of the shape
// document.
#pragma once

#include <vector>

#include <emscripten/val.h>

#include <primova/model/model.h>

namespace primovaweb {

emscripten::val shapeObject(const primova::ShapeResult& result);
emscripten::val shapeArray(const std::vector<primova::ShapeResult>& results, std::size_t from = 0);

} // namespace primovaweb
