// SPDX-License-Identifier: MIT
// SVG documents for display: size, background, clip.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/shape/shapes.h>

using namespace primova;
using exporter::SvgAspectRatio;
using exporter::SvgDocumentOptions;

namespace {

// Checks the SVG document writer by comparing whole strings, mostly built from the shared
// fragments below around the same two shapes. Other tests take the plain exporter's output as the
// reference, either directly or after editing it as text. The with() helper starts every set of
// options from stored geometry, so that both exporters write the same elements. The last tests
// cover clip limits, the ids in the document and which id prefixes are accepted.
const std::vector<ShapeResult> results = {
    {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 12, 5)},
    {0.4, {0, 0, 255, 255}, std::make_shared<Line>(1, 2, 3, 4.5f)},
};

const std::string DECLARATION = "<?xml version=\"1.0\" standalone=\"no\"?>\n";
// The trailing space lets either the version attributes or the xlink namespace follow directly.
const std::string SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
// Expected when there is no clip; clipped documents carry version 1.1 without a base profile. It
// ends without a space because the size fragments begin with one.
const std::string TINY = "version=\"1.2\" baseProfile=\"tiny\"";
// The ids are the shapes' positions in the list. Alpha 128 is written as 128/255, or 0.501961 to
// six digits, and a full alpha is still written out as 1.
const std::string ELEMENTS = "<circle cx=\"10\" cy=\"12\" r=\"5\" id=\"0\" fill=\"rgb(255,0,0)\" "
                             "fill-opacity=\"0.501961\" />\n"
                             "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" id=\"1\" stroke=\"rgb(0,0,255)\" "
                             "stroke-width=\"1\" fill=\"none\" stroke-opacity=\"1\" />\n";

// These tests are about the document around the shapes and its spelling:
// the geometry as held keeps the expected elements those of exportSVG. The
// drawn geometry has tests of its own.
SvgDocumentOptions with(const std::function<void(SvgDocumentOptions&)>& change)
{
    SvgDocumentOptions options;
    options.geometry = exporter::SvgGeometry::AS_STORED;
    // The change runs last, so it may override the geometry set above, or even replace the whole
    // options object.
    change(options);
    return options;
}

} // namespace

TEST(SvgDocument, StoredGeometryGivesTheExportSvgDocument)
{
    const SvgDocumentOptions stored = with([](auto&) {});
    EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, stored), exporter::exportSVG(results, 30, 20, {}));
    // No shapes and a zero size must still give the same document from both exporters.
    EXPECT_EQ(exporter::exportSvgDocument({}, 0, 0, stored), exporter::exportSVG({}, 0, 0, {}));
    const std::vector<ShapeResult> turned = {{0.1, {1, 2, 3, 4}, std::make_shared<RotatedEllipse>(5, 6, 7, 3, 30)}};
    const auto form = exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    exporter::SVGExportOptions polygon;
    // The two exporters take different option types, so the form has to be set on each side for
    // the comparison to mean anything.
    polygon.rotatedEllipseForm = form;
    EXPECT_EQ(exporter::exportSvgDocument(turned, 30, 20, with([&](auto& o) { o.rotatedEllipseForm = form; })),
              exporter::exportSVG(turned, 30, 20, polygon));
}

