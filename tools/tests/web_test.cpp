// SPDX-License-Identifier: MIT
// web_test.cpp - the tool's SVG outputs for web pages: placeholders, blur,
// animation and data URIs, as xmllint, rsvg-convert and a headless Chromium
// read them. Each consumer's test is skipped when it is not installed.
//
// Commands are built from fixed text and paths inside directories made by
// mkdtemp; every argument is single-quoted for the shell.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <primova/commonutil.h>
#include <primova/core/difference.h>
#include <primova/image/decode.h>

#include "toolsupport.h"

namespace fs = std::filesystem;
using namespace primova_tool_test;
using primova::image::RgbaImage;

namespace {

// The expected numbers in these tests rest on this picture: the ratio 451 to 300 gives the viewBox
// heights, and its colours give the background. Another photo would need new ones.
const std::string photo = std::string(PRIMOVA_TEST_DATA_DIR) + "/chelsea.png"; // 451 x 300

// Wraps text in single quotes, inside which the shell leaves every character alone. A single quote
// in the text can't stand there, so it closes the string, adds an escaped quote and opens the
// string again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Every id="..." value in order.
std::vector<std::string> idsOf(const std::string& svg)
{
    std::vector<std::string> ids;
    // The leading space keeps attributes that merely end in id, such as data-id, from matching.
    const std::string key = " id=\"";
    for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at)) {
        // Moves on to the value itself, which both cuts it out and lets the next search start
        // behind this key.
        at += key.size();
        ids.push_back(svg.substr(at, svg.find('"', at) - at));
    }
    return ids;
}

// Turns each %XX back into its byte, so %3Csvg becomes <svg. A plus sign stays a plus sign, and a
// percent sign without two characters behind it is copied as it is.
std::string percentDecoded(const std::string& body)
{
    std::string bytes;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '%' && i + 2 < body.size()) {
            bytes += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the percent sign.
            i += 2;
        } else {
            bytes += body[i];
        }
    }
    return bytes;
}

// Gathers six bits per character and gives out a byte whenever at least eight are held. The text
// may hold only the 64 digits and the closing padding, so callers cut the newline off first.
std::string base64Decoded(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        // Bits already given out stay in the upper part and fall off the top in time. The type is
        // unsigned, so that shift is well defined, and only the lowest held bits count.
        bits = bits << 6 | static_cast<std::uint32_t>(digits.find(c));
        held += 6;
        // For "TW" the digits are 19 and 22, 010011 and 010110. Twelve bits are then held: the
        // upper eight, 01001101, are 'M', and four wait for the next character.
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xff);
        }
    }
    return bytes;
}

// Adds the two outside renderers to the tool's fixture. What the tool writes is read back through
// path(), while pages, screenshots and converted pictures made by the tests go through io().
class Web : public ToolTest {
protected:
    // rsvg-convert's picture of name at the size of the PNG like.
    RgbaImage rendered(const std::string& name, const RgbaImage& like) const
    {
        // Both sides are fixed to those of the PNG, because the pictures are compared pixel by
        // pixel afterwards.
        const std::string command = "rsvg-convert -w " + std::to_string(like.width) + " -h " +
                                    std::to_string(like.height) + " -o " + quoted(io("r.png")) + " " +
                                    quoted(path(name));
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function that
        // returns a picture can't do. The command is shown on failure so it can be run by hand.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return decodeFile(io("r.png"));
    }

