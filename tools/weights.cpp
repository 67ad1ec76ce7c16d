// SPDX-License-Identifier: MIT
// weights.cpp - reading --weights.
#include "weights.h"

#include <new>
#include <vector>

#include <primova/image/decode.h>
#include <primova/image/mask.h>

#include "error.h"
#include "input.h"

namespace primova_tool {
namespace {

// Reads the mask named by --weights whole into memory, has the library decode it to greys at the
// working size, and stores them in the run's options with the path as given. Failures become
// ToolErrors that carry the file's display name.
std::vector<std::uint8_t> readWeights(const std::string& path, std::uint64_t maxPixels, std::uint32_t longerSide,
                                      Size inputSize, Size workSize)
{
    const std::string bytes = readInput(path, "a picture");
    try {
        return primova::image::decodeWorkingMask(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                 maxPixels, longerSide, inputSize, workSize,
                                                 primova::image::OtherMaskSize::Refuse);
    } catch (const primova::image::DecodeError& e) {
        throw ToolError(displayName(path), e.what());
    } catch (const primova::image::MaskSizeError& e) {
        // OtherMaskSize::Refuse above leads here: a mask of the wrong size ends with the usage
        // status, unlike a picture that cannot be decoded.
        throw ToolError(displayName(path), e.what(), exitUsage);
    } catch (const std::bad_alloc&) {
        throw ToolError(displayName(path), "not enough memory to decode the picture");
    }
}

} // namespace

void readRunWeights(primova::session::RunOptions& run, const std::string& path, std::uint64_t maxPixels,
                    std::uint32_t longerSide, Size inputSize, Size workSize)
{
    if (path.empty())
        return;
    // If this throws, neither field has been touched, so weights and weightsName stay a matching
    // pair.
    run.weights = readWeights(path, maxPixels, longerSide, inputSize, workSize);
    run.weightsName = path;
}

} // namespace primova_tool
