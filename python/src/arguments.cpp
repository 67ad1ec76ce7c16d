// SPDX-License-Identifier: MIT
// arguments.cpp - converting and checking what a Python caller passes in.
#include "arguments.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <primova/image/targetpalette.h>
#include <primova/session/palette.h>
#include <primova/session/transparency.h>
#include <primova/shape/shapekinds.h>

#include "load.h"

namespace primovapy {
namespace {

using primova::ShapeTypes;

// More workers than this only cost memory (each one copies the image), and
// more threads than workers have nothing to do.

double realArgument(py::handle value, const char* name)
{
    // A bool is an int to Python, so PyFloat_AsDouble would read True as 1.0. It is refused by
    // name here, before the conversion can accept it.
    if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must hold numbers, got " + typeName(value));
    // Accepts a float, an int and anything else with __float__ or __index__, such as numpy
    // scalars.
    const double result = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a legal value and PyFloat_AsDouble's error return, so only a pending Python
    // exception tells them apart: a real -1.0 passes through. The pending exception is cleared so
    // that the TypeError thrown here is the only one raised.
    if (result == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must hold numbers, got " + typeName(value));
    }
    return result;
}

// None gives an empty vector, which replaces bounds the options held before. Only the type and the
// count are checked here; the values themselves go on to checkOptions at the end of runOptions.
std::vector<double> boundsArgument(py::handle bounds)
{
    if (bounds.is_none())
        return {};
    // A str is itself a sequence, so without the first test "1234" would pass the length check
    // below and fail later with a less helpful message.
    if (py::isinstance<py::str>(bounds) || !py::isinstance<py::sequence>(bounds))
        throw py::type_error("bounds must be None or a sequence (x1, y1, x2, y2) of percentages, got " +
                             typeName(bounds));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(bounds);
    if (sequence.size() != 4)
        throw py::value_error("bounds must hold 4 values (x1, y1, x2, y2), got " + std::to_string(sequence.size()));
    std::vector<double> values(4);
    for (std::size_t i = 0; i < 4; ++i)
        values[i] = realArgument(sequence[i], "bounds");
    return values;
}

// None, or (min, max): each shape its own alpha within it.
std::optional<primova::core::AlphaRange> alphaRangeArgument(py::handle value)
{
    // None is a value in its own right: runOptions assigns the nullopt and so clears a range the
    // options held.
    if (value.is_none())
        return std::nullopt;
    if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value))
        throw py::type_error("alpha_range must be None or a (min, max) pair of ints, got " + typeName(value));
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    if (pair.size() != 2)
        throw py::value_error("alpha_range must hold 2 values (min, max), got " + std::to_string(pair.size()));
    // The limits come from the option table, so the message and the check follow it when it
    // changes. The cast to uint8_t in end() keeps the value intact only while that range lies
    // within 0 to 255.
    const primova::session::OptionInfo& info = primova::session::optionInfo("alpha_range");
    const auto end = [&](std::size_t i) {
        return static_cast<std::uint8_t>(integerArgument(pair[i], "alpha_range", static_cast<long long>(info.min),
                                                         static_cast<long long>(info.max)));
    };
    // A braced list is evaluated left to right, so when both ends are bad the error is about the
    // min.
    return primova::core::AlphaRange{end(0), end(1)};
}

// One colour of a palette: "#rrggbb" or an (r, g, b) sequence.
primova::rgba paletteColourArgument(py::handle value)
{
    // Text goes first because a str also counts as a sequence: "#ff0000" would otherwise be
    // refused for holding 7 channels instead of 3.
    if (py::isinstance<py::str>(value))
        return primova::session::paletteColourOfText(value.cast<std::string>());
    if (!py::isinstance<py::sequence>(value))
        throw py::type_error("palette must hold '#rrggbb' strings or (r, g, b) sequences, got " + typeName(value));
    const py::sequence channels = py::reinterpret_borrow<py::sequence>(value);
    if (channels.size() != 3)
        throw py::value_error("palette colours must hold 3 channels (r, g, b), got " +
                              std::to_string(channels.size()));
    // All three channels are converted before the colour is built, so (300, 0, 0) raises
    // ValueError rather than wrapping to 44.
    std::uint8_t c[3];
    for (std::size_t i = 0; i < 3; ++i)
        c[i] = static_cast<std::uint8_t>(integerArgument(channels[i], "palette", 0, 255));
    // A sequence carries no alpha of its own; the colour is made fully opaque.
    return primova::rgba{c[0], c[1], c[2], 255};
}