TEST(SvgDocument, SizeBackgroundAndClip)
{
    // This fragment closes the root tag, so cases with another size or a preserveAspectRatio
    // attribute spell out their own.
    const std::string grid = " width=\"30\" height=\"20\" viewBox=\"0 0 30 20\">\n";
    // Left open so that a case can add an opacity before closing it. Alpha 8 gives 8/255, or
    // 0.0313726, while an opaque background has no opacity attribute.
    const std::string rect = "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\"";
    // Each case appends its own base64 text and closing quote. The payloads \"Man\", \"Ma\" and a
    // single byte cover a full group of three bytes, one padding sign and two.
    const std::string image = "<image x=\"0\" y=\"0\" width=\"30\" height=\"20\" preserveAspectRatio=\"none\" "
                              "xlink:href=\"data:image/png;base64,";
    // Expected only in documents that embed a PNG, since the image element is what uses the xlink
    // prefix.
    const std::string xlink = "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    // The maximum sides are exclusive, so a clip from (5,4) to (25,18) becomes a rectangle 25 - 5
    // = 20 wide and 18 - 4 = 14 high.
    const std::string clipStart = "<defs><clipPath id=\"bounds\"><rect x=\"5\" y=\"4\" width=\"20\" height=\"14\" "
                                  "/></clipPath></defs>\n<g clip-path=\"url(#bounds)\">\n";
    const auto clip = [](std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax) {
        // Copies the four bounds, so the returned function remains valid after this call. It can
        // be given to with() or applied inside another change, as the case with a background does.
        return [=](SvgDocumentOptions& o) {
            o.clipXMin = xMin, o.clipYMin = yMin, o.clipXMax = xMax, o.clipYMax = yMax;
        };
    };
    // Each case names the options it changes and the complete document expected. The clip cases
    // mark the boundary: a clip one column short of the grid is written, while one equal to the
    // grid or larger leaves no trace and keeps the tiny profile.
    const struct {
        std::string name;
        SvgDocumentOptions options;
        std::string expected;
    } cases[] = {
        {"display size, stretched",
         with([](auto& o) { o.displayWidth = 90, o.displayHeight = 61, o.aspectRatio = SvgAspectRatio::STRETCH; }),
         DECLARATION + SVG + TINY +
             " width=\"90\" height=\"61\" viewBox=\"0 0 30 20\" preserveAspectRatio=\"none\">\n" + ELEMENTS + "</svg>"},
        {"display size, stretched, the attribute before the viewBox",
         with([](auto& o) {
             // Differs from the case before only in where preserveAspectRatio stands, which
             // matters because the comparison is byte for byte.
             o.displayWidth = 90, o.displayHeight = 61, o.aspectRatio = SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX;
         }),
         DECLARATION + SVG + TINY +
             " width=\"90\" height=\"61\" preserveAspectRatio=\"none\" viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"display width only, aspect kept", with([](auto& o) { o.displayWidth = 45; }),
         DECLARATION + SVG + TINY + " width=\"45\" height=\"20\" viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"stretched at the grid's size", with([](auto& o) { o.aspectRatio = SvgAspectRatio::STRETCH; }),
         DECLARATION + SVG + TINY + " width=\"30\" height=\"20\" viewBox=\"0 0 30 20\" preserveAspectRatio=\"none\">\n" +
             ELEMENTS + "</svg>"},
        {"opaque background", with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 255}; }),
         DECLARATION + SVG + TINY + grid + rect + " />\n" + ELEMENTS + "</svg>"},
        {"translucent background, in the shapes' single-precision opacity",
         with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 8}; }),
         DECLARATION + SVG + TINY + grid + rect + " fill-opacity=\"0.0313726\" />\n" + ELEMENTS + "</svg>"},
        {"colour not drawn unless asked", with([](auto& o) { o.background = {1, 2, 3, 8}; }),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
        {"PNG background", with([](auto& o) { o.backgroundPng = "\x89PNG\r\n\x1a\n"; }),
         DECLARATION + SVG + xlink + TINY + grid + image + "iVBORw0KGgo=\" />\n" + ELEMENTS + "</svg>"},
        {"PNG over the colour",
         with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 255}, o.backgroundPng = "Man"; }),
         DECLARATION + SVG + xlink + TINY + grid + rect + " />\n" + image + "TWFu\" />\n" + ELEMENTS + "</svg>"},
        {"base64 of two bytes", with([](auto& o) { o.backgroundPng = "Ma"; }),
         DECLARATION + SVG + xlink + TINY + grid + image + "TWE=\" />\n" + ELEMENTS + "</svg>"},
        {"base64 of one byte", with([](auto& o) { o.backgroundPng = std::string(1, '\xff'); }),
         DECLARATION + SVG + xlink + TINY + grid + image + "/w==\" />\n" + ELEMENTS + "</svg>"},
        {"clipped, so SVG 1.1", with(clip(5, 4, 25, 18)),
         DECLARATION + SVG + "version=\"1.1\"" + grid + clipStart + ELEMENTS + "</g>\n</svg>"},
        {"clipped, over the background",
         with([&](auto& o) { clip(5, 4, 25, 18)(o), o.drawBackground = true, o.background = {1, 2, 3, 255}; }),
         DECLARATION + SVG + "version=\"1.1\"" + grid + rect + " />\n" + clipStart + ELEMENTS + "</g>\n</svg>"},
        {"clipped on one side only", with(clip(0, 0, 29, 20)),
         DECLARATION + SVG + "version=\"1.1\"" + grid +
             "<defs><clipPath id=\"bounds\"><rect x=\"0\" y=\"0\" width=\"29\" height=\"20\" /></clipPath></defs>\n"
             "<g clip-path=\"url(#bounds)\">\n" +
             ELEMENTS + "</g>\n</svg>"},
        {"a clip of the whole grid is none", with(clip(0, 0, 30, 20)),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
        {"a clip beyond the grid is none", with(clip(-5, -1, 31, 1000)),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
    };
    // The comparison does not stop the loop, so one run reports every failing case, each by its
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, c.options), c.expected) << c.name;
}

