// SPDX-License-Identifier: MIT
// primova/exporter/shapejsonexporter.h - results as a JSON document.
//
// {"shapes":\n[{"type":T, "data":[...],"color":[r,g,b,a],"score":S},\n...\n]}
// Numbers as printf "%g" in the classic locale. JSON has no NaN or infinity,
// so such values are written as null. A result without a shape, or with a
// shape of none of the nine kinds, is fatal.
#pragma once

#include <string>
#include <vector>

#include <primova/export.h>
#include <primova/model/model.h>

namespace primova {
namespace exporter {

PRIMOVA_API std::string exportShapeJson(const std::vector<ShapeResult>& results);

} // namespace exporter
} // namespace primova
