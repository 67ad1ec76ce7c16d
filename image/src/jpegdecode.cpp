// SPDX-License-Identifier: MIT
// jpegdecode.cpp - JPEG to 8-bit RGBA with libjpeg-turbo.
//
// libjpeg reports fatal errors through error_exit and damaged data through
// warnings; both end here in a longjmp back to readJpeg, so a cut-off or
// corrupt stream is refused instead of being padded out with grey. Only plain
// data lives in the frames between setjmp and longjmp.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include <primova/image/decode.h>

#include <primova/image/orientation.h>

#include "decodelimits_p.h"
#include "resample_p.h"
#include "working_p.h"

namespace primova::image {
namespace {

// Progressive files may hold any number of scans, each a pass over the whole
// coefficient buffer; real encoders write about ten.
constexpr int maxScans = 500;

struct JpegReader {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorManager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
    bool refused = false; // a sound file that breaks a limit, not a corrupt one
    bool created = false;
    RgbaImage image;
    std::size_t budget = 0; // 0: no limit on libjpeg's memory
    // The working picture, streamed.
    std::vector<std::uint8_t> row;
    RowResizer resizer;

    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

JpegReader& readerOf(j_common_ptr cinfo)
{
    return *static_cast<JpegReader*>(cinfo->client_data);
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo)
{
    JpegReader& reader = readerOf(cinfo);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE && reader.budget) {
        // libjpeg found its buffers over max_memory_to_use.
        std::snprintf(reader.message, sizeof reader.message,
                      "JPEG needs more than the budget of %zu MiB to decode", reader.budget >> 20);
        reader.refused = true;
    } else {
        (*cinfo->err->format_message)(cinfo, reader.message);
    }
    std::longjmp(reader.jump, 1);
}

// Warnings (level -1) report damaged data. The few that describe harmless
// oddities of the markers are let through; the rest mean pixels were lost or
// invented.
void onEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_ICC:
        return;
    default:
        onErrorExit(cinfo);
    }
}

void onProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > maxScans) {
        JpegReader& reader = readerOf(cinfo);
        std::snprintf(reader.message, sizeof reader.message, "more than %d progressive scans", maxScans);
        std::longjmp(reader.jump, 1);
    }
}

std::uint8_t mul255(unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// CMYK or inverted CMYK to opaque RGB, in place.
void cmykToRgb(std::uint8_t* p, std::size_t bytes, bool inverted)
{
    for (std::size_t i = 0; i < bytes; i += 4) {
        unsigned c = p[i], m = p[i + 1], y = p[i + 2], k = p[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[i] = mul255(c, k);
        p[i + 1] = mul255(m, k);
        p[i + 2] = mul255(y, k);
        p[i + 3] = 255;
    }
}

// Errors reach the reader's handlers, which jump back to its setjmp.
void takeErrors(JpegReader& reader)
{
    reader.cinfo.client_data = &reader;
    reader.cinfo.err = jpeg_std_error(&reader.errorManager);
    reader.errorManager.error_exit = onErrorExit;
    reader.errorManager.emit_message = onEmitMessage;
}

// Starts decoding from memory and reads the header, under the caller's
// setjmp; false with reader.message set when there is no picture or it is
// over the pixel limit.
bool readHeader(JpegReader& reader, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    jpeg_decompress_struct& cinfo = reader.cinfo;
    jpeg_create_decompress(&cinfo);
    reader.created = true;
    reader.progress.progress_monitor = onProgress;
    cinfo.progress = &reader.progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(reader.message, sizeof reader.message, "the file holds no picture, only tables");
        return false;
    }
    if (!checkPictureSize(cinfo.image_width, cinfo.image_height, maxPixels, reader.message, sizeof reader.message)) {
        reader.refused = true;
        return false;
    }
    return true;
}

// Returns false with reader.message set on any failure.
bool readJpeg(JpegReader& reader, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    jpeg_decompress_struct& cinfo = reader.cinfo;
    takeErrors(reader);
    if (setjmp(reader.jump))
        return false;

    if (!readHeader(reader, data, size, maxPixels))
        return false;

    // CMYK and YCCK come out as (inverted or plain) CMYK and are converted
    // below; everything else libjpeg-turbo converts to RGBA itself.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(reader.message, sizeof reader.message, "unexpected pixel layout after conversion");
        return false;
    }

    const std::uint32_t width = cinfo.output_width;
    reader.image = RgbaImage(width, cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reader.image.pixels.data() + std::size_t{cinfo.output_scanline} * width * 4;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::snprintf(reader.message, sizeof reader.message, "no more scan lines");
            return false;
        }
    }
    // Reads to the end-of-image marker, so a file cut after the last scan
    // line is refused too.
    jpeg_finish_decompress(&cinfo);

    if (cmyk) {
        // Adobe applications store CMYK inverted (0 = full ink) and mark the
        // file with an APP14 marker.
        cmykToRgb(reader.image.pixels.data(), reader.image.pixels.size(), cinfo.saw_Adobe_marker);
    }
    return true;
}

