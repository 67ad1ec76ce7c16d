// SPDX-License-Identifier: MIT
// options_fuzzer.cpp - libFuzzer target over the tool's command line: the
// input, split at NUL bytes, is the argument list of "primova" or (when it
// starts with "render") of "primova render". Every line must either parse
// or be refused with an exit status or a ToolError; a crash, a sanitizer
// report or another exception is a bug. The parser only reads its
// arguments: it opens no file. Usage errors and --help are printed, so
// scripts/fuzz.sh runs it with -close_fd_mask=3 (libFuzzer and the
// sanitizers keep their own copy of standard error).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../error.h"
#include "../options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> words{"primova"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() || words.size() == 1)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const bool render = words.size() > 1 && words[1] == "render";
    primova_tool::Options options;
    try {
        const int status = render ? primova_tool::parseRenderOptions(int(argv.size()) - 2, argv.data() + 1, options)
                                  : primova_tool::parseOptions(int(argv.size()) - 1, argv.data(), options);
        if (status != -1 && status != primova_tool::exitSuccess && status != primova_tool::exitUsage)
            __builtin_trap();
    } catch (const primova_tool::ToolError&) {
    }
    return 0;
}