// Documents have also been made by editing the plain one: a background rect
// inserted after the root, and the root's size replaced by a display size
// followed by preserveAspectRatio. The options give the same bytes.
TEST(SvgDocument, PlainDocumentWithABackgroundLineOrADisplaySize)
{
    const std::string plain = exporter::exportSVG(results, 30, 20, {});
    // Searching from the root tag skips the newline that ends the XML declaration; adding one
    // gives the position where the first element starts.
    const std::size_t afterRoot = plain.find('\n', plain.find("<svg")) + 1;
    const struct {
        rgba background;
        std::string rect;
    } backgrounds[] = {
        {{1, 2, 3, 255}, "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\" />\n"},
        {{1, 2, 3, 128},
         "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\" fill-opacity=\"0.501961\" />\n"},
    };
    for (const auto& b : backgrounds) {
        // The rectangle goes ahead of the shapes because SVG paints in document order, so the
        // background lies beneath them.
        const std::string withRect = plain.substr(0, afterRoot) + b.rect + plain.substr(afterRoot);
        const SvgDocumentOptions options = with([&](auto& o) { o.drawBackground = true, o.background = b.background; });
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, options), withRect);

        std::string shown = withRect;
        // Ending the key with viewBox ties it to the root: the background rectangle has the same
        // width and height, but a fill follows them.
        const std::string size = "width=\"30\" height=\"20\" viewBox";
        shown.replace(shown.find(size), size.size(), "width=\"90\" height=\"60\" preserveAspectRatio=\"none\" viewBox");
        // Starts from the background options, so this checks the background and the display size
        // together.
        SvgDocumentOptions displayed = options;
        displayed.displayWidth = 90, displayed.displayHeight = 60;
        displayed.aspectRatio = SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX;
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, displayed), shown);
    }
}

TEST(SvgDocument, RejectsAnInvertedClip)
{
    // Each call inverts one axis only, so a check missing on either axis would show up here.
    EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([](auto& o) { o.clipXMin = 10, o.clipXMax = 9; })),
                 std::invalid_argument);
    EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([](auto& o) { o.clipYMin = 3, o.clipYMax = 2; })),
                 std::invalid_argument);
    // An empty clip hides every shape, and is written as such.
    const SvgDocumentOptions empty = with([](auto& o) { o.clipXMin = 4, o.clipXMax = 4, o.clipYMax = 20; });
    // Equal bounds are allowed, unlike inverted ones: 4 - 4 gives a width of 0, and the clip must
    // still appear in the document rather than be dropped as needless.
    EXPECT_NE(exporter::exportSvgDocument(results, 30, 20, empty).find(
                  "<rect x=\"4\" y=\"0\" width=\"0\" height=\"20\" />"),
              std::string::npos);
}

namespace {

// Every id="..." value, in order.
std::vector<std::string> idsOf(const std::string& svg)
{
    std::vector<std::string> ids;
    // The leading space keeps out attributes whose names merely end in \"id\".
    const std::string key = " id=\"";
    for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at)) {
        // Moving past the key gives the start of the value and also lets the next search go
        // forward instead of finding the same match again.
        at += key.size();
        const std::size_t end = svg.find('"', at);
        ids.push_back(svg.substr(at, end - at));
    }
    return ids;
}

} // namespace