// Bytes of the coefficient buffer libjpeg keeps for a picture of several
// scans: every block of every component, 64 coefficients of 2 bytes.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo)
{
    std::uint64_t total = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const std::uint64_t across = (std::uint64_t{cinfo.image_width} * comp.h_samp_factor +
                                      cinfo.max_h_samp_factor * DCTSIZE - 1) / (cinfo.max_h_samp_factor * DCTSIZE);
        const std::uint64_t down = (std::uint64_t{cinfo.image_height} * comp.v_samp_factor +
                                    cinfo.max_v_samp_factor * DCTSIZE - 1) / (cinfo.max_v_samp_factor * DCTSIZE);
        // Rounded up to whole MCU rows and columns, as libjpeg allocates.
        const std::uint64_t a = (across + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
        const std::uint64_t d = (down + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
        total += a * d * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

// As readJpeg, but at the smallest DCT scale that still covers the working
// size, each row going straight into the resizer; stored orientation.
bool readJpegWorking(JpegReader& reader, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                     std::uint32_t longerSide, bool swap)
{
    jpeg_decompress_struct& cinfo = reader.cinfo;
    takeErrors(reader);
    if (setjmp(reader.jump))
        return false;

    if (!readHeader(reader, data, size, maxPixels))
        return false;
    // Backs up the check below for anything else libjpeg would hold whole.
    cinfo.mem->max_memory_to_use = static_cast<long>(reader.budget);
    if (jpeg_has_multiple_scans(&cinfo)) {
        const std::uint64_t bytes = coefficientBytes(cinfo);
        if (bytes > reader.budget) {
            budgetMessage(reader.message, sizeof reader.message,
                          cinfo.progressive_mode ? "progressive JPEG" : "multi-scan JPEG", cinfo.image_width,
                          cinfo.image_height, bytes, reader.budget);
            reader.refused = true;
            return false;
        }
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    const Size upright = swap ? Size{cinfo.image_height, cinfo.image_width} : Size{cinfo.image_width, cinfo.image_height};
    const Size uprightWork = workingSize(upright, longerSide);
    const Size work = swap ? Size{uprightWork.height, uprightWork.width} : uprightWork;
    // 8/8 is the whole picture, so this always ends with a scale.
    for (unsigned n = 1; n <= 8; ++n) {
        cinfo.scale_num = n;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= work.width && cinfo.output_height >= work.height)
            break;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        std::snprintf(reader.message, sizeof reader.message, "unexpected pixel layout after conversion");
        return false;
    }

    const std::uint32_t width = cinfo.output_width;
    reader.resizer.start(width, cinfo.output_height, work.width, work.height);
    reader.row.resize(std::size_t{width} * 4);
    JSAMPROW row = reader.row.data();
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::snprintf(reader.message, sizeof reader.message, "no more scan lines");
            return false;
        }
        if (cmyk)
            cmykToRgb(row, reader.row.size(), cinfo.saw_Adobe_marker);
        reader.resizer.addRow(row);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

WorkingPicture decodeJpegWorking(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                 std::uint32_t longerSide, int orientation, std::size_t memoryBudget)
{
    const bool swap = orientation >= 5 && orientation <= 8;
    JpegReader reader{};
    reader.budget = memoryBudget;
    if (!readJpegWorking(reader, data, size, maxPixels, longerSide, swap))
        throw DecodeError(reader.refused ? std::string(reader.message)
                                         : std::string("corrupt or truncated JPEG file: ") + reader.message);
    WorkingPicture result;
    const std::uint32_t w = reader.cinfo.image_width, h = reader.cinfo.image_height;
    result.fullSize = swap ? Size{h, w} : Size{w, h};
    RgbaImage stored = reader.resizer.take();
    result.image = orientation == 1 ? std::move(stored) : applyOrientation(stored, orientation);
    return result;
}

RgbaImage decodeJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    JpegReader reader{};
    if (!readJpeg(reader, data, size, maxPixels))
        throw DecodeError(reader.refused ? std::string(reader.message)
                                         : std::string("corrupt or truncated JPEG file: ") + reader.message);
    return std::move(reader.image);
}

} // namespace primova::image
