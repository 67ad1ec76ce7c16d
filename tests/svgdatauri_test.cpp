// SPDX-License-Identifier: MIT
// SVG documents as data URIs: percent-encoded and base64.
#include <gtest/gtest.h>

#include <string>

#include <primova/exporter/svgdatauri.h>

using primova::exporter::SvgDataUriEncoding;
using primova::exporter::svgDataUri;

namespace {

// The bytes of a percent-encoded body, as a browser decodes it.
std::string percentDecoded(const std::string& body)
{
    // Output bytes are gathered one by one, so a decoded multi-byte UTF-8 character comes back as
    // its separate bytes.
    std::string bytes;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // An escape needs two characters after the percent sign. The bound lets one at the very
        // end through: for "%3C" the size is 3 and i + 2 is 2. A cut-off escape is copied as it
        // stands.
        if (body[i] == '%' && i + 2 < body.size()) {
            // Base 16 turns "C3" into 195, which the cast stores as one byte. std::stoi throws
            // when no hex digit follows, which fails the test.
            bytes += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own increment passes the percent sign.
            i += 2;
        } else {
            bytes += body[i];
        }
    }
    return bytes;
}

} // namespace

TEST(SvgDataUri, PercentEncodesWhatUrlsAndAttributesNeed)
{
    const std::string prefix = "data:image/svg+xml,";
    const struct {
        std::string name;
        std::string svg;
        std::string body;
    } cases[] = {
        {"markup and fragment signs escaped, double quotes become single",
         "<svg a=\"#1\" b=\"url(#x)\"/>", "%3Csvg a='%231' b='url(%23x)'/%3E"},
        {"a single quote in the text keeps the double quotes, escaped",
         "<t a=\"it's\"/>", "%3Ct a=%22it's%22/%3E"},
        {"spaces and URL punctuation stay", "a b-c_d.e~f!g$h(i)j*k+l,m;n=o:p@q/r?s",
         "a b-c_d.e~f!g$h(i)j*k+l,m;n=o:p@q/r?s"},
        {"percent, ampersand and the characters no URL holds",
         "%&[\\]^`{|}", "%25%26%5B%5C%5D%5E%60%7B%7C%7D"},
        {"newlines, tabs, DEL and UTF-8", "a\n\tb\x7f\xc3\xa9", "a%0A%09b%7F%C3%A9"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uri = svgDataUri(c.svg, SvgDataUriEncoding::PERCENT);
        EXPECT_EQ(uri, prefix + c.body);
        // What a browser reads back: the text, or with ' for " after the swap.
        std::string expected = c.svg;
        // Double quotes are swapped only when the text holds no single quote, so "it's" has to
        // read back unchanged.
        if (c.svg.find('\'') == std::string::npos)
            for (char& ch : expected)
                ch = ch == '"' ? '\'' : ch;
        EXPECT_EQ(percentDecoded(uri.substr(prefix.size())), expected);
        // Safe inside a double-quoted HTML attribute or CSS string.
        EXPECT_EQ(uri.find_first_of("\"<>&#\n"), std::string::npos);
    }
}

TEST(SvgDataUri, Base64)
{
    // Inputs of 6, 5 and 4 bytes end in no, one and two padding signs; the empty text leaves the
    // bare prefix.
    const struct {
        std::string svg;
        std::string body;
    } cases[] = {{"<svg/>", "PHN2Zy8+"}, {"<a/>", "PGEvPg=="}, {"<a />", "PGEgLz4="}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(svgDataUri(c.svg, SvgDataUriEncoding::BASE64), "data:image/svg+xml;base64," + c.body) << c.svg;
}
