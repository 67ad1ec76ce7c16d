// SPDX-License-Identifier: MIT
// pamimage.cpp - reading and writing 8-bit RGBA PAM files, header fields in
// any order as Netpbm allows.
#include "pamimage.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace primova_test {

Image readPam(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A file that did not open fails here too. Only the newline is stripped, so a line ending in a
    // carriage return does not match.
    if (!in || !std::getline(in, line) || line != "P7")
        throw std::runtime_error("not a PAM file: " + path);
    Image image;
    // Starting from zero makes a missing field fail the check after the loop.
    unsigned depth = 0, maxval = 0;
    // Reading the ENDHDR line leaves the stream at the first pixel byte. Unknown keys such as
    // TUPLTYPE are skipped.
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "WIDTH")
            fields >> image.width;
        else if (key == "HEIGHT")
            fields >> image.height;
        else if (key == "DEPTH")
            fields >> depth;
        else if (key == "MAXVAL")
            fields >> maxval;
    }
    // If the file ends before ENDHDR, the loop stops with some other text in `line`, which is
    // caught here.
    if (line != "ENDHDR" || depth != 4 || maxval != 255 || image.width == 0 || image.height == 0)
        throw std::runtime_error("not an 8-bit RGBA PAM file: " + path);
    // The cast comes first so that the whole product is computed in size_t; 640 by 480 needs
    // 1228800 bytes.
    image.pixels.resize(std::size_t(image.width) * image.height * 4);
    if (!in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size())))
        throw std::runtime_error("truncated PAM file: " + path);
    return image;
}

void writePam(const std::string& path, const Image& image)
{
    std::ofstream out(path, std::ios::binary);
    // Depth and maxval are fixed to the values readPam demands.
    out << "P7\nWIDTH " << image.width << "\nHEIGHT " << image.height
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
    // Stream failure flags stick, so a failed open still shows here.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace primova_test
