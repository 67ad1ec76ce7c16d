// SPDX-License-Identifier: MIT
// load.cpp - the picture pipeline behind primova.load.
#include "load.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <primova/image/decode.h>
#include <primova/image/mask.h>
#include <primova/image/resize.h>
#include <primova/image/transparency.h>
#include <primova/image/working.h>

#include "arguments.h"

namespace primovapy {
namespace {

using primova::image::RgbaImage;

// Holds a buffer export for as long as the bytes are read; a bytearray
// cannot be resized meanwhile.
class BufferView {
public:
    explicit BufferView(py::handle object)
    {
        if (PyObject_GetBuffer(object.ptr(), &m_view, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::type_error("data must be bytes, bytearray or a contiguous memoryview, got " + typeName(object));
        }
    }
    ~BufferView() { PyBuffer_Release(&m_view); }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(m_view.buf); }
    std::size_t size() const { return static_cast<std::size_t>(m_view.len); }

private:
    Py_buffer m_view{};
};

// The premultiplied working picture, straight again. Undoing the
// premultiplication loses the colour under a low alpha (at alpha 1 every
// colour is one of two), so a picture at its full size is decoded again as
// stored: its straight pixels premultiply to exactly the working picture,
// which the verification makes sure of. A resized picture only exists
// premultiplied; it is undone as closely as its 8 bits allow (a channel the
// resize left above its alpha cannot be premultiplied back).
RgbaImage straightPicture(const BufferView& bytes, std::uint64_t maxPixels, primova::image::Size fullSize,
                          RgbaImage working)
{
    if (working.width == fullSize.width && working.height == fullSize.height) {
        RgbaImage whole = primova::image::decodeImage(bytes.data(), bytes.size(), maxPixels);
        bool same = whole.width == working.width && whole.height == working.height &&
                    whole.pixels.size() == working.pixels.size();
        for (std::size_t i = 0; same && i < whole.pixels.size(); i += 4) {
            const std::uint8_t* s = &whole.pixels[i];
            const primova::rgba p = primova::image::premultiplied(primova::rgba{s[0], s[1], s[2], s[3]});
            const std::uint8_t* w = &working.pixels[i];
            same = p.r == w[0] && p.g == w[1] && p.b == w[2] && p.a == w[3];
        }
        if (same)
            return whole;
    }
    primova::image::unpremultiplyAlpha(working);
    return working;
}

// The pipeline's reasons name the tool's option; Python's is a keyword.
std::string pythonWords(std::string reason)
{
    const std::string toolWords = " (see --max-pixels)";
    if (reason.size() >= toolWords.size() &&
        reason.compare(reason.size() - toolWords.size(), toolWords.size(), toolWords) == 0)
        reason.replace(reason.size() - toolWords.size(), toolWords.size(),
                       ": pass a larger max_pixels= (at most " + std::to_string(maxPixelsLimit) + ")");
    return reason;
}

} // namespace

py::tuple loadPicture(py::handle data, std::uint32_t resize, std::uint64_t maxPixels, const std::string& name)
{
    const BufferView bytes(data);
    RgbaImage working;
    primova::image::Size fullSize{0, 0};
    std::string failure;
    {
        py::gil_scoped_release release;
        try {
            // The tool's own intake: decoded straight to the working size
            // (resize 0: full size), premultiplied when transparent. The
            // caller gets it straight; the runner premultiplies it back.
            primova::image::WorkingPicture picture =
                primova::image::decodeWorkingPicture(bytes.data(), bytes.size(), maxPixels, resize);
            fullSize = picture.fullSize;
            working = std::move(picture.image);
            if (picture.transparent)
                working = straightPicture(bytes, maxPixels, fullSize, std::move(working));
        } catch (const primova::image::DecodeError& error) {
            failure = pythonWords(error.what());
        }
    }
    if (!failure.empty())
        throw py::value_error(name.empty() ? failure : name + ": " + failure);
    py::array_t<std::uint8_t> array = imageToArray(working.width, working.height, working.pixels);
    // The caller's own picture, unlike a runner's read-only views.
    array.attr("flags").attr("writeable") = true;
    return py::make_tuple(array, py::make_tuple(fullSize.width, fullSize.height));
}

py::array_t<std::uint8_t> loadMask(py::handle data, std::uint32_t resize, std::uint64_t maxPixels,
                                   py::handle inputSize, py::handle workSize, const std::string& name, bool stretch)
{
    primova::image::Size input{0, 0}, work{0, 0};
    inputSizeArgument(inputSize, input.width, input.height);
    inputSizeArgument(workSize, work.width, work.height);
    const BufferView bytes(data);
    std::vector<std::uint8_t> greys;
    std::string failure;
    {
        py::gil_scoped_release release;
        try {
            greys = primova::image::decodeWorkingMask(
                bytes.data(), bytes.size(), maxPixels, resize, input, work,
                stretch ? primova::image::OtherMaskSize::Stretch : primova::image::OtherMaskSize::Refuse);
        } catch (const primova::image::DecodeError& error) {
            failure = pythonWords(error.what());
        } catch (const primova::image::MaskSizeError& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        throw py::value_error(name.empty() ? failure : name + ": " + failure);
    py::array_t<std::uint8_t> array({py::ssize_t(work.height), py::ssize_t(work.width)});
    std::copy(greys.begin(), greys.end(), array.mutable_data());
    return array;
}

bool appliesOrientation()
{
#if __has_include(<primova/image/orientation.h>)
    return true;
#else
    return false;
#endif
}

} // namespace primovapy