// None, a number of colours taken from the target, a string of colours
// separated by commas, or an iterable of colours.
std::vector<primova::rgba> paletteArgument(py::handle value, const Image* target)
{
    namespace session = primova::session;
    // An empty vector stands for no palette, which is how None removes one the options held.
    if (value.is_none())
        return {};
    // Strings are handled before the iterable branch, since iterating a str would yield single
    // characters instead of colours.
    if (py::isinstance<py::str>(value))
        return session::checkedPalette(session::paletteOfText(value.cast<std::string>()));
    // Anything with __index__ counts as a number, numpy integers included. A bool is kept out and
    // falls through to iter(), which fails and gives the TypeError below.
    if (!PyBool_Check(value.ptr()) && PyIndex_Check(value.ptr())) {
        // The limits only keep the count within 32 bits. Zero and negative counts pass this line
        // and reach targetPalette as they are.
        const long long count = integerArgument(value, "palette", -0x7FFFFFFFll, 0x7FFFFFFFll);
        if (target == nullptr)
            throw py::value_error("palette: a number of colours needs the target; give the colours");
        // As the search sees the target: premultiplied when it has transparency.
        const session::Target searched = session::targetOf(target->width, target->height, target->pixels);
        // Four bytes make one pixel, so the byte count is divided by 4: an 8 x 8 target has 256
        // bytes and passes 64 pixels.
        return primova::image::targetPalette(searched.pixels.data(), searched.pixels.size() / 4, count);
    }
    py::iterator items;
    try {
        // Only the call to iter() is inside the try. An exception raised later, while a generator
        // is producing its colours, reaches the caller unchanged.
        items = py::iter(value);
    } catch (py::error_already_set&) {
        throw py::type_error("palette must be None, a number of colours or a list of colours, got " +
                             typeName(value));
    }
    std::vector<primova::rgba> colours;
    // Items are converted one at a time, so the first bad colour ends the loop and the partly
    // filled vector is dropped.
    for (py::handle item : items)
        colours.push_back(paletteColourArgument(item));
    return session::checkedPalette(std::move(colours));
}

// The kinds one string names, with the library's message naming the bad or
// missing kind and the choices.
std::uint32_t kindsOfText(const std::string& text)
{
    // The parser reports trouble as std::invalid_argument, whose text does not start with the
    // argument's name; it is caught here to add "kinds: ".
    try {
        return primova::parseShapeKinds(text);
    } catch (const std::invalid_argument& error) {
        throw py::value_error(std::string("kinds: ") + error.what());
    }
}

// A path or a file's contents where pixels are wanted: numpy would make a
// string array of it, whose dtype says nothing of what to do.
void refuseFiles(py::handle object, const char* name)
{
    const py::module_ os = py::module_::import("os");
    if (PyUnicode_Check(object.ptr()) || py::isinstance(object, os.attr("PathLike"))) {
        // fspath turns a path object into str or bytes, fsdecode makes bytes into str, and repr
        // adds quotes and escapes. A Path of a.png therefore yields primova.load('a.png'), which
        // can be pasted as it stands.
        const std::string path = py::repr(os.attr("fsdecode")(os.attr("fspath")(object)));
        throw py::type_error(std::string(name) + " is a path: load it with primova.load(" + path + ")");
    }
    // Bytes may be either a picture's contents or a path, and nothing here tells which, so the
    // message gives the call for both.
    if (PyBytes_Check(object.ptr()) || PyByteArray_Check(object.ptr()))
        throw py::type_error(std::string(name) + " is " + typeName(object) +
                             ": a picture file's contents load with primova.load(data), a path in bytes with "
                             "primova.load(os.fsdecode(path))");
}

