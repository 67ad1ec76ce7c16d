// SPDX-License-Identifier: MIT
// workingwhole.cpp - the working picture of a picture already decoded whole:
// only the standard library, so the WebAssembly build compiles it too.
#include <primova/image/working.h>

#include <algorithm>

#include <primova/image/transparency.h>

#include "working_p.h"

namespace primova::image {

Size workingSize(Size upright, std::uint32_t longerSide)
{
    if (longerSide == 0 || std::max(upright.width, upright.height) <= longerSide)
        return upright;
    return fitLongerSide(upright, longerSide);
}

WorkingPicture workingPictureOf(RgbaImage whole, std::uint32_t longerSide)
{
    WorkingPicture result;
    result.fullSize = {whole.width, whole.height};
    result.transparent = hasTransparency(whole);
    if (result.transparent)
        premultiplyAlpha(whole);
    const Size work = workingSize(result.fullSize, longerSide);
    result.image = resizeImage(whole, work.width, work.height);
    return result;
}

} // namespace primova::image
