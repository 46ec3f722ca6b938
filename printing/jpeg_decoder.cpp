#include "printing/jpeg_decoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "printing/error.h"

namespace horomi {
namespace {

// Pictures larger than this are refused before any pixel memory is taken.
constexpr JDIMENSION kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;

// libjpeg reports errors through these callbacks, which leave the decoder by
// longjmp. Nothing dynamic may live between a setjmp and the libjpeg calls
// it guards: a longjmp does not run destructors.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so that libjpeg's pointer to it is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void failDecoding(j_common_ptr cinfo) {
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) mean damaged data: a missing end of the picture,
// a bad Huffman code. libjpeg would paint over the gap and carry on; a
// picture that is not intact is refused instead. Trace messages are dropped.
extern "C" void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        failDecoding(cinfo);
    }
}

// The decompressor and its error manager: trivially destructible, so it may
// sit across a setjmp.
struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    bool created;
};

[[noreturn]] void fail(Cause cause, ErrorDetails facts = {}) {
    throw Error(cause, std::move(facts));
}

// Each step returns false after a libjpeg error; the message is in
// decoder.errors.message.
bool start(Decoder& decoder, const unsigned char* data, unsigned long size) {
    if (setjmp(decoder.errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&decoder.cinfo);
    decoder.created = true;
    jpeg_mem_src(&decoder.cinfo, data, size);
    jpeg_read_header(&decoder.cinfo, TRUE);
    return true;
}

bool readPixels(Decoder& decoder, std::uint8_t* out, std::size_t stride) {
    if (setjmp(decoder.errors.jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& cinfo = decoder.cinfo;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(decoder.errors.message, sizeof decoder.errors.message,
                      "unexpected output format");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Destroys the decompressor however decoding ends.
class DecoderGuard {
public:
    explicit DecoderGuard(Decoder& decoder) : m_decoder(decoder) {}
    ~DecoderGuard() {
        if (m_decoder.created) {
            jpeg_destroy_decompress(&m_decoder.cinfo);
        }
    }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;

private:
    Decoder& m_decoder;
};

}  // namespace

Bitmap decodeJpeg(std::span<const std::byte> jpeg) {
    if (jpeg.empty()) {
        fail(Cause::JpegNoData);
    }
    Decoder decoder{};
    decoder.cinfo.err = jpeg_std_error(&decoder.errors.pub);
    decoder.errors.pub.error_exit = failDecoding;
    decoder.errors.pub.emit_message = onMessage;
    const DecoderGuard guard(decoder);

    if (!start(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()))) {
        fail(Cause::JpegUnreadable, {.words = decoder.errors.message});
    }
    const JDIMENSION width = decoder.cinfo.image_width;
    const JDIMENSION height = decoder.cinfo.image_height;
    if (width == 0 || height == 0) {
        fail(Cause::JpegEmpty);
    }
    if (width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * std::uint64_t{height} > kMaxPixels) {
        fail(Cause::JpegTooLarge, {.width = width, .height = height});
    }

    Bitmap bitmap;
    bitmap.width = static_cast<std::int32_t>(width);
    bitmap.height = static_cast<std::int32_t>(height);
    const std::size_t stride = std::size_t{width} * 3;
    bitmap.rgb.resize(stride * height);
    if (!readPixels(decoder, bitmap.rgb.data(), stride)) {
        fail(Cause::JpegUnreadable, {.words = decoder.errors.message});
    }
    return bitmap;
}

}  // namespace horomi