    // Chromium, headless and offline, on page.html: its DOM after the page's
    // scripts ran, or (screenshot) a picture of the window after
    // virtualMilliseconds of the page's time.
    bool chromium(const std::string& page, const std::string& output, bool screenshot, int virtualMilliseconds,
                  const std::string& windowSize) const
    {
        // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X
        // characters. Each call gets a new profile, so no state passes from one page to the next.
        char profile[] = "/tmp/primova-web-chromium-XXXXXX";
        if (::mkdtemp(profile) == nullptr)
            return false;
        writeFile(io("page.html"), page);
        std::string command = headlessChromium(profile) + " --hide-scrollbars";
        if (!windowSize.empty())
            command += " --window-size=" + windowSize;
        // With a budget, the page's timers run on virtual time, so a script that waits needs no
        // real waiting. Zero leaves the switch out, which is enough for pages done once they have
        // loaded.
        if (virtualMilliseconds > 0)
            command += " --virtual-time-budget=" + std::to_string(virtualMilliseconds);
        // The two modes deliver differently: a screenshot goes to the file named in the switch,
        // while the DOM comes on standard output and is redirected into the file below.
        command += screenshot ? " --screenshot=" + quoted(output) + " " : " --dump-dom ";
        command += quoted("file://" + io("page.html"));
        command += screenshot ? " >/dev/null 2>&1" : " >" + quoted(output) + " 2>/dev/null";
        const bool ran = std::system(command.c_str()) == 0;
        // The result is kept before this, so the profile goes away whether the browser succeeded
        // or failed.
        fs::remove_all(profile);
        return ran;
    }
};

// The root element's start tag.
std::string rootOf(const std::string& svg)
{
    // The text must contain an <svg tag, or substr throws; the tag ends at the first '>', so no
    // attribute value may hold one.
    const std::size_t at = svg.find("<svg");
    return svg.substr(at, svg.find('>', at) + 1 - at);
}

} // namespace

