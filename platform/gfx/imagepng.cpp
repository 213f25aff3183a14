// PNG reading through libpng. Before libpng sees the file, its chunks are
// walked: the IHDR size must be allowed and the IDAT chunks must hold enough
// compressed bytes for the rows the size promises (deflate packs at most
// 1032 bytes into one). Colours come out as stored, without gamma
// correction; 16-bit samples keep their high byte; images without alpha are
// opaque, and a tRNS chunk becomes alpha.
//
// libpng reports errors by longjmp to the point set with setjmp. The frames
// that set it hold no object with a destructor, so the jump skips none.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gfx/imagecodecs.h"

namespace gfx::codecs {
namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

std::uint32_t ReadBig32(std::string_view b, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(b[at + i]);
    return value;
}

int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 0;
    }
}

// The size from IHDR, and the compressed bytes of all IDAT chunks.
bool WalkChunks(std::string_view b, ImageSize& size, std::uint64_t& rawBytes, std::string& error) {
    const std::size_t ihdr = kSignatureSize;
    if (b.size() < ihdr + 8 + 13 + 4 || ReadBig32(b, ihdr) != 13 || b.substr(ihdr + 4, 4) != "IHDR")
        return Refuse(error, "PNG image has no valid header");
    const std::uint32_t width = ReadBig32(b, ihdr + 8);
    const std::uint32_t height = ReadBig32(b, ihdr + 12);
    const int depth = static_cast<std::uint8_t>(b[ihdr + 16]);
    const int channels = Channels(static_cast<std::uint8_t>(b[ihdr + 17]));
    if (!EdgesAllowed(width, height))
        return Refuse(error, "image is empty or larger than 8192 x 8192 pixels");
    if (channels == 0 || depth == 0 || depth > 16) return Refuse(error, "PNG image has an invalid header");
    size = ImageSize{static_cast<int>(width), static_cast<int>(height)};
    rawBytes = std::uint64_t{height} * ((std::uint64_t{width} * channels * depth + 7) / 8 + 1);

    std::uint64_t compressed = 0;
    for (std::size_t at = ihdr;;) {
        if (b.size() - at < 12) return Refuse(error, "PNG image is truncated");
        const std::uint32_t length = ReadBig32(b, at);
        if (length > kMaxChunkLength || length > b.size() - at - 12)
            return Refuse(error, "PNG image is truncated");
        const std::string_view type = b.substr(at + 4, 4);
        if (type == "IDAT") compressed += length;
        if (type == "IEND") break;
        at += 12 + std::size_t{length};
    }
    if (compressed * kMaxDeflateRatio < rawBytes)
        return Refuse(error, "PNG image holds less pixel data than its size needs");
    return true;
}

struct MemorySource {
    const png_byte* data;
    std::size_t size;
    std::size_t at;
};

// libpng's state for one image; the error text lands in `message`.
struct PngContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source{};
    char message[256] = {};
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, which libpng skips) are not failures.
void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms to 8-bit B, G, R, A.
bool ReadInfoGuarded(PngContext& c) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_read_fn(c.png, &c.source, ReadFromMemory);
    png_set_user_limits(c.png, kMaxImageEdge, kMaxImageEdge);
    png_read_info(c.png, c.info);
    png_set_expand(c.png);
    png_set_strip_16(c.png);
    png_set_gray_to_rgb(c.png);
    png_set_bgr(c.png);
    png_set_filler(c.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(c.png);
    png_read_update_info(c.png, c.info);
    return true;
}

bool ReadRowsGuarded(PngContext& c, png_bytepp rows) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_read_image(c.png, rows);
    png_read_end(c.png, nullptr);
    return true;
}

class PngReader {
public:
    explicit PngReader(std::string_view bytes) {
        m_context.source = MemorySource{reinterpret_cast<const png_byte*>(bytes.data()), bytes.size(), 0};
        m_context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_context, OnError, OnWarning);
        if (m_context.png) m_context.info = png_create_info_struct(m_context.png);
    }
    ~PngReader() { png_destroy_read_struct(&m_context.png, &m_context.info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool Decode(Image& image, std::string& error) {
        if (!m_context.png || !m_context.info) return Refuse(error, "cannot set up the PNG decoder");
        if (!ReadInfoGuarded(m_context)) return Failed(error);
        const int width = static_cast<int>(png_get_image_width(m_context.png, m_context.info));
        const int height = static_cast<int>(png_get_image_height(m_context.png, m_context.info));
        if (!EdgesAllowed(width, height) || png_get_rowbytes(m_context.png, m_context.info) != 4u * width)
            return Refuse(error, "PNG image has an invalid header");
        Image result(width, height, Format::A8R8G8B8);
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<std::size_t>(y)] = result.Row(y);
        if (!ReadRowsGuarded(m_context, rows.data())) return Failed(error);
        image = std::move(result);
        return true;
    }

private:
    bool Failed(std::string& error) const {
        return Refuse(error, std::string("cannot decode the PNG image: ") + m_context.message);
    }

    PngContext m_context;
};

}  // namespace

bool ReadPngSize(std::string_view bytes, ImageSize& size, std::string& error) {
    std::uint64_t rawBytes = 0;
    return WalkChunks(bytes, size, rawBytes, error);
}

bool DecodePng(std::string_view bytes, Image& image, std::string& error) {
    ImageSize size;
    if (!ReadPngSize(bytes, size, error)) return false;
    return PngReader(bytes).Decode(image, error);
}

}  // namespace gfx::codecs
