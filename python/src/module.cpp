// SPDX-License-Identifier: MIT
// module.cpp - the primova._primova extension: the library behind a numpy API.
//
// Everything a caller passes in is checked here before it reaches the
// library, whose precondition failures abort the process: a Python caller
// must only ever see exceptions. Images are copied into stores that the
// runner owns, so the caller's arrays may go away at any time.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <primova/primova.h>

namespace py = pybind11;

namespace {

using primova::ShapeResult;
using primova::ShapeTypes;

constexpr std::uint32_t allKinds = 511;
// Searches per step. The shapes depend on it, so the default is a fixed
// number, not the core count: the library's, as in the command-line tool.
constexpr std::uint32_t defaultWorkers = primova::ImageRunnerOptions{}.threadCount;
// More workers than this only cost memory (each one copies the image), and
// more threads than workers have nothing to do.
constexpr long long maxWorkers = 1024;
constexpr long long maxThreads = 1024;

// ---------------------------------------------------------------------------
// Argument checks

std::string typeName(py::handle object)
{
    return py::str(py::type::handle_of(object).attr("__name__"));
}

// An integer argument (Python int, numpy integer, anything with __index__;
// not bool, not float) within [low, high].
long long integerArgument(py::handle value, const char* name, long long low, long long high)
{
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, got " + typeName(value));
    py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || result < low || result > high)
        throw py::value_error(std::string(name) + " must be between " + std::to_string(low) + " and " +
                              std::to_string(high) + ", got " + std::string(py::str(number)));
    return result;
}

double realArgument(py::handle value, const char* name)
{
    if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must hold numbers, got " + typeName(value));
    const double result = PyFloat_AsDouble(value.ptr());
    if (result == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must hold numbers, got " + typeName(value));
    }
    return result;
}

// An RGBA pixel store copied out of an (H, W, 3) or (H, W, 4) uint8 array.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    primova::Bitmap bitmap() { return primova::Bitmap(width, height, pixels.data()); }
};

Image imageArgument(py::handle object, const char* name, std::uint32_t minimumSide)
{
    if (object.is_none())
        throw py::type_error(std::string(name) + " must be an image array, got None");
    py::array array;
    if (py::isinstance<py::array>(object)) {
        array = py::reinterpret_borrow<py::array>(object);
    } else {
        // Lists, PIL images and anything else numpy can turn into an array.
        try {
            array = py::module_::import("numpy").attr("asarray")(object);
        } catch (py::error_already_set&) {
            throw py::type_error(std::string(name) + " must be an image array, got " + typeName(object));
        }
    }
    const py::dtype dtype = array.dtype();
    if (dtype.kind() != 'u' || dtype.itemsize() != 1)
        throw py::type_error(std::string(name) + " must have dtype uint8, got " + std::string(py::str(static_cast<const py::handle&>(dtype))));
    if (array.ndim() != 3)
        throw py::value_error(std::string(name) + " must have shape (height, width, 3) or (height, width, 4), got " +
                              std::to_string(array.ndim()) + " dimensions");
    const py::ssize_t height = array.shape(0), width = array.shape(1), channels = array.shape(2);
    if (channels != 3 && channels != 4)
        throw py::value_error(std::string(name) + " must have 3 (RGB) or 4 (RGBA) channels, got " +
                              std::to_string(channels));
    if (width < minimumSide || height < minimumSide)
        throw py::value_error(std::string(name) + " must be at least " + std::to_string(minimumSide) + " x " +
                              std::to_string(minimumSide) + " pixels, got " + std::to_string(width) + " x " +
                              std::to_string(height));
    // The library indexes pixel bytes in 32 bits.
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4ull > 0xFFFFFFFFull)
        throw py::value_error(std::string(name) + " is too large: width * height * 4 must fit in 32 bits");

    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    std::uint8_t* out = image.pixels.data();
    if (channels == 4 && (array.flags() & py::array::c_style) != 0) {
        if (!image.pixels.empty())
            std::memcpy(out, array.data(), image.pixels.size());
        return image;
    }
    // Any strides, and RGB gets alpha 255.
    const auto view = array.unchecked<std::uint8_t, 3>();
    for (py::ssize_t y = 0; y < height; ++y)
        for (py::ssize_t x = 0; x < width; ++x) {
            for (py::ssize_t c = 0; c < channels; ++c)
                *out++ = view(y, x, c);
            if (channels == 3)
                *out++ = 255;
        }
    return image;
}

