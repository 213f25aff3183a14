// JPEG reading through libjpeg-turbo. A file whose last scan is not followed
// by the end-of-image marker is refused as truncated. The header must give
// an allowed size, and the file must hold at least one bit for every 8 x 8
// block of every component (no Huffman code is shorter), so a small file
// cannot make the decoder set up a huge image. Corrupt-data warnings, which
// libjpeg would answer with grey or made-up pixels, refuse the image too.
// Grey, YCbCr and RGB images come out opaque; CMYK and YCCK ones (stored
// inverted, as Adobe writes them) are converted to RGB.
//
// libjpeg's own error handler ends the program. Ours formats the message and
// longjmps back to the point set with setjmp; the frames that set it hold no
// object with a destructor, so the jump skips none.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/gfx/imagecodecs.h"

namespace gfx::codecs {
namespace {

// libjpeg hands the address of `base` back to the handlers: it comes first.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning about corrupt data; higher levels are traces.
void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || errors->warnings++ > 0) return;
    errors->base.format_message(info, errors->message);
}

// A complete JPEG ends its last scan with the end-of-image marker; inside
// scan data a 0xFF byte is always followed by 0x00 or a restart marker.
bool EndsAfterLastScan(std::string_view b) {
    const std::size_t scan = b.rfind("\xFF\xDA");
    return scan != std::string_view::npos && b.find("\xFF\xD9", scan) != std::string_view::npos;
}

bool ReadHeaderGuarded(jpeg_decompress_struct& info, JpegErrors& errors, std::string_view bytes) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

bool ReadRowsGuarded(jpeg_decompress_struct& info, JpegErrors& errors, Image& image) {
    if (setjmp(errors.jump)) return false;
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_width) != image.width ||
        static_cast<int>(info.output_height) != image.height || info.output_components != 4)
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.Row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// x * y / 255, rounded.
std::uint8_t Scaled(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = x * y + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Inverted C, M, Y, K bytes in place to B, G, R, A.
void CmykToBgra(Image& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        std::uint8_t* p = &image.pixels[i];
        const std::uint8_t k = p[3];
        const std::uint8_t r = Scaled(p[0], k), g = Scaled(p[1], k), b = Scaled(p[2], k);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0xFF;
    }
}

class JpegReader {
public:
    JpegReader() {
        m_info.err = jpeg_std_error(&m_errors.base);
        m_errors.base.error_exit = OnError;
        m_errors.base.emit_message = OnMessage;
        m_errors.message[0] = '\0';
        m_errors.warnings = 0;
    }
    ~JpegReader() { jpeg_destroy_decompress(&m_info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool ReadHeader(std::string_view bytes, ImageSize& size, std::string& error) {
        if (!EndsAfterLastScan(bytes)) return Refuse(error, "JPEG image is truncated");
        if (!ReadHeaderGuarded(m_info, m_errors, bytes) || m_errors.warnings > 0) return Failed(error);
        if (!EdgesAllowed(m_info.image_width, m_info.image_height))
            return Refuse(error, "image is empty or larger than 8192 x 8192 pixels");
        std::uint64_t blocks = 0;
        for (int i = 0; i < m_info.num_components; ++i)
            blocks +=
                std::uint64_t{m_info.comp_info[i].width_in_blocks} * m_info.comp_info[i].height_in_blocks;
        if (blocks > 8 * std::uint64_t{bytes.size()})
            return Refuse(error, "JPEG image holds less pixel data than its size needs");
        size = ImageSize{static_cast<int>(m_info.image_width), static_cast<int>(m_info.image_height)};
        return true;
    }

    bool Decode(std::string_view bytes, Image& image, std::string& error) {
        ImageSize size;
        if (!ReadHeader(bytes, size, error)) return false;
        const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        m_info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
        Image result(size.width, size.height, Format::A8R8G8B8);
        if (!ReadRowsGuarded(m_info, m_errors, result) || m_errors.warnings > 0) return Failed(error);
        if (cmyk) CmykToBgra(result);
        image = std::move(result);
        return true;
    }

private:
    bool Failed(std::string& error) const {
        return Refuse(error, std::string("cannot decode the JPEG image: ") + m_errors.message);
    }

    jpeg_decompress_struct m_info{};
    JpegErrors m_errors{};
};

}  // namespace

bool ReadJpegSize(std::string_view bytes, ImageSize& size, std::string& error) {
    return JpegReader().ReadHeader(bytes, size, error);
}

bool DecodeJpeg(std::string_view bytes, Image& image, std::string& error) {
    return JpegReader().Decode(bytes, image, error);
}

}  // namespace gfx::codecs
