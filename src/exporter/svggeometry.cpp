// SPDX-License-Identifier: MIT
// svggeometry.cpp - what the stored and the drawn geometry share.
#include "exporter/svggeometry_p.h"

#include <algorithm>

namespace primova {
namespace exporter {
namespace detail {

const char* const BOX_NAMES[4] = {"x", "y", "width", "height"};
const char* const ELLIPSE_NAMES[4] = {"cx", "cy", "rx", "ry"};
const char* const CIRCLE_NAMES[3] = {"cx", "cy", "r"};
const char* const LINE_NAMES[4] = {"x1", "y1", "x2", "y2"};

ElementGeometry numberElement(const char* tag, const char* const* names, std::initializer_list<double> values)
{
    ElementGeometry element;
    element.form = ElementGeometry::Form::NUMBERS;
    element.tag = tag;
    element.names = names;
    element.count = static_cast<std::uint8_t>(values.size());
    std::copy(values.begin(), values.end(), element.values);
    return element;
}

} // namespace detail
} // namespace exporter
} // namespace primova
