// SPDX-License-Identifier: MIT
// jpegencode.cpp - RGBA to JPEG with libjpeg-turbo. Errors (only memory
// exhaustion is expected) jump back to writeJpeg; plain data lives in the
// frames between.
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

#include <primova/image/encode.h>

namespace primova::image {
namespace {

// Owned by encodeJpeg, outside the function that longjmp returns to, so its destructor cleans up
// after success and failure alike.
struct JpegWriter {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errorManager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    ~JpegWriter()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        // jpeg_mem_dest allocates the output with malloc and leaves freeing it to the caller; null
        // is fine here.
        std::free(buffer);
    }
};

// libjpeg requires that error_exit does not return. The text is formatted first, while the error
// state is at hand.
[[noreturn]] void onErrorExit(j_common_ptr cinfo)
{
    JpegWriter& writer = *static_cast<JpegWriter*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, writer.message);
    std::longjmp(writer.jump, 1);
}

bool writeJpeg(JpegWriter& writer, const RgbaImage& image, int quality)
{
    jpeg_compress_struct& cinfo = writer.cinfo;
    cinfo.client_data = &writer;
    cinfo.err = jpeg_std_error(&writer.errorManager);
    writer.errorManager.error_exit = onErrorExit;
    // Set before jpeg_create_compress, which can itself report an error.
    if (setjmp(writer.jump))
        return false;

    jpeg_create_compress(&cinfo);
    writer.created = true;
    jpeg_mem_dest(&cinfo, &writer.buffer, &writer.size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // Needs in_color_space set beforehand, and resets the parameters, so quality and
    // optimize_coding have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t{cinfo.next_scanline} * image.width * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining data and brings buffer and size up to date; they are not valid output
    // before this.
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

std::string encodeJpeg(const RgbaImage& image, int quality)
{
    JpegWriter writer{};
    if (!writeJpeg(writer, image, quality))
        throw EncodeError(std::string("JPEG encoding failed: ") + writer.message);
    // Copies by length, as the data contain zero bytes, before the writer frees its buffer.
    return std::string(reinterpret_cast<const char*>(writer.buffer), writer.size);
}

} // namespace primova::image
