// Files a bench program carries in itself (written into its header at build
// time by embedfiles.cmake), so that it needs nothing from the source tree:
// scene scripts of its own and the like.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bench {

struct SEmbeddedFile {
    std::string_view name;  // the file's name, without its folder
    std::string_view text;
};

// Writes each file into `folder` (made when missing) under its name. False,
// with the reason naming the file, when one cannot be written.
bool WriteEmbeddedFiles(std::span<const SEmbeddedFile> files, const std::string& folder, std::string* error);

}  // namespace bench
