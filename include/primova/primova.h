// SPDX-License-Identifier: MIT
// primova/primova.h - the whole public API of libprimova.
//
// primova approximates an image with semi-transparent shapes. Typical use:
//
//   primova::Bitmap target(w, h, pixels);          // caller's RGBA store
//   primova::ImageRunner runner(target);
//   primova::ImageRunnerOptions options;            // defaults are sensible
//   std::vector<primova::ShapeResult> results;
//   for (int i = 0; i < 200; ++i)
//       for (auto& r : runner.step(options)) results.push_back(r);
//   std::string svg = primova::exporter::exportSVG(results, w, h, {});
//
// The same images, options and thread count give the same shapes, bit for bit.
#pragma once

#include <primova/base/bitmap.h>
#include <primova/base/rgba.h>
#include <primova/base/scanline.h>
#include <primova/bitmap/bitmap.h>
#include <primova/bitmap/drawlines.h>
#include <primova/bitmap/rgba.h>
#include <primova/cancel.h>
#include <primova/commonutil.h>
#include <primova/core.h>
#include <primova/exporter/bitmapexporter.h>
#include <primova/exporter/shapearrayexporter.h>
#include <primova/exporter/shapejsonexporter.h>
#include <primova/exporter/shapeserializer.h>
#include <primova/exporter/svgdatauri.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/exporter/svgplaceholder.h>
#include <primova/model/model.h>
#include <primova/model/refine.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/rasterizer/scanline.h>
#include <primova/runner/imagerunner.h>
#include <primova/runner/imagerunneroptions.h>
#include <primova/shape/shapefactory.h>
#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>
#include <primova/version.h>