TEST(SvgDocument, IdsAreUniqueAndStartWithThePrefix)
{
    // Shape 1 is a rotated ellipse, so the group form writes a group and an
    // ellipse for it; the clip adds its clip path's id.
    const std::vector<ShapeResult> mixed = {
        {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 12, 5)},
        {0.4, {1, 2, 3, 4}, std::make_shared<RotatedEllipse>(5, 6, 7, 3, 30)},
        {0.3, {0, 0, 255, 255}, std::make_shared<Line>(1, 2, 3, 4.5f)},
    };
    struct Case {
        std::string prefix;
        bool clip;
        exporter::RotatedEllipseSvgForm form;
    };
    // Two prefixes, with and without a clip, in two ellipse forms make eight combinations.
    std::vector<Case> cases;
    for (const std::string prefix : {"", "pic-2."})
        for (const bool clip : {false, true})
            for (const auto form :
                 {exporter::RotatedEllipseSvgForm::GROUP_TRANSFORM, exporter::RotatedEllipseSvgForm::POINT_POLYGON})
                cases.push_back({prefix, clip, form});
    for (const Case& c : cases) {
        // Names the combination in any failure below, since all of them pass through the same
        // checks.
        SCOPED_TRACE("prefix '" + c.prefix + "', clip " + std::to_string(c.clip) + ", form " +
                     std::to_string(static_cast<int>(c.form)));
        const SvgDocumentOptions options = with([&](auto& o) {
            o.idPrefix = c.prefix;
            o.rotatedEllipseForm = c.form;
            // Moving one side in by two columns is enough to make the exporter write a clip.
            if (c.clip)
                o.clipXMin = 2;
        });
        const std::string svg = exporter::exportSvgDocument(mixed, 30, 20, options);
        // One id per shape in either form, so the ellipse inside the group must not carry an id of
        // its own.
        std::vector<std::string> expected = {c.prefix + "0", c.prefix + "1", c.prefix + "2"};
        if (c.clip) {
            // The clip path is defined ahead of the shapes and idsOf keeps document order, so its
            // id comes first.
            expected.insert(expected.begin(), c.prefix + "bounds");
            // The reference must carry the same prefix as the id, or the group would point to a
            // clip path that does not exist.
            EXPECT_NE(svg.find("<g clip-path=\"url(#" + c.prefix + "bounds)\">"), std::string::npos);
        }
        EXPECT_EQ(idsOf(svg), expected);
        if (c.prefix.empty() && !c.clip) {
            // Today's document, byte for byte.
            exporter::SVGExportOptions plain;
            plain.rotatedEllipseForm = c.form;
            EXPECT_EQ(svg, exporter::exportSVG(mixed, 30, 20, plain));
        } else if (!c.prefix.empty()) {
            // The prefix changes the ids and nothing else.
            std::string unprefixed = svg;
            // The position is not moved on after erasing, because the following text shifts into
            // it. This works as the prefix \"pic-2.\" occurs nowhere else in the document.
            for (std::size_t at = unprefixed.find(c.prefix); at != std::string::npos; at = unprefixed.find(c.prefix, at))
                unprefixed.erase(at, c.prefix.size());
            EXPECT_EQ(unprefixed, exporter::exportSvgDocument(mixed, 30, 20, with([&](auto& o) {
                                                                  // Replaces everything with() had set, keeping this
                                                                  // case's clip and ellipse form so that only the
                                                                  // prefix differs.
                                                                  o = options;
                                                                  o.idPrefix.clear();
                                                              })));
        }
    }
}

TEST(SvgDocument, RefusesAPrefixThatIsNoXmlName)
{
    struct Case {
        const char* prefix;
        bool valid;
    };
    // A prefix may be empty; otherwise it starts with a letter or underscore, and digits, hyphens
    // and dots may follow. This is narrower than XML's own names, which also permit a colon and
    // the non-ASCII letter tried here.
    const Case cases[] = {{"", true},    {"a", true},    {"_x", true},   {"Pic-1.a_", true}, {"1a", false},
                          {"-a", false}, {".a", false},  {"a b", false}, {"a:b", false},     {"a\"", false},
                          {"\xc3\xa9", false}, {"a#", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // The predicate and the exporter are tested on the same inputs, so a caller may check a
        // prefix first and rely on the export agreeing.
        EXPECT_EQ(exporter::isSvgIdPrefix(c.prefix), c.valid);
        const SvgDocumentOptions options = with([&](auto& o) { o.idPrefix = c.prefix; });
        if (c.valid)
            EXPECT_NO_THROW(exporter::exportSvgDocument(results, 30, 20, options));
        else
            EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, options), std::invalid_argument);
    }
}