py::array_t<std::uint8_t> imageToArray(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels)
{
    py::array_t<std::uint8_t> array({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width),
                                     static_cast<py::ssize_t>(4)});
    if (!pixels.empty())
        std::memcpy(array.mutable_data(), pixels.data(), pixels.size());
    array.attr("flags").attr("writeable") = false;
    return array;
}

std::string kindName(ShapeTypes type)
{
    for (const auto& entry : primova::shapeTypeNames)
        if (entry.first == type)
            return entry.second;
    return "unknown";
}

std::string kindList()
{
    std::string names;
    for (const auto& entry : primova::shapeTypeNames)
        names += (names.empty() ? "" : ", ") + entry.second;
    return names;
}

std::uint32_t kindBit(const std::string& name)
{
    if (name == "all")
        return allKinds;
    for (const auto& entry : primova::shapeTypeNames)
        if (entry.second == name)
            return entry.first;
    throw py::value_error("kinds: unknown shape kind '" + name + "'; expected \"all\" or one of " + kindList());
}

std::uint32_t kindsFromString(const std::string& text)
{
    // "triangle", "all", or a comma-separated list such as "circle,ellipse".
    std::uint32_t bits = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto first = name.find_first_not_of(" \t");
        const auto last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        bits |= kindBit(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return bits;
}

// A non-empty set of kinds. Never 0: the library reads 0 as "all", which an
// empty list must not silently mean.
ShapeTypes kindsArgument(py::handle kinds)
{
    std::uint32_t bits = 0;
    if (py::isinstance<py::str>(kinds)) {
        bits = kindsFromString(kinds.cast<std::string>());
    } else {
        py::iterator iterator;
        try {
            iterator = py::iter(kinds);
        } catch (py::error_already_set&) {
            throw py::type_error("kinds must be a kind name, a list of kind names or \"all\", got " + typeName(kinds));
        }
        for (py::handle item : iterator) {
            if (!py::isinstance<py::str>(item))
                throw py::type_error("kinds must hold kind names (str), got " + typeName(item));
            bits |= kindBit(item.cast<std::string>());
        }
        if (bits == 0)
            throw py::value_error("kinds must name at least one kind");
    }
    return static_cast<ShapeTypes>(bits);
}

primova::ImageRunnerShapeBoundsOptions boundsArgument(py::handle bounds)
{
    primova::ImageRunnerShapeBoundsOptions result{false, 0.0, 0.0, 100.0, 100.0};
    if (bounds.is_none())
        return result;
    if (py::isinstance<py::str>(bounds) || !py::isinstance<py::sequence>(bounds))
        throw py::type_error("bounds must be None or a sequence (x1, y1, x2, y2) of percentages, got " +
                             typeName(bounds));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(bounds);
    if (sequence.size() != 4)
        throw py::value_error("bounds must hold 4 values (x1, y1, x2, y2), got " + std::to_string(sequence.size()));
    double values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        values[i] = realArgument(sequence[i], "bounds");
        // Percentages of the image; also keeps the pixel bounds far from
        // 32-bit overflow.
        if (!(values[i] >= 0.0 && values[i] <= 100.0))
            throw py::value_error("bounds values must be percentages between 0 and 100, got " +
                                  std::string(py::str(py::float_(values[i]))));
    }
    result.enabled = true;
    result.x1Percent = values[0];
    result.y1Percent = values[1];
    result.x2Percent = values[2];
    result.y2Percent = values[3];
    return result;
}