// An integer array other than uint8 as uint8, once every value is known to
// fit: a wrapped 256 or -1 would be a silent wrong picture.
py::array bytesOf(const py::array& array, const char* name)
{
    // numpy's min and max raise on an array without elements, so an empty one skips the range
    // check and is only converted.
    if (array.size() > 0) {
        const py::object low = array.attr("min")(), high = array.attr("max")();
        // Comparing as Python objects keeps the exact values of every integer dtype, where a C
        // cast could wrap a large uint64. The low end is tested first: an array running from -1 to
        // 300 is reported as -1.
        const py::int_ zero(0), top(255);
        py::object bad;
        if (PyObject_RichCompareBool(low.ptr(), zero.ptr(), Py_LT) == 1)
            bad = low;
        else if (PyObject_RichCompareBool(high.ptr(), top.ptr(), Py_GT) == 1)
            bad = high;
        if (bad)
            throw py::value_error(std::string(name) + " values must be from 0 to 255, got " +
                                  std::string(py::str(bad)));
    }
    // astype makes a new array but may keep the source's memory layout, so callers still have to
    // look at strides or the C-order flag.
    return py::reinterpret_borrow<py::array>(array.attr("astype")(py::module_::import("numpy").attr("uint8")));
}

} // namespace

// Gives the bare class name without its module, so a numpy.float64 is reported as float64.
std::string typeName(py::handle object)
{
    return py::str(py::type::handle_of(object).attr("__name__"));
}

// The result is certain to lie in [low, high], and callers rely on this when they narrow it to
// uint8_t or uint32_t.
long long integerArgument(py::handle value, const char* name, long long low, long long high)
{
    // bool has __index__ too, so it needs its own test. A float has none and is refused rather
    // than truncated.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, got " + typeName(value));
    // PyNumber_Index returns a new reference, which reinterpret_steal takes over without counting
    // it twice. It is null when the object's own __index__ raised, and that exception is then
    // passed on.
    py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    // A number too big for long long sets overflow and returns -1 without raising. Without the
    // flag, 2**70 would be taken for -1 wherever the range allows it. The message prints the
    // Python int, so the caller sees the full number.
    int overflow = 0;
    const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || result < low || result > high)
        throw py::value_error(std::string(name) + " must be between " + std::to_string(low) + " and " +
                              std::to_string(high) + ", got " + std::string(py::str(number)));
    return result;
}

