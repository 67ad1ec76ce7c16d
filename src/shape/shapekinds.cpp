// SPDX-License-Identifier: MIT
// shapekinds.cpp - the runtime kind table, built from the kind traits.
#include <primova/shape/shapekinds.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "shape/kindtable_p.h"

namespace primova {
namespace {

// The pointer only selects T and is never read, so the null pointers from forEachKind will do. An
// empty trait field list is what marks a point list: Polyline gets that flag and no field entries.
template <typename T>
ShapeKindInfo entryOf(T*)
{
    using Traits = detail::KindTraits<T>;
    ShapeKindInfo info{Traits::code, Traits::name, Traits::stroked, Traits::fields.empty(), {}};
    for (const auto& field : Traits::fields)
        info.fields.push_back({field.name, field.role});
    return info;
}

// Strips spaces and tabs only. Blank text returns early, before the length arithmetic: "  line "
// has first 2 and last 5, so 4 characters are kept.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A caller's error, as every function of the kind table reports a shape of
// a class it does not know.
[[noreturn]] void throwUnknownKind(const char* operation, ShapeTypes type)
{
    throw std::invalid_argument(std::string("primova::") + operation + ": the shape's type " +
                                std::to_string(static_cast<std::uint32_t>(type)) + " is none of the nine kinds");
}

// Each value replaces one field in trait order; the old field value is ignored. The index is
// unchecked, so the caller must pass at least as many values as T has fields.
template <typename T>
std::shared_ptr<Shape> fromValues(const std::vector<float>& values)
{
    auto shape = std::make_shared<T>();
    std::size_t next = 0;
    detail::transformFields(*shape, [&](float, FieldRole) { return values[next++]; });
    return shape;
}

// Polyline has no trait fields, so its values are paired into points here. An empty list gives a
// polyline without points.
template <>
std::shared_ptr<Shape> fromValues<Polyline>(const std::vector<float>& values)
{
    auto shape = std::make_shared<Polyline>();
    shape->points.reserve(values.size() / 2);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        shape->points.emplace_back(values[i], values[i + 1]);
    return shape;
}

} // namespace

// Built once, on the first call, and never changed afterwards, so pointers into it from
// findShapeKind stay valid until program exit.
const std::vector<ShapeKindInfo>& shapeKindTable()
{
    static const std::vector<ShapeKindInfo> table = [] {
        std::vector<ShapeKindInfo> entries;
        detail::forEachKind([&](auto* type) { entries.push_back(entryOf(type)); });
        return entries;
    }();
    return table;
}

// Matches one exact code; a combination of several kinds yields null.
const ShapeKindInfo* findShapeKind(ShapeTypes kind)
{
    for (const ShapeKindInfo& info : shapeKindTable())
        if (info.kind == kind)
            return &info;
    return nullptr;
}

// Case and hyphens are folded before the comparison, so "Rotated-Ellipse" finds "rotated_ellipse".
// Only ASCII letters are folded, whatever the locale. On failure, kind is left untouched.
bool shapeKindOfName(const std::string& name, ShapeTypes& kind)
{
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) {
        return c == '-' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    for (const ShapeKindInfo& info : shapeKindTable()) {
        if (folded == info.name) {
            kind = info.kind;
            return true;
        }
    }
    return false;
}

std::string shapeKindNameList()
{
    std::string names;
    for (const ShapeKindInfo& info : shapeKindTable())
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    return names;
}

// ORs the listed kinds together, so order and repeats don't matter. Every item must name
// something: empty text and the trailing comma of "line," both throw.
ShapeTypes parseShapeKinds(const std::string& text)
{
    std::uint32_t kinds = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string name = trimmed(text.substr(begin, comma == std::string::npos ? std::string::npos
                                                                                         : comma - begin));
        // Set only when shapeKindOfName succeeds, and read only in that branch.
        ShapeTypes kind;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        // "all" is not a table name, so it is tested separately. It may stand among other names,
        // which are still checked.
        if (lower == "all")
            kinds |= allShapeKinds;
        else if (shapeKindOfName(name, kind))
            kinds |= kind;
        else if (name.empty())
            throw std::invalid_argument("missing shape kind name (choose from " + shapeKindNameList() +
                                        ", or all)");
        else
            throw std::invalid_argument("unknown shape kind '" + name + "' (choose from " + shapeKindNameList() +
                                        ", or all)");
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return static_cast<ShapeTypes>(kinds);
}

// The values come in the order shapeFromFieldValues expects, so the two are inverses for geometry;
// slots are not included.
std::vector<float> shapeFieldValues(const Shape& shape)
{
    const ShapeTypes type = shape.getType();
    if (!detail::isKind(type))
        throwUnknownKind("shapeFieldValues", type);
    std::vector<float> values;
    detail::withKind(type, [&](auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        // The downcast relies on getType() naming the object's real class, since T is chosen from
        // that code alone.
        detail::forEachFieldValue(static_cast<const T&>(shape),
                                  [&](float value, FieldRole) { values.push_back(value); });
    });
    return values;
}

std::shared_ptr<Shape> shapeFromFieldValues(ShapeTypes kind, const std::vector<float>& values)
{
    const ShapeKindInfo* info = findShapeKind(kind);
    if (!info)
        throw std::invalid_argument("not a shape kind: " + std::to_string(static_cast<std::uint32_t>(kind)));
    // This check keeps the index in fromValues within range. A circle needs exactly 3 values; a
    // polyline takes any even count, including 0.
    if (info->pointList ? values.size() % 2 != 0 : values.size() != info->fields.size())
        throw std::invalid_argument(
            std::string("a ") + info->name + " takes " +
            (info->pointList ? std::string("x, y pairs") : std::to_string(info->fields.size()) + " values") +
            ", got " + std::to_string(values.size()));
    return detail::withKind(kind, [&](auto* type) { return fromValues<std::remove_pointer_t<decltype(type)>>(values); });
}

// Factor 1 clones the shape, slots included; any other factor builds a new one from its numbers
// alone. A circle at 10, 4 with radius 3 scaled by 2 becomes 20, 8 and 6, while angles stay as
// they are.
std::shared_ptr<Shape> scaleShapeFromOrigin(const Shape& shape, float factor)
{
    // Checked before the clone of factor 1, so that every factor gives the same answer.
    const ShapeTypes type = shape.getType();
    if (!detail::isKind(type))
        throwUnknownKind("scaleShapeFromOrigin", type);
    if (factor == 1.0f)
        return shape.clone();
    std::vector<float> values = shapeFieldValues(shape);
    // The lookup cannot return null here, because isKind has already accepted the type.
    const ShapeKindInfo& kind = *findShapeKind(type);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A point list has no field entries to index, so the role follows from the position: even
        // is x, odd is y.
        const FieldRole role = kind.pointList ? (i % 2 == 0 ? FieldRole::X : FieldRole::Y) : kind.fields[i].role;
        if (role != FieldRole::Angle)
            values[i] *= factor;
    }
    return shapeFromFieldValues(kind.kind, values);
}

} // namespace primova
