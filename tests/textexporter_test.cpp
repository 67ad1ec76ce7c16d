// SPDX-License-Identifier: MIT
// The shape array text and the JSON document, and the number format that
// all writers share.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <primova/exporter/shapearrayexporter.h>
#include <primova/exporter/shapejsonexporter.h>
#include <primova/exporter/svgexporter.h>
#include <primova/shape/shapes.h>

using namespace primova;

namespace {

// Checks the exact text the shape array, JSON and SVG exporters produce, and how they format
// numbers. The tests build ShapeResult lists, through a helper that takes the score last, then
// export them and compare strings. The number tests cut a single value out of exporter output, so
// they exercise the formatter only as the exporters use it. The locale tests export the same
// shapes before and after switching process-wide locale state and expect equal text, with guard
// objects undoing the switch.
ShapeResult result(std::shared_ptr<Shape> shape, rgba color, double score = 0.0)
{
    return ShapeResult{score, color, std::move(shape)};
}

// The two results of the documented example.
std::vector<ShapeResult> circleAndLine()
{
    return {result(std::make_shared<Circle>(10, 20, 5.5f), {255, 128, 0, 128}, 0.123456789),
            result(std::make_shared<Line>(1, 2, 3.25f, 4), {0, 0, 0, 255}, 0.1)};
}

// A float as the shape array text writes it (widened to double first).
std::string floatText(float value)
{
    // The value becomes the circle's first coordinate. The first line holds the type, so the
    // number starts after the first newline and ends at the next comma: "32\n5.5,0,0\n..." gives
    // "5.5".
    const std::string text = exporter::exportShapeArray({result(std::make_shared<Circle>(value, 0, 0), {0, 0, 0, 0})});
    const std::size_t begin = text.find('\n') + 1;
    return text.substr(begin, text.find(',', begin) - begin);
}

// A double as the JSON score.
std::string scoreText(double value)
{
    const std::string text = exporter::exportShapeJson({result(std::make_shared<Circle>(), {0, 0, 0, 0}, value)});
    // The key with its quotes and colon is 8 characters long, so adding 8 lands on the first
    // character of the number. The score is the last member of the object, so the closing brace
    // ends it.
    const std::size_t begin = text.find("\"score\":") + 8;
    return text.substr(begin, text.find('}', begin) - begin);
}

} // namespace