// The checks run from cheap to costly: kind of object, dtype, shape, size, and last the values,
// which need a pass over the whole array.
py::array imageArray(py::handle object, const char* name, std::uint32_t minimumSide, std::uint64_t maxPixels)
{
    if (object.is_none())
        throw py::type_error(std::string(name) + " must be an image array, got None");
    refuseFiles(object, name);
    py::array array;
    // An existing numpy array is only borrowed, so from here on it may share memory with the
    // caller's.
    if (py::isinstance<py::array>(object)) {
        array = py::reinterpret_borrow<py::array>(object);
    } else {
        // PIL images by their mode (numpy alone would take CMYK as RGBA,
        // palettes as grey and 16-bit grey as the wrong dtype).
        py::object converted = py::module_::import("primova._pictures").attr("pil_array")(object, name);
        // None from pil_array means it did not take the object as a PIL image; numpy gets the next
        // try.
        if (!converted.is_none()) {
            array = py::reinterpret_borrow<py::array>(converted);
        } else {
            // Lists and anything else numpy can turn into an array.
            try {
                // Whatever numpy raises, for instance for nested lists of uneven length, becomes
                // one TypeError that names the argument.
                array = py::module_::import("numpy").attr("asarray")(object);
            } catch (py::error_already_set&) {
                throw py::type_error(std::string(name) + " must be an image array, got " + typeName(object));
            }
        }
    }
    const py::dtype dtype = array.dtype();
    // Kept for the end of the function: uint8 needs no value check, while a wider or signed
    // integer type goes through bytesOf.
    const bool bytes = dtype.kind() == 'u' && dtype.itemsize() == 1;
    // Kind 'u' is unsigned and 'i' signed. A bool array has kind 'b' and is refused here along
    // with floats, complex numbers and objects.
    if (dtype.kind() != 'u' && dtype.kind() != 'i') {
        // Floats are not guessed at: 0..1 and 0..255 are both common.
        throw py::type_error(std::string(name) + " must have dtype uint8 (or hold integers from 0 to 255), got " +
                             std::string(py::str(static_cast<const py::handle&>(dtype))) +
                             (dtype.kind() == 'f'
                                  ? ": convert it first, e.g. (image * 255).round().astype(numpy.uint8) for floats "
                                    "from 0 to 1"
                                  : ""));
    }
    // (H, W, 1) is grey, as (H, W).
    if (array.ndim() == 3 && array.shape(2) == 1) {
        // This is array[..., 0] in Python: a view that drops the last axis without copying, so
        // (480, 640, 1) becomes (480, 640).
        const py::object grey = array[py::make_tuple(py::ellipsis(), 0)];
        array = py::reinterpret_borrow<py::array>(grey);
    }
    if (!(array.ndim() == 2 || (array.ndim() == 3 && (array.shape(2) == 3 || array.shape(2) == 4)))) {
        std::string shape;
        // The shape is spelled as Python prints a tuple, including the trailing comma of a single
        // dimension: (5,).
        for (py::ssize_t i = 0; i < array.ndim(); ++i)
            shape += (i == 0 ? "" : ", ") + std::to_string(array.shape(i));
        if (array.ndim() == 1)
            shape += ",";
        throw py::value_error(std::string(name) +
                              " must have shape (height, width) for grey, (height, width, 3) for RGB or "
                              "(height, width, 4) for RGBA, got shape (" + shape + ")");
    }
    // Rows come first in numpy: an array of shape (480, 640, 3) is a picture 640 wide and 480
    // high.
    const py::ssize_t height = array.shape(0), width = array.shape(1);
    if (width < minimumSide || height < minimumSide)
        throw py::value_error(std::string(name) + " must be at least " + std::to_string(minimumSide) + " x " +
                              std::to_string(minimumSide) + " pixels, got " + std::to_string(width) + " x " +
                              std::to_string(height));
    // Multiplied in 64 bits, since 70000 x 70000 is 4900000000 and would wrap in 32. Counted at
    // four bytes a pixel, 32768 x 32768 comes to 4294967296 bytes, one more than the last check
    // below allows.
    const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    // The tool's --max-pixels, before any memory is taken for the search.
    if (maxPixels != 0 && pixels > maxPixels)
        throw py::value_error(std::string(name) + " is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, more than the limit of " + std::to_string(maxPixels) +
                              ": pass a larger max_pixels= (at most " + std::to_string(maxPixelsLimit) +
                              "), or search on a smaller copy, e.g. primova.load(path, resize=...)");
    // The library indexes pixel bytes in 32 bits.
    if (pixels * 4ull > 0xFFFFFFFFull)
        throw py::value_error(std::string(name) + " is too large: width * height * 4 must fit in 32 bits");
    // Runs after the size limits, so an oversized array is refused before it is scanned and
    // copied.
    if (!bytes)
        array = bytesOf(array, name);
    return array;
}

// Whatever the input layout, the output is tightly packed RGBA, row by row from the first. One of
// three paths fills it: a block copy, a grey loop or a general loop.
Image imageArgument(py::handle object, const char* name, std::uint32_t minimumSide, std::uint64_t maxPixels)
{
    const py::array array = imageArray(object, name, minimumSide, maxPixels);
    const py::ssize_t height = array.shape(0), width = array.shape(1);
    // After imageArray a grey image has two dimensions, so shape(2) may be read only when there is
    // a third.
    const py::ssize_t channels = array.ndim() == 2 ? 1 : array.shape(2);
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // Four bytes per pixel whatever the input had: a 3 x 2 grey image takes 24 bytes. The loops
    // below write exactly this many through out, which is not bounds-checked.
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    std::uint8_t* out = image.pixels.data();
    // A block copy is right only when the rows lie in C order without gaps. A slice such as a[:,
    // ::2] or a Fortran-ordered array lacks the flag and takes the general loop.
    if (channels == 4 && (array.flags() & py::array::c_style) != 0) {
        // memcpy must not be given null pointers even for a length of 0, and an empty vector may
        // hold one.
        if (!image.pixels.empty())
            std::memcpy(out, array.data(), image.pixels.size());
        return image;
    }
    if (channels == 1) {
        // Grey: the value in R, G and B, alpha 255.
        const auto grey = array.unchecked<std::uint8_t, 2>();
        // Rows outside, columns inside: out only moves forward, so this order is what puts each
        // pixel in its place.
        for (py::ssize_t y = 0; y < height; ++y)
            for (py::ssize_t x = 0; x < width; ++x) {
                const std::uint8_t value = grey(y, x);
                *out++ = value;
                *out++ = value;
                *out++ = value;
                *out++ = 255;
            }
        return image;
    }
    // Any strides, and RGB gets alpha 255.
    const auto view = array.unchecked<std::uint8_t, 3>();
    // An RGB pixel (10, 20, 30) is written as 10, 20, 30, 255. RGBA arrays that are not in C order
    // come here too and keep their own alpha.
    for (py::ssize_t y = 0; y < height; ++y)
        for (py::ssize_t x = 0; x < width; ++x) {
            for (py::ssize_t c = 0; c < channels; ++c)
                *out++ = view(y, x, c);
            if (channels == 3)
                *out++ = 255;
        }
    return image;
}