primova::ImageRunnerOptions stepOptions(py::handle kinds, py::handle alpha, py::handle candidates,
                                        py::handle mutations, py::handle workers, py::handle threads,
                                        py::handle bounds)
{
    primova::ImageRunnerOptions options;
    options.shapeKinds = kindsArgument(kinds);
    options.opacity = static_cast<std::uint8_t>(integerArgument(alpha, "alpha", 1, 255));
    options.candidateCount = static_cast<std::uint32_t>(integerArgument(candidates, "candidates", 0, 0xFFFFFFFDll));
    options.mutationLimit = static_cast<std::uint32_t>(integerArgument(mutations, "mutations", 0, 0xFFFFFFFFll));
    options.threadCount = static_cast<std::uint32_t>(integerArgument(workers, "workers", 1, maxWorkers));
    options.threadLimit = static_cast<std::uint32_t>(integerArgument(threads, "threads", 0, maxThreads));
    options.placementBounds = boundsArgument(bounds);
    return options;
}

// ---------------------------------------------------------------------------
// Shapes

// Every field of a shape in declaration order (a polyline's points
// flattened); unlike the raw shape data, corners are kept as they are held.
std::vector<float> shapeFields(const primova::Shape& shape)
{
    using namespace primova;
    switch (shape.getType()) {
    case RECTANGLE: {
        const auto& s = static_cast<const Rectangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2};
    }
    case ROTATED_RECTANGLE: {
        const auto& s = static_cast<const RotatedRectangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2, s.angle};
    }
    case TRIANGLE: {
        const auto& s = static_cast<const Triangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
    }
    case ELLIPSE: {
        const auto& s = static_cast<const Ellipse&>(shape);
        return {s.x, s.y, s.rx, s.ry};
    }
    case ROTATED_ELLIPSE: {
        const auto& s = static_cast<const RotatedEllipse&>(shape);
        return {s.x, s.y, s.rx, s.ry, s.angle};
    }
    case CIRCLE: {
        const auto& s = static_cast<const Circle&>(shape);
        return {s.x, s.y, s.r};
    }
    case LINE: {
        const auto& s = static_cast<const Line&>(shape);
        return {s.x1, s.y1, s.x2, s.y2};
    }
    case QUADRATIC_BEZIER: {
        const auto& s = static_cast<const QuadraticBezier&>(shape);
        return {s.cx, s.cy, s.x1, s.y1, s.x2, s.y2};
    }
    case POLYLINE: {
        std::vector<float> fields;
        for (const auto& point : static_cast<const Polyline&>(shape).points) {
            fields.push_back(point.first);
            fields.push_back(point.second);
        }
        return fields;
    }
    }
    throw py::value_error("unknown shape type");
}

std::shared_ptr<primova::Shape> shapeFromFields(std::uint32_t code, const std::vector<float>& f)
{
    using namespace primova;
    auto expect = [&](std::size_t count) {
        if (f.size() != count)
            throw py::value_error("shape state of kind " + kindName(static_cast<ShapeTypes>(code)) + " must hold " +
                                  std::to_string(count) + " values");
    };
    switch (code) {
    case RECTANGLE:
        expect(4);
        return std::make_shared<Rectangle>(f[0], f[1], f[2], f[3]);
    case ROTATED_RECTANGLE:
        expect(5);
        return std::make_shared<RotatedRectangle>(f[0], f[1], f[2], f[3], f[4]);
    case TRIANGLE:
        expect(6);
        return std::make_shared<Triangle>(f[0], f[1], f[2], f[3], f[4], f[5]);
    case ELLIPSE:
        expect(4);
        return std::make_shared<Ellipse>(f[0], f[1], f[2], f[3]);
    case ROTATED_ELLIPSE:
        expect(5);
        return std::make_shared<RotatedEllipse>(f[0], f[1], f[2], f[3], f[4]);
    case CIRCLE:
        expect(3);
        return std::make_shared<Circle>(f[0], f[1], f[2]);
    case LINE:
        expect(4);
        return std::make_shared<Line>(f[0], f[1], f[2], f[3]);
    case QUADRATIC_BEZIER:
        expect(6);
        return std::make_shared<QuadraticBezier>(f[0], f[1], f[2], f[3], f[4], f[5]);
    case POLYLINE: {
        if (f.size() % 2 != 0)
            throw py::value_error("shape state of kind polyline must hold an even number of values");
        std::vector<std::pair<float, float>> points;
        for (std::size_t i = 0; i < f.size(); i += 2)
            points.emplace_back(f[i], f[i + 1]);
        return std::make_shared<Polyline>(points);
    }
    default:
        throw py::value_error("unknown shape type code " + std::to_string(code));
    }
}

