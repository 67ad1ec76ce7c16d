// SPDX-License-Identifier: MIT
// A shape of a class the library does not know, through every operation
// that asks a shape its kind: one answer per way of being unknown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/primova.h>
#include <primova/shape/shapekinds.h>

using namespace primova;

namespace {

// Overrides nothing: the base's clone and getType throw "Unimplemented".
struct Bare : Shape {};

// Says it is of a kind that is none of the nine.
struct Stranger : Shape {
    // Copies the full Stranger, so an operation that works on a clone still meets the unknown kind
    // and not the base's "Unimplemented".
    std::shared_ptr<Shape> clone() const override { return std::make_shared<Stranger>(*this); }
    // The 512 comes back in the message that the invalid_argument test expects, so the two must
    // change together.
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(512); }
};

// What an operation does with a Stranger.
enum class Answer {
    Works,           // it needs no kind (clone, getType) or ignores it (rotate)
    Fatal,           // the kind dispatchers' fatal check
    InvalidArgument, // std::invalid_argument naming the operation
};

// Wraps one shape as the result list the exporters take. The deleter does nothing because the
// shape is a local variable of a test; an ordinary shared_ptr would try to delete it when the list
// goes.
std::vector<ShapeResult> resultsOf(Shape& shape)
{
    // Not owned: the test's object outlives every call.
    return {ShapeResult{1.0, rgba{10, 20, 30, 128}, std::shared_ptr<Shape>(&shape, [](Shape*) {})}};
}

// Builds the options in one expression, so that a table row can set the two fields it varies and
// leave the others at their defaults.
exporter::SvgDocumentOptions documentOptions(float drawnScale, bool compact)
{
    exporter::SvgDocumentOptions options;
    options.drawnScale = drawnScale;
    options.compact = compact;
    return options;
}

// One table row. For InvalidArgument rows the name is also part of the expected message, after
// "primova::", so it must match what the library prints; for the other rows it only labels
// failures, which is why some carry a remark in brackets.
struct Operation {
    const char* name;
    std::function<void(Shape&)> call;
    Answer stranger;
};

// A shape of a known kind for the operations that take two, so the unknown shape passed as the
// second argument is the only possible cause of a failure.
const Circle circle(10, 10, 5);

// Shared by the three tests below: the first runs every row with a Bare, the other two divide the
// rows by their answer for a Stranger. A new row is therefore covered for both classes without
// further code.
const Operation operations[] = {
    {"Shape::clone", [](Shape& s) { s.clone(); }, Answer::Works},
    {"Shape::getType", [](Shape& s) { s.getType(); }, Answer::Works},
    {"rasterize", [](Shape& s) { rasterize(s, 0, 0, 100, 100); }, Answer::Fatal},
    {"getStrokePath", [](Shape& s) { getStrokePath(s); }, Answer::Fatal},
    {"shapeToPixels", [](Shape& s) { shapeToPixels(s, 0, 0, 100, 100); }, Answer::Fatal},
    {"shapesOverlap", [](Shape& s) { shapesOverlap(circle, s, 0, 0, 100, 100); }, Answer::Fatal},
    {"shapeContains", [](Shape& s) { shapeContains(circle, s, 0, 0, 100, 100); }, Answer::Fatal},
    {"setup", [](Shape& s) { setup(s, 0, 0, 100, 100); }, Answer::Fatal},
    {"mutate", [](Shape& s) { mutate(s, 0, 0, 100, 100); }, Answer::Fatal},
    {"translate", [](Shape& s) { translate(s, 1.0f, 2.0f); }, Answer::Fatal},
    {"scale", [](Shape& s) { scale(s, 2.0f); }, Answer::Fatal},
    {"rotate", [](Shape& s) { rotate(s, 30.0f); }, Answer::Works},
    {"getRawShapeData", [](Shape& s) { getRawShapeData(s); }, Answer::Fatal},
    {"exporter::exportShapeArray", [](Shape& s) { exporter::exportShapeArray(resultsOf(s)); }, Answer::Fatal},
    {"exporter::exportShapeJson", [](Shape& s) { exporter::exportShapeJson(resultsOf(s)); }, Answer::Fatal},
    {"exporter::contentSvgIdPrefix", [](Shape& s) { exporter::contentSvgIdPrefix(resultsOf(s)); }, Answer::Fatal},
    {"exporter::exportSVG", [](Shape& s) { exporter::exportSVG(resultsOf(s), 100, 100, {}); }, Answer::Fatal},
    {"exporter::exportSingleShapeSVG",
     [](Shape& s) { exporter::exportSingleShapeSVG(rgba{1, 2, 3, 4}, s, 100, 100, {}); }, Answer::Fatal},
    {"exporter::getSingleShapeSVGData", [](Shape& s) { exporter::getSingleShapeSVGData(rgba{1, 2, 3, 4}, s, {}); },
     Answer::Fatal},
    {"exporter::exportSvgDocument",
     [](Shape& s) { exporter::exportSvgDocument(resultsOf(s), 100, 100, documentOptions(0.0f, false)); },
     Answer::Fatal},
    {"exporter::exportSvgDocument (drawn at twice the size)",
     [](Shape& s) { exporter::exportSvgDocument(resultsOf(s), 100, 100, documentOptions(2.0f, false)); },
     Answer::Fatal},
    {"exporter::exportSvgDocument (compact)",
     [](Shape& s) { exporter::exportSvgDocument(resultsOf(s), 100, 100, documentOptions(0.0f, true)); },
     Answer::Fatal},
    {"shapeFieldValues", [](Shape& s) { shapeFieldValues(s); }, Answer::InvalidArgument},
    {"scaleShapeFromOrigin", [](Shape& s) { scaleShapeFromOrigin(s, 2.0f); }, Answer::InvalidArgument},
    // The plain clone that factor 1 gives is still a copy of a known kind.
    {"scaleShapeFromOrigin", [](Shape& s) { scaleShapeFromOrigin(s, 1.0f); }, Answer::InvalidArgument},
};

} // namespace