TEST_F(Web, APlaceholderIsCompactSizelessBlurredAndRounded)
{
    // One run writes both files, so the JSON checked further down describes exactly the shapes of
    // this SVG.
    const Result r = run({photo, "--placeholder", "-q", "-o", "p.svg", "-o", "p.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(path("p.svg"));
    // One line: no declaration, version or size; the viewBox is the 128
    // pixel grid at the photo's own ratio, 451 x 300.
    EXPECT_EQ(count(svg, "\n"), 1u);
    EXPECT_EQ(svg.back(), '\n');
    // The height is 300 * 128 / 451 = 85.1441, written with three decimals.
    EXPECT_EQ(rootOf(svg), "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 85.144\">");
    // Comparing the position with the root tag's length proves two things at once: the tag starts
    // at the first byte, so nothing precedes it, and the background follows it with nothing
    // between.
    EXPECT_EQ(svg.find("<rect width=\"128\" height=\"85.144\" fill=\"#936f56\"/>"), rootOf(svg).size());
    EXPECT_NE(svg.find("<feGaussianBlur stdDeviation=\"4\"/>"), std::string::npos);
    EXPECT_EQ(count(svg, "<ellipse transform=\"translate("), 20u);
    EXPECT_EQ(count(svg, "fill-opacity"), 1u) << "the shapes' one opacity, on their group";
    // One decimal at most (the drawn radii are not whole), but for the
    // viewBox's fitted side and the opacity.
    std::size_t longer = 0;
    // Counts the decimal points with at least two digits behind them. A number has one point, so
    // it counts once however many digits follow.
    for (std::size_t at = svg.find('.'); at != std::string::npos; at = svg.find('.', at + 1))
        longer += at + 2 < svg.size() && std::isdigit(static_cast<unsigned char>(svg[at + 1])) &&
                  std::isdigit(static_cast<unsigned char>(svg[at + 2]));
    // The two allowed forms are counted in the text and not given as a fixed number. Any other
    // number with two or more decimals makes the left side larger.
    EXPECT_EQ(longer, count(svg, "85.144") + count(svg, "\".502\""));
    // The one id, the blur's, starts with the prefix of the shapes.
    const std::vector<std::string> ids = idsOf(svg);
    ASSERT_EQ(ids.size(), 1u);
    // One character p, eight more of the prefix and the five of -blur make 14.
    EXPECT_EQ(ids[0].size(), 14u);
    // Leaves out characters 1 to 8, so the test checks the id's form without fixing that part of
    // the prefix.
    EXPECT_EQ(ids[0].substr(0, 1) + ids[0].substr(9), "p-blur");

    const nlohmann::json document = nlohmann::json::parse(readFile(path("p.json")));
    // The search works on whole pixels, 85 high, while the viewBox above keeps the unrounded
    // 85.144 so that the picture's ratio stays right.
    EXPECT_EQ(document.at("working"), (nlohmann::json{{"width", 128}, {"height", 85}}));
    EXPECT_EQ(document.at("options").at("kinds"), nlohmann::json::array({"rotated_ellipse"}));
    EXPECT_EQ(document.at("shapes").size(), 20u);
    // Made again, the same bytes.
    ASSERT_EQ(run({photo, "--placeholder", "-q", "-o", "again.svg"}).status, 0);
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print two whole documents.
    EXPECT_TRUE(readFile(path("again.svg")) == svg);

    // Every default may be changed.
    const Result own = run({photo, "--placeholder", "-n", "10", "-k", "triangle", "-r", "40", "--blur", "0",
                            "--preserve-aspect-ratio", "xMidYMid slice", "--svg-id-prefix", "hero-", "-q", "-o", "-"});
    ASSERT_EQ(own.status, 0) << own.err;
    // The same rule on a grid of 40: 300 * 40 / 451 = 26.6075, written 26.608.
    EXPECT_EQ(rootOf(own.out), "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 26.608\" "
                               "preserveAspectRatio=\"xMidYMid slice\">");
    EXPECT_EQ(count(own.out, "<polygon points=\""), 10u);
    // Without blur there is no filter, and so no id either, even though a prefix was given.
    EXPECT_EQ(own.out.find("filter"), std::string::npos);
    EXPECT_TRUE(idsOf(own.out).empty());
    // A small grid keeps a decimal: whole numbers would move shapes by up to
    // a 40th of the picture.
    const Result tiny = run({photo, "--placeholder", "-n", "5", "-r", "20", "-q", "-o", "-"});
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_NE(tiny.out.find("viewBox=\"0 0 20 13.304\""), std::string::npos);
    // The default blur follows the grid: 4 at 128 pixels becomes 4 * 20 / 128 = 0.625 at 20, the
    // same softness relative to the picture.
    EXPECT_NE(tiny.out.find("<feGaussianBlur stdDeviation=\".625\"/>"), std::string::npos);

    // A picture with transparency starts from nothing: no background.
    const Result clear = run({std::string(PRIMOVA_TEST_DATA_DIR) + "/horse.png", "--placeholder", "-q", "-o", "-"});
    ASSERT_EQ(clear.status, 0) << clear.err;
    EXPECT_EQ(clear.out.find("<rect"), std::string::npos);
}

TEST_F(Web, SvgsParseInXmllintAndRenderInRsvgConvert)
{
    // Each case needs both programs, so the whole test is skipped if either is absent.
    if (!haveProgram("xmllint") || !haveProgram("rsvg-convert"))
        GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) is not installed";
    // What rsvg-convert should show: the PNG, within the tolerance of the
    // plain SVG's test; a blurred picture of it; or, as it does not
    // animate, the first frame, the start colour alone.
    enum class Shows { Png, Blurred, FirstFrame };
    const struct {
        const char* name;
        std::vector<std::string> args;
        Shows shows;
    } cases[] = {
        {"placeholder without blur", {"--placeholder", "--blur", "0"}, Shows::Png},
        {"placeholder, stretched", {"--placeholder", "--blur", "0", "--preserve-aspect-ratio", "none"}, Shows::Png},
        {"placeholder within bounds", {"--placeholder", "--blur", "0", "--bounds", "10,5,90,95"}, Shows::Png},
        {"placeholder of other kinds", {"--placeholder", "--blur", "0", "-k", "all", "-n", "30"}, Shows::Png},
        {"placeholder", {"--placeholder"}, Shows::Blurred},
        {"placeholder within bounds, blurred", {"--placeholder", "--bounds", "10,5,90,95"}, Shows::Blurred},
        {"blurred", {"-n", "100", "-r", "128", "--blur", "1.5"}, Shows::Blurred},
        {"animated", {"-n", "100", "-r", "128", "--svg-animate", "3"}, Shows::FirstFrame},
        {"animated placeholder", {"--placeholder", "--svg-animate", "2"}, Shows::FirstFrame},
        {"animated within bounds", {"-n", "50", "-r", "64", "--svg-animate", "1", "--bounds", "0,0,50,50"},
         Shows::FirstFrame},
    };
    RgbaImage target = decodeFile(photo);
    // A picture in the photo's average colour stands for a result without any shapes, and is the
    // yardstick for the blurred and the animated cases.
    RgbaImage flat(target.width, target.height);
    flat.bitmap().fill(primova::commonutil::getAverageImageColor(target.bitmap()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The SVG and its reference PNG come from the same run, so any difference is due to how
        // the SVG is drawn and not to another search.
        std::vector<std::string> args = {photo, "-q", "-o", "s.svg", "-o", "s.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Only the parse matters here: --noout prints no document, and the exit status is not zero
        // when the file isn't well formed.
        EXPECT_EQ(std::system(("xmllint --noout " + quoted(path("s.svg"))).c_str()), 0);
        RgbaImage png = decodeFile(path("s.png"));
        RgbaImage picture = rendered("s.svg", png);
        // The sizes are asserted first, as the comparisons below need two pictures of equal size.
        ASSERT_EQ(picture.width, png.width);
        ASSERT_EQ(picture.height, png.height);
        switch (c.shows) {
        case Shows::Png:
            EXPECT_LT(difference(picture, png), 0.025);
            break;
        case Shows::Blurred:
            // Softer than the PNG, yet far closer to it than the flat start.
            EXPECT_GT(difference(picture, png), 0.01);
            // The limit scales with the case: if the flat colour were 0.05 away from the PNG, the
            // blurred picture would have to be within 0.03.
            EXPECT_LT(difference(picture, png), 0.6 * difference(flat, png));
            break;
        case Shows::FirstFrame:
            EXPECT_LT(difference(picture, flat), 0.002);
            // Guards the check above. Were the finished picture itself almost flat, an SVG that
            // showed all its shapes at once could pass as the first frame.
            EXPECT_GT(difference(png, flat), 0.02);
            break;
        }
    }
}

TEST_F(Web, DataUrisOnStandardOutput)
{
    for (const bool placeholder : {true, false}) {
        SCOPED_TRACE(placeholder ? "placeholder" : "plain");
        // The file and standard output come from one run. The file stays a plain SVG and serves as
        // the reference for the decoded URI.
        std::vector<std::string> args = {photo, "-q", "-n", "20", "-o", "s.svg", "-o", "-"};
        if (placeholder)
            args.push_back("--placeholder");
        const Result percent = run(with(args, {"--data-uri"}));
        ASSERT_EQ(percent.status, 0) << percent.err;
        const std::string svg = readFile(path("s.svg"));
        ASSERT_EQ(svg.back(), '\n');
        // The file's final newline isn't part of the document that the URI carries, so it is cut
        // before comparing.
        const std::string document = svg.substr(0, svg.size() - 1);
        // One line: the URI, percent-encoded, its quotes made single.
        const std::string prefix = "data:image/svg+xml,";
        // rfind with position 0 tests only the start of the text, so a prefix found further on
        // doesn't count.
        ASSERT_EQ(percent.out.rfind(prefix, 0), 0u);
        EXPECT_EQ(count(percent.out, "\n"), 1u);
        std::string quotes = document;
        for (char& c : quotes)
            c = c == '"' ? '\'' : c;
        // Takes what lies between the prefix and the closing newline, hence the 1 subtracted from
        // the length.
        EXPECT_TRUE(percentDecoded(percent.out.substr(prefix.size(), percent.out.size() - prefix.size() - 1)) ==
                    quotes);
        // A double quote would end the src attribute around the URI, and a # would start a
        // fragment and cut the picture short.
        EXPECT_EQ(percent.out.find_first_of("\"<>#"), std::string::npos);

        const Result base64 = run(with(args, {"--data-uri=base64"}));
        ASSERT_EQ(base64.status, 0) << base64.err;
        const std::string prefix64 = "data:image/svg+xml;base64,";
        ASSERT_EQ(base64.out.rfind(prefix64, 0), 0u);
        // Base64 hides the quotes from the page, so they stay double and the document is compared
        // unchanged.
        EXPECT_TRUE(base64Decoded(base64.out.substr(prefix64.size(), base64.out.size() - prefix64.size() - 1)) ==
                    document);
        // Base64 turns every 3 bytes into 4. Percent-encoding lengthens only the characters it
        // escapes, which for these SVGs comes out shorter.
        EXPECT_LT(percent.out.size(), base64.out.size());
    }
}

namespace {

// What the page's script wrote into <pre id="out">, from Chromium's DOM.
std::string pageOutput(const std::string& dom)
{
    // Must match the way Chromium writes the tag back out. If it isn't found the result is empty,
    // and the caller's checks on the values then fail.
    const std::string start = "<pre id=\"out\">";
    const std::size_t at = dom.find(start);
    if (at == std::string::npos)
        return {};
    return dom.substr(at + start.size(), dom.find("</pre>", at) - at - start.size());
}

} // namespace

TEST_F(Web, ChromiumShowsTheDataUriAtTheRightSize)
{
    if (!haveProgram("chromium"))
        GTEST_SKIP() << "chromium is not installed";
    // Both forms are made from the same arguments, so they carry the same picture and differ only
    // in encoding.
    const std::vector<std::string> args = {photo, "-q", "--placeholder", "-o", "-"};
    const Result percent = run(with(args, {"--data-uri"}));
    const Result base64 = run(with(args, {"--data-uri=base64"}));
    ASSERT_EQ(percent.status, 0) << percent.err;
    ASSERT_EQ(base64.status, 0) << base64.err;
    // Cuts the newline that ends the output, leaving the bare URI for the src attribute.
    const auto uri = [](const Result& r) { return r.out.substr(0, r.out.size() - 1); };

    // Given only a width, as pages do, each shows at the photo's height; on
    // its own, at the photo's ratio. The script belongs to the test page,
    // not to the pictures.
    const std::string page = "<!doctype html><html><body>"
                             "<img id=\"a\" style=\"width:451px\" src=\"" + uri(percent) + "\">"
                             "<img id=\"b\" style=\"width:902px\" src=\"" + uri(base64) + "\">"
                             "<img id=\"c\" src=\"" + uri(percent) + "\"><pre id=\"out\"></pre><script>"
                             "window.onload = function () {"
                             "  var text = [];"
                             "  ['a', 'b', 'c'].forEach(function (id) {"
                             "    var img = document.getElementById(id);"
                             "    var box = img.getBoundingClientRect();"
                             "    text.push([img.complete, img.naturalWidth, img.naturalHeight, box.width, "
                             "box.height].join(' '));"
                             "  });"
                             "  document.getElementById('out').textContent = text.join(';');"
                             "};</script></body></html>";
    // No virtual time is asked for: the script does its work in the load event, by which time the
    // images have been loaded and their natural sizes are known.
    ASSERT_TRUE(chromium(page, io("dom.html"), false, 0, ""));
    std::istringstream report(pageOutput(readFile(io("dom.html"))));
    // One round per image, in the order a, b, c. The 0 stands for the third, which was given no
    // width, so only its ratio is checked.
    for (const double width : {451.0, 902.0, 0.0}) {
        SCOPED_TRACE(width);
        std::string complete;
        double naturalWidth = 0, naturalHeight = 0, shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE(report >> complete >> naturalWidth >> naturalHeight >> shownWidth >> shownHeight);
        EXPECT_EQ(complete, "true");
        ASSERT_GT(naturalHeight, 0.0);
        // The SVG itself states no width or height, so the browser can take the ratio, about
        // 1.503, only from the viewBox.
        EXPECT_NEAR(naturalWidth / naturalHeight, 451.0 / 300.0, 0.01);
        if (width > 0.0) {
            EXPECT_EQ(shownWidth, width);
            // At 902 pixels wide the image should be 600 high; half a pixel is allowed for
            // rounding in the layout.
            EXPECT_NEAR(shownHeight, width * 300.0 / 451.0, 0.5);
        }
        // Reading a number stops before the semicolon. Left there, it would be read as part of the
        // next word, giving ";true".
        report.ignore(1); // ';'
    }

    // What it shows: the PNG without blur; with it, what rsvg-convert shows.
    for (const char* blur : {"0", "4"}) {
        SCOPED_TRACE(std::string("blur ") + blur);
        // Three outputs of one run: the URI for the page, the PNG as the reference without blur,
        // and the SVG for rsvg-convert.
        const Result r = run({photo, "-q", "--placeholder", "--blur", blur, "--data-uri", "-o", "-", "-o", "s.png",
                              "-o", "s.svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        // No margin and a block image put the picture in the window's corner. With the window at
        // 451 x 300 the screenshot is then exactly the picture, ready to compare with the PNG.
        const std::string shown = "<!doctype html><html><body style=\"margin:0\">"
                                  "<img style=\"width:451px;display:block\" src=\"" + uri(r) + "\"></body></html>";
        ASSERT_TRUE(chromium(shown, io("shot.png"), true, 0, "451,300"));
        RgbaImage shot = decodeFile(io("shot.png"));
        RgbaImage png = decodeFile(path("s.png"));
        ASSERT_EQ(shot.width, png.width);
        ASSERT_EQ(shot.height, png.height);
        if (std::string(blur) == "0") {
            EXPECT_LT(difference(shot, png), 0.025);
        } else if (haveProgram("rsvg-convert")) {
            // Measured: 0.015; the two blur by different approximations.
            RgbaImage picture = rendered("s.svg", png);
            EXPECT_LT(difference(shot, picture), 0.025);
        }
    }
}

TEST_F(Web, ChromiumShowsTheShapesOfAnAnimationInTurn)
{
    if (!haveProgram("chromium"))
        GTEST_SKIP() << "chromium is not installed";
    // 20 shapes over 2 s: shape i appears at (i + 1) / 10 s. The page sets
    // the SVG's clock (paused) to each time, gives it a moment of the
    // page's virtual time to apply, and lists which shapes are visible.
    const Result r = run({photo, "-q", "--placeholder", "--svg-animate", "2", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Apart from the start and the end, each time lies halfway between two appearances, so
    // rounding can't tip a shape over. They should show 0, 0, 1, 10, 19 and 20 shapes; the last
    // one, after the end, checks that the shapes stay.
    const std::vector<double> times = {0.0, 0.05, 0.15, 1.05, 1.95, 2.5};
    // Becomes the body of a script array: 0.000000,0.050000 and so on.
    std::string list;
    for (const double t : times)
        list += (list.empty() ? "" : ",") + std::to_string(t);
    const std::string page = "<!doctype html><html><body>" + r.out + "<pre id=\"out\"></pre><script>"
                             "window.onload = function () {"
                             "  var svg = document.querySelector('svg'), times = [" + list + "], i = 0, out = [];"
                             "  svg.pauseAnimations();"
                             "  function next() {"
                             "    if (i > 0)"
                             "      out.push(Array.prototype.map.call(svg.querySelectorAll('ellipse'), function (e) {"
                             "        return getComputedStyle(e).visibility == 'visible' ? '1' : '0';"
                             "      }).join(''));"
                             "    if (i == times.length) {"
                             "      document.getElementById('out').textContent = out.join(' ');"
                             "      return;"
                             "    }"
                             "    svg.setCurrentTime(times[i++]);"
                             "    setTimeout(next, 50);"
                             "  }"
                             "  next();"
                             "};</script></body></html>";
    // In the script, next() reads the state for the time set by the call before, so the first call
    // only sets one. Six waits of 50 ms take 300 ms, well inside the 10000 allowed.
    ASSERT_TRUE(chromium(page, io("dom.html"), false, 10000, ""));
    std::string expected;
    for (const double t : times) {
        expected += expected.empty() ? "" : " ";
        // Written in milliseconds. At 0.15 s only i = 0 passes, since 100 <= 150 but 200 is not,
        // so the text is a 1 and nineteen 0s.
        for (int i = 0; i < 20; ++i)
            expected += (i + 1) * 100 <= t * 1000.0 ? '1' : '0';
    }
    EXPECT_EQ(pageOutput(readFile(io("dom.html"))), expected);
}

TEST_F(Web, RenderWritesTheRunsOwnWebSvgs)
{
    // A document drawn again gives the SVG its run gave, with the same options.
    const struct {
        // Search options go to the first run only, as their result is in the document. Style
        // options go to both commands, since each draws an SVG.
        std::vector<std::string> search;
        std::vector<std::string> style;
    } cases[] = {
        {{}, {"--placeholder"}},
        {{}, {"--placeholder", "--blur", "1", "--svg-animate", "1.5", "--preserve-aspect-ratio", "none"}},
        {{"-n", "30", "-r", "64"}, {"--svg-animate", "2", "--blur", "0.75"}},
    };
    for (const auto& c : cases) {
        // The number of style arguments, 1, 7 or 4, is enough to tell the cases apart in a
        // failure.
        SCOPED_TRACE(c.style.size());
        std::vector<std::string> args = {photo, "-q", "-o", "run.json", "-o", "run.svg"};
        args.insert(args.end(), c.search.begin(), c.search.end());
        args.insert(args.end(), c.style.begin(), c.style.end());
        ASSERT_EQ(run(args).status, 0);
        std::vector<std::string> render = {"render", "run.json", "-q", "-o", "again.svg"};
        render.insert(render.end(), c.style.begin(), c.style.end());
        const Result r = run(render);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(path("again.svg")) == readFile(path("run.svg")));
    }
    // Uses the run.json that the last case of the loop left behind.
    const Result uri = run({"render", "run.json", "--data-uri", "-o", "-", "-q"});
    ASSERT_EQ(uri.status, 0) << uri.err;
    EXPECT_EQ(uri.out.rfind("data:image/svg+xml,", 0), 0u);

    // A run from a start picture cannot give a placeholder.
    ASSERT_EQ(run({photo, "-q", "-n", "3", "-r", "32", "--start", photo, "-o", "start.json"}).status, 0);
    // The options alone are valid; the refusal comes from what the document records, so the
    // message names the document.
    const Result refused = run({"render", "start.json", "--placeholder", "-o", "p.svg"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--placeholder: the run in start.json started from a picture"), std::string::npos)
        << refused.err;
}

TEST_F(Web, RefusesBadWebOptionsAndWritesNothing)
{
    // Each message is the part of the error text that tells the user what to change, and is
    // searched for after the common prefix has been checked.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"data URI to a file", {"--data-uri", "-o", "out.svg"}, "--data-uri: the URI goes to standard output: give -o -"},
        {"unknown data URI encoding", {"--data-uri=gzip", "-o", "-"}, "--data-uri: 'gzip' is not percent or base64"},
        {"placeholder over a start picture", {"--placeholder", "--start", photo, "-o", "out.svg"},
         "--placeholder: takes no --start picture"},
        {"negative blur", {"--blur", "-1", "-o", "out.svg"}, "--blur: -1 is out of range: give 0 to 10000"},
        {"blur not a number", {"--blur", "soft", "-o", "out.svg"}, "--blur: 'soft' is not a number"},
        {"unknown aspect", {"--preserve-aspect-ratio", "cover", "-o", "out.svg"},
         "'cover' is not none or an alignment such as xMidYMid, with meet or slice"},
        {"no animation time", {"--svg-animate", "0", "-o", "out.svg"},
         "--svg-animate: 0 is out of range: give 0.001 to 86400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A few shapes on a small grid keep the run short should a bad option be accepted after
        // all.
        std::vector<std::string> args = {photo, "-n", "5", "-r", "32"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("primova: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refusal must leave standard output empty, so that a pipe receives no partial document.
        EXPECT_TRUE(r.out.empty());
        // No case may leave a file behind; one that did would make the cases after it fail here
        // too.
        EXPECT_TRUE(files().empty());
    }
}