// The pixels must hold exactly width * height * 4 bytes: the copy takes its length from the
// vector, not from the new array.
py::array_t<std::uint8_t> imageToArray(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels)
{
    py::array_t<std::uint8_t> array({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width),
                                     static_cast<py::ssize_t>(4)});
    if (!pixels.empty())
        std::memcpy(array.mutable_data(), pixels.data(), pixels.size());
    // Cleared only after the copy, because mutable_data throws on an array that is not writeable.
    // loadPicture turns the flag on again for its result.
    array.attr("flags").attr("writeable") = false;
    return array;
}

// Kinds are gathered as bits: ["circle", "line"] gives 32 | 64 = 96. Naming a kind twice changes
// nothing.
ShapeTypes kindsArgument(py::handle kinds)
{
    std::uint32_t bits = 0;
    // A single string must not reach iter(), which would hand over its letters as kind names.
    if (py::isinstance<py::str>(kinds)) {
        bits = kindsOfText(kinds.cast<std::string>());
    } else {
        py::iterator iterator;
        try {
            // As in paletteArgument, only iter() is guarded, so an exception from the caller's own
            // generator keeps its type.
            iterator = py::iter(kinds);
        } catch (py::error_already_set&) {
            throw py::type_error("kinds must be a kind name, a list of kind names or \"all\", got " + typeName(kinds));
        }
        for (py::handle item : iterator) {
            if (!py::isinstance<py::str>(item))
                throw py::type_error("kinds must hold kind names (str), got " + typeName(item));
            // Each item goes through the same parser as a single string, so an item may itself be
            // anything that parser reads.
            bits |= kindsOfText(item.cast<std::string>());
        }
        if (bits == 0)
            throw py::value_error("kinds must name at least one kind");
    }
    return static_cast<ShapeTypes>(bits);
}

// A whole-number option, within the option table's range.
std::uint32_t tableInteger(py::handle value, const char* name)
{
    // The name serves both as the lookup key and in the error message, so it has to be the option
    // table's spelling.
    const primova::session::OptionInfo& info = primova::session::optionInfo(name);
    return static_cast<std::uint32_t>(
        integerArgument(value, name, static_cast<long long>(info.min), static_cast<long long>(info.max)));
}

// Unlike a palette colour, this one needs its alpha and is not read from text.
primova::rgba colorArgument(py::handle value, const char* name)
{
    if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value))
        throw py::type_error(std::string(name) + " must be an (r, g, b, a) sequence, got " + typeName(value));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(value);
    if (sequence.size() != 4)
        throw py::value_error(std::string(name) + " must hold 4 channels, got " + std::to_string(sequence.size()));
    std::uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i)
        channels[i] = static_cast<std::uint8_t>(integerArgument(sequence[i], name, 0, 255));
    return {channels[0], channels[1], channels[2], channels[3]};
}

double scoreArgument(py::handle value)
{
    // bool is tested first because it is a subclass of int. numpy.float64 derives from float and
    // passes; numpy.float32 and numpy's integers derive from neither and are refused.
    if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)))
        throw py::type_error("score must be a number, got " + typeName(value));
    const double score = value.cast<double>();
    // As a document records it: a finite number.
    if (!std::isfinite(score))
        throw py::value_error("score must be a finite number, got " + std::string(py::repr(value)));
    return score;
}

