// SPDX-License-Identifier: MIT
// shapejsonexporter.cpp - results as {"shapes":[...]}.
#include <primova/exporter/shapejsonexporter.h>

#include <primova/exporter/shapeserializer.h>

#include "exporter/numberformat_p.h"
#include "fatal_p.h"

namespace primova {
namespace exporter {

// An empty vector still gives valid JSON, an empty array. Each comma goes out before its element,
// from the second one on, because JSON allows none after the last.
std::string exportShapeJson(const std::vector<ShapeResult>& results)
{
    std::string text = "{\"shapes\":\n[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ShapeResult& result = results[i];
        PRIMOVA_CHECK(result.shape != nullptr);
        if (i != 0)
            text += ",\n";
        text += "{\"type\":";
        detail::appendUnsigned(text, result.shape->getType());
        text += ", \"data\":[";
        const std::vector<float> data = getRawShapeData(*result.shape);
        for (std::size_t j = 0; j < data.size(); ++j) {
            if (j != 0)
                text += ',';
            // NaN and infinity become null here, which keeps the text parseable and the later
            // coordinates at their index. Readers therefore have to accept null among the numbers.
            detail::appendJsonNumber(text, data[j]);
        }
        text += "],\"color\":[";
        detail::appendChannels(text, result.color.r, result.color.g, result.color.b, result.color.a);
        text += "],\"score\":";
        // The score follows the same rule: a non-finite one is null.
        detail::appendJsonNumber(text, result.score);
        text += '}';
    }
    text += "\n]}";
    return text;
}

} // namespace exporter
} // namespace primova
