// SPDX-License-Identifier: MIT
// runner.cpp - the Runner wrapper.
#include "runner.h"

#include <utility>

#include <primova/image/transparency.h>

#include "shapes.h"

namespace primovapy {

using primova::ShapeResult;

namespace {

void premultiply(Image& image)
{
    primova::image::RgbaImage picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = std::move(image.pixels);
    primova::image::premultiplyAlpha(picture);
    image.pixels = std::move(picture.pixels);
}

} // namespace

PyRunner::PyRunner(py::handle target, py::handle start, py::handle seed)
    : m_target(imageArgument(target, "target", minimumTargetSide)),
      m_seed(static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll)))
{
    m_transparent = false;
    for (std::size_t i = 3; i < m_target.pixels.size() && !m_transparent; i += 4)
        m_transparent = m_target.pixels[i] != 255;
    if (m_transparent) {
        m_search = m_target;
        premultiply(m_search);
    }
    const primova::Bitmap targetBitmap = m_transparent ? m_search.bitmap() : m_target.bitmap();
    if (start.is_none()) {
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap);
        // A picture with transparency starts from transparent black, as in the tool.
        if (m_transparent)
            m_runner->getModel().reset(primova::rgba{0, 0, 0, 0});
    } else {
        m_start = imageArgument(start, "start", minimumTargetSide);
        if (m_start->width != m_target.width || m_start->height != m_target.height)
            throw py::value_error("start must have the target's size " + std::to_string(m_target.width) + " x " +
                                  std::to_string(m_target.height) + ", got " + std::to_string(m_start->width) +
                                  " x " + std::to_string(m_start->height));
        premultiply(*m_start);
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap, m_start->bitmap());
    }
}

py::object PyRunner::step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                          py::handle workers, py::handle threads, py::handle bounds)
{
    const primova::ImageRunnerOptions options =
        stepOptions(kinds, alpha, candidates, mutations, workers, threads, bounds);
    std::vector<ShapeResult> kept = stepOnce(options);
    return kept.empty() ? py::none() : py::cast(PyShape{kept.front()});
}

std::vector<py::object> PyRunner::run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                      py::handle mutations, py::handle workers, py::handle threads,
                                      py::handle bounds, py::handle progress)
{
    const long long n = integerArgument(count, "n", 0, 0x7FFFFFFFll);
    const primova::ImageRunnerOptions options =
        stepOptions(kinds, alpha, candidates, mutations, workers, threads, bounds);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable or None, got " + typeName(progress));
    std::vector<ShapeResult> kept;
    for (long long i = 1; i <= n; ++i) {
        for (ShapeResult& result : stepOnce(options))
            kept.push_back(std::move(result));
        if (!progress.is_none())
            progress(i, n, score());
        // Ctrl-C lands between steps: a step itself runs without the GIL.
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    }
    return wrapResults(kept);
}

double PyRunner::score()
{
    return locked([&] { return m_runner->getModel().getCurrentScore(); });
}

py::array_t<std::uint8_t> PyRunner::current()
{
    std::vector<std::uint8_t> pixels = locked([&] {
        const primova::Bitmap& bitmap = m_runner->getCurrent();
        return std::vector<std::uint8_t>(bitmap.data(), bitmap.data() + bitmap.size());
    });
    // The search's picture may be premultiplied; the caller gets it straight.
    primova::image::RgbaImage straight;
    straight.width = m_target.width;
    straight.height = m_target.height;
    straight.pixels = std::move(pixels);
    primova::image::unpremultiplyAlpha(straight);
    pixels = std::move(straight.pixels);
    return imageToArray(m_target.width, m_target.height, pixels);
}

py::array_t<std::uint8_t> PyRunner::target() const
{
    return imageToArray(m_target.width, m_target.height, m_target.pixels);
}

std::vector<ShapeResult> PyRunner::resultList()
{
    return locked([&] { return m_results; });
}

std::vector<py::object> PyRunner::results()
{
    return wrapResults(resultList());
}

std::string PyRunner::repr()
{
    return "<primova.Runner " + std::to_string(width()) + "x" + std::to_string(height()) + ", " +
           std::to_string(resultList().size()) + " shapes, score " + std::string(py::str(py::float_(score()))) + ">";
}

void PyRunner::setSeed(py::handle seed)
{
    m_seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll));
}

std::vector<ShapeResult> PyRunner::stepOnce(primova::ImageRunnerOptions options)
{
    return locked([&] {
        options.randomSeed = m_seed;
        std::vector<ShapeResult> kept = m_runner->step(options);
        m_results.insert(m_results.end(), kept.begin(), kept.end());
        return kept;
    });
}

std::vector<ShapeResult> resultsOf(py::handle results)
{
    if (py::isinstance<PyRunner>(results))
        return results.cast<PyRunner&>().resultList();
    return resultsArgument(results);
}

std::uint32_t sizeArgument(py::handle value, py::handle results, const char* name, bool isWidth)
{
    if (value.is_none()) {
        if (py::isinstance<PyRunner>(results)) {
            const PyRunner& runner = results.cast<PyRunner&>();
            return isWidth ? runner.width() : runner.height();
        }
        throw py::type_error(std::string(name) + " is required unless results is a Runner");
    }
    return static_cast<std::uint32_t>(integerArgument(value, name, 0, 0xFFFFFFFFll));
}

} // namespace primovapy