// One kept shape. Immutable from Python; copies share the library's shape.
struct PyShape {
    ShapeResult result;
};

py::tuple floatTuple(const std::vector<float>& values)
{
    py::tuple tuple(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        tuple[i] = py::float_(static_cast<double>(values[i]));
    return tuple;
}

py::tuple colorTuple(primova::rgba color)
{
    return py::make_tuple(int(color.r), int(color.g), int(color.b), int(color.a));
}

std::vector<ShapeResult> resultsArgument(py::handle results)
{
    if (py::isinstance<py::str>(results))
        throw py::type_error("results must be an iterable of primova.Shape, got str");
    py::iterator iterator;
    try {
        iterator = py::iter(results);
    } catch (py::error_already_set&) {
        throw py::type_error("results must be an iterable of primova.Shape, got " + typeName(results));
    }
    std::vector<ShapeResult> list;
    for (py::handle item : iterator) {
        if (!py::isinstance<PyShape>(item))
            throw py::type_error("results must hold primova.Shape objects, got " + typeName(item));
        list.push_back(item.cast<const PyShape&>().result);
    }
    return list;
}

std::vector<py::object> wrapResults(const std::vector<ShapeResult>& results)
{
    std::vector<py::object> list;
    list.reserve(results.size());
    for (const ShapeResult& result : results)
        list.push_back(py::cast(PyShape{result}));
    return list;
}

// ---------------------------------------------------------------------------
// Runner

class PyRunner {
public:
    PyRunner(py::handle target, py::handle start, py::handle seed)
        : m_target(imageArgument(target, "target", 2)),
          m_seed(static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll)))
    {
        const primova::Bitmap targetBitmap = m_target.bitmap();
        if (start.is_none()) {
            m_runner = std::make_unique<primova::ImageRunner>(targetBitmap);
        } else {
            m_start = imageArgument(start, "start", 2);
            if (m_start->width != m_target.width || m_start->height != m_target.height)
                throw py::value_error("start must have the target's size " + std::to_string(m_target.width) + " x " +
                                      std::to_string(m_target.height) + ", got " + std::to_string(m_start->width) +
                                      " x " + std::to_string(m_start->height));
            m_runner = std::make_unique<primova::ImageRunner>(targetBitmap, m_start->bitmap());
        }
    }

    py::object step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                    py::handle workers, py::handle threads, py::handle bounds)
    {
        const primova::ImageRunnerOptions options =
            stepOptions(kinds, alpha, candidates, mutations, workers, threads, bounds);
        std::vector<ShapeResult> kept = stepOnce(options);
        return kept.empty() ? py::none() : py::cast(PyShape{kept.front()});
    }

    std::vector<py::object> run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                py::handle mutations, py::handle workers, py::handle threads, py::handle bounds,
                                py::handle progress)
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

    double score()
    {
        return locked([&] { return m_runner->getModel().getCurrentScore(); });
    }

    py::array_t<std::uint8_t> current()
    {
        std::vector<std::uint8_t> pixels = locked([&] {
            const primova::Bitmap& bitmap = m_runner->getCurrent();
            return std::vector<std::uint8_t>(bitmap.data(), bitmap.data() + bitmap.size());
        });
        return imageToArray(m_target.width, m_target.height, pixels);
    }

    py::array_t<std::uint8_t> target() const { return imageToArray(m_target.width, m_target.height, m_target.pixels); }

    std::vector<ShapeResult> resultList()
    {
        return locked([&] { return m_results; });
    }

    std::vector<py::object> results() { return wrapResults(resultList()); }

    std::uint32_t width() const { return m_target.width; }
    std::uint32_t height() const { return m_target.height; }
    std::uint32_t seed() const { return m_seed; }
    void setSeed(py::handle seed) { m_seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll)); }

