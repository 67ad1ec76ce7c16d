// SPDX-License-Identifier: MIT
// shapearrayexporter.cpp - three lines per result: type, geometry, colour.
#include <primova/exporter/shapearrayexporter.h>

#include <primova/exporter/shapeserializer.h>

#include "exporter/numberformat_p.h"
#include "fatal_p.h"

namespace primova {
namespace exporter {

// Results are separated by newlines, so an empty vector gives an empty string. A polyline without
// points leaves its geometry line empty, which keeps the count at three lines per result.
std::string exportShapeArray(const std::vector<ShapeResult>& results)
{
    std::string text;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ShapeResult& result = results[i];
        PRIMOVA_CHECK(result.shape != nullptr);
        detail::appendUnsigned(text, result.shape->getType());
        text += '\n';
        const std::vector<float> data = getRawShapeData(*result.shape);
        for (std::size_t j = 0; j < data.size(); ++j) {
            if (j != 0)
                text += ',';
            // A non-finite coordinate is written as printf spells it, inf or nan; the JSON writer
            // puts null there instead.
            detail::appendGeneral(text, data[j]);
        }
        text += '\n';
        detail::appendChannels(text, result.color.r, result.color.g, result.color.b, result.color.a);
        if (i + 1 != results.size())
            text += '\n';
    }
    return text;
}

} // namespace exporter
} // namespace primova