TEST(NumberFormat, SamplesAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Six significant digits, with an exponent once the decimal exponent is below -4 or at least
    // 6. So 0.0001 stays plain and 0.00001 becomes 1e-05, while 999999.5 rounds up to seven digits
    // and becomes 1e+06. Zero and NaN keep their sign.
    const std::pair<float, const char*> floats[] = {
        {10, "10"},
        {5.5f, "5.5"},
        {0.1f, "0.1"},
        {1234567, "1.23457e+06"},
        {0.00001f, "1e-05"},
        {0.0001f, "0.0001"},
        {0.123456789f, "0.123457"},
        {999999, "999999"},
        {999999.5f, "1e+06"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const auto& c : floats)
        EXPECT_EQ(floatText(c.first), c.second) << "for " << c.second;
    // Only finite values here, because the JSON writer turns infinities and NaN into null.
    const std::pair<double, const char*> doubles[] = {
        {0.123456789, "0.123457"}, {0.1, "0.1"}, {0.0, "0"}, {-2.5e-300, "-2.5e-300"}, {1e100, "1e+100"}};
    for (const auto& c : doubles)
        EXPECT_EQ(scoreText(c.first), c.second) << "for " << c.second;
}

TEST(NumberFormat, MatchesPrintfInTheCLocale)
{
    // The expected texts come from snprintf, which follows LC_NUMERIC. With a decimal comma active
    // the comparison itself would be wrong, so the test stops here.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The fixed seed gives the same sequence on every run, so a failing value can be reproduced.
    std::mt19937_64 random(12345);
    char expected[64];
    for (int i = 0; i < 50000; ++i) {
        // Random bit patterns reach tiny, huge and subnormal numbers that a uniform range would
        // hardly ever hit. memcpy reinterprets the bits without breaking the aliasing rules.
        const std::uint64_t bits = random();
        double asDouble;
        std::memcpy(&asDouble, &bits, sizeof asDouble);
        // JSON has null for these values where printf has inf or nan, so they are skipped. The
        // float check below needs no such test, since the shape array text spells them as printf
        // does.
        if (std::isfinite(asDouble)) {
            std::snprintf(expected, sizeof expected, "%.6g", asDouble);
            ASSERT_EQ(scoreText(asDouble), expected);
        }
        const std::uint32_t floatBits = static_cast<std::uint32_t>(bits);
        float asFloat;
        std::memcpy(&asFloat, &floatBits, sizeof asFloat);
        std::snprintf(expected, sizeof expected, "%.6g", static_cast<double>(asFloat));
        ASSERT_EQ(floatText(asFloat), expected);
        // Pixel-like values, where rounding to 6 digits matters most.
        const float pixel = static_cast<float>(bits % 100000000) / 1000.0f;
        std::snprintf(expected, sizeof expected, "%.6g", static_cast<double>(pixel));
        ASSERT_EQ(floatText(pixel), expected);
    }
}

TEST(ShapeArrayExporter, DocumentedExample)
{
    // Each result takes three lines: type, shape data, colour. The score does not appear in this
    // format.
    EXPECT_EQ(exporter::exportShapeArray(circleAndLine()), "32\n"
                                                           "10,20,5.5\n"
                                                           "255,128,0,128\n"
                                                           "64\n"
                                                           "1,2,3.25,4\n"
                                                           "0,0,0,255");
}

TEST(ShapeArrayExporter, EdgeCases)
{
    EXPECT_EQ(exporter::exportShapeArray({}), "");
    // One result: no trailing newline. An empty polyline leaves an empty line.
    EXPECT_EQ(exporter::exportShapeArray({result(std::make_shared<Polyline>(), {0, 9, 10, 255})}),
              "256\n\n0,9,10,255");
    // Reversed corners come out lower first; big and non-finite values as printf writes them.
    const float inf = std::numeric_limits<float>::infinity();
    // Ordering works per axis: x has 1234567 and -0, y has 40 and 20, so the lower pair -0,20
    // comes first and 1.23457e+06,40 second.
    EXPECT_EQ(exporter::exportShapeArray({result(std::make_shared<Rectangle>(1234567, 40, -0.0f, 20), {1, 2, 3, 4}),
                                          result(std::make_shared<Circle>(inf, -inf, std::nanf("")), {5, 6, 7, 8})}),
              "1\n-0,20,1.23457e+06,40\n1,2,3,4\n32\ninf,-inf,nan\n5,6,7,8");
}

TEST(ShapeJsonExporter, DocumentedExample)
{
    // The opening bracket shares a line with the first object, and a comma plus newline separates
    // objects. The space after the type's comma is part of the expected text.
    EXPECT_EQ(exporter::exportShapeJson(circleAndLine()),
              "{\"shapes\":\n"
              "[{\"type\":32, \"data\":[10,20,5.5],\"color\":[255,128,0,128],\"score\":0.123457},\n"
              "{\"type\":64, \"data\":[1,2,3.25,4],\"color\":[0,0,0,255],\"score\":0.1}\n"
              "]}");
}

TEST(ShapeJsonExporter, EdgeCases)
{
    // An empty list still gives a complete JSON document, unlike the shape array text, which is
    // then empty.
    EXPECT_EQ(exporter::exportShapeJson({}), "{\"shapes\":\n[\n]}");
    EXPECT_EQ(exporter::exportShapeJson({result(std::make_shared<Polyline>(), {0, 9, 10, 255}, 0.0)}),
              "{\"shapes\":\n[{\"type\":256, \"data\":[],\"color\":[0,9,10,255],\"score\":0}\n]}");
    // The data order differs from the constructor order: the second pair, 3,4, is written first,
    // then 1,2 and 5,6. The small score also shows the two-digit exponent.
    EXPECT_EQ(exporter::exportShapeJson({result(std::make_shared<QuadraticBezier>(1, 2, 3, 4, 5, 6), {1, 2, 3, 4}, 1e-7)}),
              "{\"shapes\":\n[{\"type\":128, \"data\":[3,4,1,2,5,6],\"color\":[1,2,3,4],\"score\":1e-07}\n]}");
}

TEST(ShapeJsonExporter, NonFiniteNumbersBecomeNull)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<ShapeResult> results = {
        result(std::make_shared<Circle>(inf, std::nanf(""), 2), {1, 2, 3, 4}, std::nan("")),
        result(std::make_shared<Line>(-inf, 0, 1, 2), {1, 2, 3, 4}, -std::numeric_limits<double>::infinity())};
    // JSON has no literal for infinity or NaN. Each one is replaced in its place, so the data
    // array keeps its length and the finite neighbours keep their positions.
    EXPECT_EQ(exporter::exportShapeJson(results),
              "{\"shapes\":\n"
              "[{\"type\":32, \"data\":[null,null,2],\"color\":[1,2,3,4],\"score\":null},\n"
              "{\"type\":64, \"data\":[null,0,1,2],\"color\":[1,2,3,4],\"score\":null}\n"
              "]}");
}

TEST(TextExporterDeathTest, NullShapeIsFatal)
{
    const std::vector<ShapeResult> results = {ShapeResult{0.0, {0, 0, 0, 0}, nullptr}};
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
    // survives each abort and goes on to the next exporter.
    EXPECT_DEATH(exporter::exportShapeArray(results), "shape != nullptr");
    EXPECT_DEATH(exporter::exportShapeJson(results), "shape != nullptr");
    EXPECT_DEATH(exporter::exportSVG(results, 1, 1, {}), "shape != nullptr");
}

// ---- Locale independence of all writers ----