private:
    // Runs f without the GIL while holding the runner's lock. The lock is
    // only ever held without the GIL, so the two cannot deadlock; it keeps a
    // step in one Python thread apart from a step or a read in another.
    template <class F>
    auto locked(F f) -> decltype(f())
    {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> guard(m_lock);
        return f();
    }

    std::vector<ShapeResult> stepOnce(primova::ImageRunnerOptions options)
    {
        return locked([&] {
            options.randomSeed = m_seed;
            std::vector<ShapeResult> kept = m_runner->step(options);
            m_results.insert(m_results.end(), kept.begin(), kept.end());
            return kept;
        });
    }

    // The stores are declared before the runner, which views them.
    Image m_target;
    std::optional<Image> m_start;
    std::unique_ptr<primova::ImageRunner> m_runner;
    std::vector<ShapeResult> m_results;
    std::uint32_t m_seed;
    std::mutex m_lock;
};

// A Runner passed where results or an image are expected stands for its
// results or its current image.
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

} // namespace

PYBIND11_MODULE(_primova, m)
{
    m.doc() = "The compiled core of primova; use the primova package, which re-exports it.";
    // Each docstring starts with a Python signature ("name(args)\n--\n\n"),
    // which inspect.signature and help() read; pybind11's own would show the
    // C++ argument types.
    py::options docOptions;
    docOptions.disable_function_signatures();
    m.attr("LIBRARY_VERSION") = primova::versionString();
    m.attr("DEFAULT_WORKERS") = defaultWorkers;

    py::list names;
    for (const auto& entry : primova::shapeTypeNames)
        names.append(entry.second);
    m.attr("KINDS") = py::tuple(names);

    py::class_<PyShape>(m, "Shape", R"doc(
A shape kept by a step: its kind, geometry, colour and the score after it.

Shapes are immutable values. They compare equal when kind, data, colour and
score are equal, and they pickle.
)doc")
        .def_property_readonly(
            "kind", [](const PyShape& s) { return kindName(s.result.shape->getType()); },
            "The kind's name, one of primova.KINDS, e.g. 'triangle'.")
        .def_property_readonly(
            "code", [](const PyShape& s) { return static_cast<std::uint32_t>(s.result.shape->getType()); },
            "The kind's type code (1, 2, 4, ..., 256), as written by to_json and to_shape_array.")
        .def_property_readonly(
            "data", [](const PyShape& s) { return floatTuple(primova::getRawShapeData(*s.result.shape)); },
            R"doc(The raw shape data, a tuple of floats.

Layouts: rectangle x1 y1 x2 y2 (lower corner first), rotated_rectangle the
same plus angle, triangle x1 y1 x2 y2 x3 y3, ellipse x y rx ry,
rotated_ellipse x y rx ry angle, circle x y r, line x1 y1 x2 y2,
quadratic_bezier start, control, end, polyline x0 y0 x1 y1 ... Angles in
degrees, coordinates in pixels.)doc")
        .def_property_readonly(
            "color", [](const PyShape& s) { return colorTuple(s.result.color); },
            "The colour as an (r, g, b, a) tuple of ints; a is the alpha it was drawn with.")
        .def_property_readonly(
            "score", [](const PyShape& s) { return s.result.score; },
            "The score of the current image after this shape was drawn (0 = identical to the target).")
        .def("__eq__",
             [](const PyShape& a, py::object other) -> py::object {
                 if (!py::isinstance<PyShape>(other))
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 const PyShape& b = other.cast<const PyShape&>();
                 return py::bool_(a.result.shape->getType() == b.result.shape->getType() &&
                                  primova::getRawShapeData(*a.result.shape) ==
                                      primova::getRawShapeData(*b.result.shape) &&
                                  a.result.color == b.result.color && a.result.score == b.result.score);
             })
        .def("__hash__",
             [](const PyShape& s) {
                 return py::hash(py::make_tuple(static_cast<std::uint32_t>(s.result.shape->getType()),
                                                floatTuple(primova::getRawShapeData(*s.result.shape)),
                                                colorTuple(s.result.color), s.result.score));
             })
        .def("__repr__",
             [](const PyShape& s) {
                 return "Shape(kind=" + std::string(py::repr(py::str(kindName(s.result.shape->getType())))) +
                        ", data=" + std::string(py::repr(floatTuple(primova::getRawShapeData(*s.result.shape)))) +
                        ", color=" + std::string(py::repr(colorTuple(s.result.color))) +
                        ", score=" + std::string(py::repr(py::float_(s.result.score))) + ")";
             })
        .def(py::pickle(
            [](const PyShape& s) {
                return py::make_tuple(static_cast<std::uint32_t>(s.result.shape->getType()),
                                      floatTuple(shapeFields(*s.result.shape)), colorTuple(s.result.color),
                                      s.result.score);
            },
            [](py::tuple state) {
                if (state.size() != 4)
                    throw py::value_error("bad Shape state");
                const auto code = state[0].cast<std::uint32_t>();
                const auto fields = state[1].cast<std::vector<float>>();
                const auto color = state[2].cast<std::vector<int>>();
                if (color.size() != 4)
                    throw py::value_error("bad Shape state");
                for (int channel : color)
                    if (channel < 0 || channel > 255)
                        throw py::value_error("bad Shape state");
                const primova::rgba rgba{static_cast<std::uint8_t>(color[0]), static_cast<std::uint8_t>(color[1]),
                                         static_cast<std::uint8_t>(color[2]), static_cast<std::uint8_t>(color[3])};
                return PyShape{ShapeResult{state[3].cast<double>(), rgba, shapeFromFields(code, fields)}};
            }));

    // The signature lines show the default worker count, so they are built
    // from the constant. Static: the strings must outlive the definitions.
    static const std::string workersDefault = std::to_string(defaultWorkers);
    static const std::string stepDoc =
        "step($self, /, *, kinds='all', alpha=128, candidates=50, mutations=100, workers=" + workersDefault +
        ", threads=0, bounds=None)\n--\n\n" + R"doc(Adds at most one shape and returns it, or None when the best shape found did not
lower the score (the current image is then unchanged).

kinds: a kind name ('triangle'), a list of names, a comma-separated string
or 'all'. alpha: the shapes' opacity, 1 to 255. candidates: random shapes
tried per step and search (each search tries candidates + 2). mutations:
failed mutations in a row that end a hill climb. workers: searches per
step, 1 to 1024 (default primova.DEFAULT_WORKERS); it changes the shapes.
threads: the threads that run those searches, 0 for every hardware thread,
at most 1024; it never changes the shapes, only the speed. bounds: None or
(x1, y1, x2, y2) in percent (0 to 100) of the image, the area where shapes
are placed.)doc";
    static const std::string runDoc =
        "run($self, /, n, *, kinds='all', alpha=128, candidates=50, mutations=100, workers=" + workersDefault +
        ", threads=0, bounds=None, progress=None)\n--\n\n" + R"doc(Runs n steps with the options of step() and returns the list of shapes kept.