// Bare has no kind to give, so the answer column plays no part here: every row, even one marked
// Works, must let the base's exception through unchanged.
TEST(UnknownShapeClass, WithoutGetTypeEveryOperationPassesOnTheBasesString)
{
    for (const Operation& operation : operations) {
        // Made anew for each row, since operations such as mutate or translate may change the
        // shape they are given.
        Bare bare;
        try {
            operation.call(bare);
            // Records the failure without leaving the loop, so one run reports every operation
            // that misbehaves.
            ADD_FAILURE() << operation.name << " returned";
        } catch (const char* text) {
            EXPECT_STREQ(text, "Unimplemented") << operation.name;
        } catch (...) {
            ADD_FAILURE() << operation.name << " threw something else";
        }
    }
}

TEST(UnknownShapeClass, TheKindTableThrowsInvalidArgumentNamingTheOperation)
{
    for (const Operation& operation : operations) {
        // A fatal row would end the whole test program here; the death test below runs those.
        if (operation.stranger == Answer::Fatal)
            continue;
        Stranger stranger;
        try {
            operation.call(stranger);
            // Reached only when the call returned, so a row marked InvalidArgument that does not
            // throw fails here.
            EXPECT_EQ(operation.stranger, Answer::Works) << operation.name << " returned";
        } catch (const std::invalid_argument& error) {
            // The opposite case: a row marked Works that throws fails here.
            EXPECT_EQ(operation.stranger, Answer::InvalidArgument) << operation.name << ": " << error.what();
            // The whole text is compared. For the row shapeFieldValues it is
            // "primova::shapeFieldValues: the shape's type 512 is none of the nine kinds".
            EXPECT_EQ(std::string(error.what()),
                      std::string("primova::") + operation.name + ": the shape's type 512 is none of the nine kinds");
        }
    }
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
TEST(UnknownShapeClassDeathTest, TheKindDispatchersStopTheProcess)
{
    for (const Operation& operation : operations) {
        if (operation.stranger != Answer::Fatal)
            continue;
        Stranger stranger;
        // The call runs in a child process, which must die with this text on its error output. The
        // parent survives and goes on to the next row.
        EXPECT_DEATH(operation.call(stranger), "0 && \"Bad shape type\"") << operation.name;
    }
}
