// SPDX-License-Identifier: MIT
// decodepixels.cpp - decodes test photos of tests/data with the native PNG
// loader into PAM files, for the builds that have no PNG decoder.
//   decodepixels OUTDIR NAME.png...   writes OUTDIR/NAME.pam for each
#include <cstdio>
#include <exception>
#include <string>

#include "pamimage.h"
#include "testimage.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: decodepixels OUTDIR NAME.png...\n");
        return 2;
    }
    try {
        for (int i = 2; i < argc; ++i) {
            std::string name = argv[i];
            const primova_test::Image image = primova_test::loadTestImage(name);
            const std::size_t dot = name.find_last_of('.');
            if (dot != std::string::npos)
                name.erase(dot);
            primova_test::writePam(std::string(argv[1]) + "/" + name + ".pam", image);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "decodepixels: %s\n", error.what());
        return 1;
    }
    return 0;
}