progress, if given, is called as progress(i, n, score) after step i (1 to n).
Ctrl-C between two steps raises KeyboardInterrupt; shapes kept until then
stay in results.)doc";

    py::class_<PyRunner>(m, "Runner", R"doc(
Runner(target, start=None, seed=0)

Approximates a target image with shapes, one step at a time.

target: an (H, W, 3) or (H, W, 4) uint8 array (RGB gets alpha 255), at least
2 x 2. start: an optional starting image of the same size; without one the
current image starts as the target's average colour. Both are copied, so the
caller's arrays may change or go away. seed: the base seed (0 to 2**32 - 1),
set before every step; the same images, seed and options give the same
shapes, bit for bit, on any machine. Of the step options, workers changes
the shapes and threads never does.

A runner runs one step at a time; steps and reads from other Python threads
wait for it. The GIL is released while a step runs, so runners in different
threads run in parallel.
)doc")
        .def(py::init<py::handle, py::handle, py::handle>(), py::arg("target"), py::arg("start") = py::none(),
             py::arg("seed") = 0, "__init__(self, target, start=None, seed=0)\n--\n\nSee help(primova.Runner).")
        .def("step", &PyRunner::step, py::kw_only(), py::arg("kinds") = "all", py::arg("alpha") = 128,
             py::arg("candidates") = 50, py::arg("mutations") = 100, py::arg("workers") = defaultWorkers,
             py::arg("threads") = 0, py::arg("bounds") = py::none(), stepDoc.c_str())
        .def("run", &PyRunner::run, py::arg("n"), py::kw_only(), py::arg("kinds") = "all", py::arg("alpha") = 128,
             py::arg("candidates") = 50, py::arg("mutations") = 100, py::arg("workers") = defaultWorkers,
             py::arg("threads") = 0, py::arg("bounds") = py::none(), py::arg("progress") = py::none(),
             runDoc.c_str())
        .def_property_readonly("score", &PyRunner::score,
                               "The current image's score against the target: 0 (identical) to 1.")
        .def_property_readonly("current", &PyRunner::current,
                               "A read-only copy of the current image, an (H, W, 4) uint8 array.")
        .def_property_readonly("target", &PyRunner::target,
                               "A read-only copy of the target as RGBA, an (H, W, 4) uint8 array.")
        .def_property_readonly("results", &PyRunner::results, "A new list of every shape kept so far, in order.")
        .def_property_readonly("width", &PyRunner::width, "The target's width in pixels.")
        .def_property_readonly("height", &PyRunner::height, "The target's height in pixels.")
        .def_property("seed", &PyRunner::seed, &PyRunner::setSeed, "The base seed used by the next steps.")
        .def("__repr__", [](PyRunner& r) {
            return "<primova.Runner " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + ", " +
                   std::to_string(r.results().size()) + " shapes, score " +
                   std::string(py::str(py::float_(r.score()))) + ">";
        });

    m.def(
        "_to_svg",
        [](py::handle results, py::handle width, py::handle height, bool polygonEllipses) {
            primova::exporter::SVGExportOptions options;
            options.rotatedEllipseForm = polygonEllipses ? primova::exporter::RotatedEllipseSvgForm::POINT_POLYGON
                                                         : primova::exporter::RotatedEllipseSvgForm::GROUP_TRANSFORM;
            const std::uint32_t w = sizeArgument(width, results, "width", true);
            const std::uint32_t h = sizeArgument(height, results, "height", false);
            return primova::exporter::exportSVG(resultsOf(results), w, h, options);
        },
        py::arg("results"), py::arg("width"), py::arg("height"), py::arg("polygon_ellipses"),
        "_to_svg(results, width, height, polygon_ellipses)\n--\n\nThe library's SVG document; primova.to_svg wraps it.");

    m.def(
        "to_json", [](py::handle results) { return primova::exporter::exportShapeJson(resultsOf(results)); },
        py::arg("results"),
        R"doc(to_json(results)
--

The results as the library's JSON document (a str):
{"shapes":[{"type":code, "data":[...], "color":[r,g,b,a], "score":s}, ...]}.
results: an iterable of Shape, or a Runner for its results.)doc");

    m.def(
        "to_shape_array", [](py::handle results) { return primova::exporter::exportShapeArray(resultsOf(results)); },
        py::arg("results"),
        R"doc(to_shape_array(results)
--

The results as shape array text (a str): three lines per shape, the type code,
the raw data separated by commas, and r,g,b,a. No trailing newline.
results: an iterable of Shape, or a Runner for its results.)doc");

    m.def(
        "to_bmp",
        [](py::handle image) {
            std::string bytes;
            if (py::isinstance<PyRunner>(image)) {
                py::array current = image.cast<PyRunner&>().current();
                Image copy = imageArgument(current, "image", 0);
                bytes = primova::exporter::exportBMP(copy.bitmap());
            } else {
                Image copy = imageArgument(image, "image", 0);
                bytes = primova::exporter::exportBMP(copy.bitmap());
            }
            return py::bytes(bytes);
        },
        py::arg("image"),
        R"doc(to_bmp(image)
--

The image as a 24-bit Windows BMP file (bytes); alpha is dropped.
image: an (H, W, 3) or (H, W, 4) uint8 array, or a Runner for its current image.)doc");

    m.def(
        "average_color",
        [](py::handle image) {
            Image copy = imageArgument(image, "image", 0);
            return colorTuple(primova::commonutil::getAverageImageColor(copy.bitmap()));
        },
        py::arg("image"),
        R"doc(average_color(image)
--

The image's average colour as (r, g, b, 255), channels truncated; (0, 0, 0, 0)
for an empty image. This is the colour a runner without a start image starts from.)doc");
}