namespace {

// Decimal comma and grouped thousands, as in German.
struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 is a group size, not the digit, and the last size repeats: a
    // stream using this facet prints 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

struct WriterOutputs {
    std::string array, json, svg;
    bool operator==(const WriterOutputs& other) const
    {
        return array == other.array && json == other.json && svg == other.svg;
    }
};

WriterOutputs writeAll()
{
    // The values have fractions and more than three integer digits, so either a decimal comma or
    // digit grouping would change the text.
    const std::vector<ShapeResult> results = {
        result(std::make_shared<Circle>(12345.5f, 0.25f, 1234567), {255, 128, 0, 128}, 0.123456789),
        result(std::make_shared<RotatedEllipse>(50.5f, 60, 10.25f, 4, 30.5f), {0, 128, 0, 8}, 1.5),
        result(std::make_shared<Polyline>(std::vector<std::pair<float, float>>{{1.5f, 2}, {3, 4.75f}}),
               {1, 2, 3, 200}, 2.5)};
    exporter::SVGExportOptions polygon;
    polygon.rotatedEllipseForm = exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    // The SVG is written twice, with default options and with the rotated ellipse as a polygon, so
    // both forms are compared. The four-digit sizes would reveal grouping of integers.
    return {exporter::exportShapeArray(results), exporter::exportShapeJson(results),
            exporter::exportSVG(results, 1000, 2000, {}) + exporter::exportSVG(results, 1000, 2000, polygon)};
}

// Restores the C and C++ global locales however the test ends.
class GlobalLocaleGuard {
public:
    // The string returned by setlocale may be overwritten by a later call, so it is copied into
    // m_c at once.
    GlobalLocaleGuard() : m_cpp(std::locale()), m_c(std::setlocale(LC_ALL, nullptr)) {}
    ~GlobalLocaleGuard()
    {
        // The C++ locale goes first: setting a named one also calls setlocale, and the line after
        // it then puts back the exact C locale.
        std::locale::global(m_cpp);
        std::setlocale(LC_ALL, m_c.c_str());
    }

private:
    std::locale m_cpp;
    std::string m_c;
};

bool hasDecimalComma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

// A de_DE locale built into a temp dir, for machines that have none
// installed; removed, with LOCPATH, when the test ends.
struct GeneratedLocale {
    std::string dir;
    ~GeneratedLocale()
    {
        // An empty dir means no folder was made and LOCPATH was not set here, so the environment
        // is left alone.
        if (dir.empty())
            return;
        unsetenv("LOCPATH");
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Finds an installed locale with a decimal comma, or builds de_DE with
// localedef when the tool and the locale sources are there.
std::string findCommaLocale(GeneratedLocale& generated)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro", "fr_FR.UTF-8", "fr_FR"}) {
        // A successful probe leaves the C locale switched, so the caller must already hold a
        // GlobalLocaleGuard.
        if (std::setlocale(LC_ALL, name) != nullptr && hasDecimalComma())
            return name;
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/primova-locale-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {};
    // Stored before localedef runs, so that the folder is removed even if the build fails.
    generated.dir = dir;
    const std::string command = "localedef -i de_DE -f UTF-8 " + generated.dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    // glibc reads LOCPATH at every setlocale and newlocale call.
    setenv("LOCPATH", generated.dir.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && hasDecimalComma())
        return "de_DE.UTF-8";
    return {};
}

} // namespace

TEST(WriterLocale, CppGlobalLocaleChangesNothing)
{
    const WriterOutputs classic = writeAll();
    // Confirms that the sample really contains a decimal point after five integer digits. Without
    // such a number the comparison below would prove little.
    ASSERT_NE(classic.json.find("12345.5"), std::string::npos);
    GlobalLocaleGuard guard;
    // The locale takes ownership of the facet, so there is no delete. It has no name, so the C
    // locale stays as it was and only the C++ side is tested.
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    EXPECT_TRUE(classic == writeAll());
}

TEST(WriterLocale, CGlobalLocaleWithDecimalCommaChangesNothing)
{
    const WriterOutputs classic = writeAll();
    GeneratedLocale generated;
    // Declared after generated and therefore destroyed first: the locales are restored before
    // LOCPATH is unset and the folder deleted.
    GlobalLocaleGuard guard;
    const std::string name = findCommaLocale(generated);
    if (name.empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef could not build de_DE";
    // Both the C locale (printf) and the C++ global locale (streams) switch.
    // glibc's newlocale leaks its copy of LOCPATH, so with a generated locale
    // the C++ side takes the comma facet instead of the named locale.
    if (generated.dir.empty())
        std::locale::global(std::locale(name.c_str()));
    else
        std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    // Comes after the C++ switch, so the C locale ends up as the named one in both branches.
    std::setlocale(LC_ALL, name.c_str());
    char probe[16];
    // Proves that printf really writes a comma now; otherwise the comparisons could pass without
    // testing anything.
    std::snprintf(probe, sizeof probe, "%g", 5.5);
    ASSERT_STREQ(probe, "5,5") << "locale " << name << " does not use a decimal comma";
    const WriterOutputs localised = writeAll();
    EXPECT_EQ(classic.array, localised.array);
    EXPECT_EQ(classic.json, localised.json);
    EXPECT_EQ(classic.svg, localised.svg);
}
