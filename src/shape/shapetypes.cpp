// SPDX-License-Identifier: MIT
// shapetypes.cpp - the kind registry, read from the kind table.
#include <primova/shape/shapetypes.h>

#include "shape/kindtable_p.h"

namespace primova {

// Builds two constant lists during static initialisation, each by walking the kind table through
// forEachKind: code and name pairs, then bare codes. Both walks follow the same table, so equal
// positions in the two lists describe the same kind.
const std::vector<std::pair<ShapeTypes, std::string>> shapeTypeNames = [] {
    std::vector<std::pair<ShapeTypes, std::string>> names;
    detail::forEachKind([&](auto* type) {
        using Traits = detail::KindTraits<std::remove_pointer_t<decltype(type)>>;
        names.emplace_back(Traits::code, Traits::name);
    });
    return names;
}();

const std::vector<ShapeTypes> allShapes = [] {
    std::vector<ShapeTypes> kinds;
    detail::forEachKind([&](auto* type) { kinds.push_back(detail::KindTraits<std::remove_pointer_t<decltype(type)>>::code); });
    return kinds;
}();

} // namespace primova
