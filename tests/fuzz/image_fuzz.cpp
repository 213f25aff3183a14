// Image files (BMP, PNG, JPEG, TGA) as textures are made from them: the
// size read first, then the whole image decoded into a texture with its mip
// levels on a recording device.
#include "fuzz_support.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/texturefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    const std::string_view bytes = fuzz::Bytes(data, size);
    gfx::ImageInfo info;
    gfx::GetImageInfoFromMemory(bytes, info);
    gfx::RecordingDevice device(64, 64);
    gfx::TexturePtr texture;
    gfx::CreateTextureFromFileInMemory(device, bytes, &texture);
    return 0;
}
