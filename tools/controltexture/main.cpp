// make_control_texture <output.png>: paints the dialogs' control texture and
// saves it as PNG (written atomically; the folder is made when missing).
#include <cstdio>
#include <string>

#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "tools/commandline.h"
#include "tools/controltexture/controltexture.h"

constexpr char kUsage[] = "usage: make_control_texture <output.png>";

int main(int argc, char** argv) {
    std::string name;
    tools::COptionParser line(kUsage);
    if (const auto status = line.Parse(argc, argv, {{"<output.png>", tools::Text(name, "a file")}}, 1))
        return *status;
    const std::string output = platform::ResolvePath(name);
    const std::size_t slash = output.rfind('/');
    if (slash != std::string::npos && slash > 0 && !platform::MakeDirectories(output.substr(0, slash))) {
        std::fprintf(stderr, "make_control_texture: cannot create the folder of %s\n", output.c_str());
        return 1;
    }
    std::string error;
    if (!gfx::SaveImageToFile(output, tools::PaintControlTexture(), gfx::ImageFileType::Png, &error)) {
        std::fprintf(stderr, "make_control_texture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