// The options come in by value and are changed only in this copy, so an exception halfway leaves
// the caller's own as they were.
primova::session::RunOptions runOptions(primova::session::RunOptions options, const StepArguments& a,
                                        const Image* target)
{
    // Compared by identity, not equality, so that None stays usable as a value for bounds,
    // alpha_range and palette, and no __eq__ of the caller's runs.
    const auto given = [](py::handle value) { return !value.is(unsetOption()); };
    try {
        if (given(a.kinds))
            options.kinds = kindsArgument(a.kinds);
        if (given(a.alpha)) {
            // The type is tested before the cast, since an int cannot be cast to std::string. Any
            // string other than "auto" gets its own message instead of one about integers.
            if (py::isinstance<py::str>(a.alpha) && a.alpha.cast<std::string>() == "auto")
                primova::session::setAlpha(options, std::nullopt);
            else if (py::isinstance<py::str>(a.alpha))
                throw py::value_error("alpha must be an int or 'auto', got " + std::string(py::repr(a.alpha)));
            else
                primova::session::setAlpha(options, tableInteger(a.alpha, "alpha"));
        }
        // Each argument is paired with the field it sets. The order must match names below, or an
        // option would be checked against another's range.
        const std::pair<py::handle, std::uint32_t*> integers[] = {{a.candidates, &options.candidates},
                                                                  {a.mutations, &options.mutations},
                                                                  {a.workers, &options.workers},
                                                                  {a.threads, &options.threads}};
        const char* names[] = {"candidates", "mutations", "workers", "threads"};
        for (std::size_t i = 0; i < 4; ++i)
            if (given(integers[i].first))
                *integers[i].second = tableInteger(integers[i].first, names[i]);
        if (given(a.bounds))
            options.bounds = boundsArgument(a.bounds);
        if (given(a.alphaRange))
            options.alphaRange = alphaRangeArgument(a.alphaRange);
        if (given(a.palette))
            options.palette = paletteArgument(a.palette, target);
        // One check after all replacements, so values that depend on each other are seen together
        // and the order of the assignments above does not matter to it. Options left out are
        // checked as well.
        primova::session::checkOptions(options);
    } catch (const primova::session::OptionError& e) {
        throw py::value_error(e.what());
    }
    return options;
}

// A bare object() made once, on the first call, which needs the GIL. Every later call returns the
// same one, and the identity test in runOptions depends on that.
py::handle unsetOption()
{
    // Never freed: it must outlive every binding that holds it as a default.
    static const py::handle unset = py::module_::import("builtins").attr("object")().release();
    return unset;
}

// Only a tuple or a list is taken, so a string or a numpy array is refused. The width is stored
// before the height is checked, so after an exception the outputs are not to be used.
void inputSizeArgument(py::handle value, std::uint32_t& width, std::uint32_t& height)
{
    if (!py::isinstance<py::tuple>(value) && !py::isinstance<py::list>(value))
        throw py::type_error("input_size must be a (width, height) pair of ints or None, got " + typeName(value));
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    if (pair.size() != 2)
        throw py::value_error("input_size must be a (width, height) pair, got " + std::to_string(pair.size()) +
                              " values");
    // The upper limit is the largest uint32_t, so the cast loses nothing, and the lower one keeps
    // out zero sizes.
    width = static_cast<std::uint32_t>(integerArgument(pair[0], "input_size[0]", 1, 0xFFFFFFFFll));
    height = static_cast<std::uint32_t>(integerArgument(pair[1], "input_size[1]", 1, 0xFFFFFFFFll));
}

// A py::dict passed by value is another reference to the same Python dict, so the caller's dict is
// changed too. Keys other than these two stay as they are.
py::dict pythonSpelling(py::dict options)
{
    if (options.contains("alphaRange")) {
        // The new key is written before the old one is deleted, as the value is read from it: [40,
        // 200] under alphaRange becomes (40, 200) under alpha_range.
        options["alpha_range"] = py::tuple(options["alphaRange"]);
        PyDict_DelItemString(options.ptr(), "alphaRange");
    }
    if (options.contains("palette")) {
        py::list colours;
        // Each inner list becomes a tuple in a new list: [[255, 0, 0]] turns into [(255, 0, 0)].
        // The entry is replaced only after the loop has finished reading it.
        for (const py::handle colour : options["palette"])
            colours.append(py::tuple(py::reinterpret_borrow<py::object>(colour)));
        options["palette"] = colours;
    }
    return options;
}

} // namespace primovapy
