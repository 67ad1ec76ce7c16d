// SPDX-License-Identifier: MIT
// primova/exporter/shapearrayexporter.h - results as shape array text.
//
// Three lines per result: the type code, the raw shape data separated by
// ",", and r,g,b,a. No trailing newline. Numbers are printed like printf
// "%g" in the classic locale, whatever the process locale. A result without
// a shape, or with a shape of none of the nine kinds, is fatal.
#pragma once

#include <string>
#include <vector>

#include <primova/export.h>
#include <primova/model/model.h>

namespace primova {
namespace exporter {

PRIMOVA_API std::string exportShapeArray(const std::vector<ShapeResult>& results);

} // namespace exporter
} // namespace primova
