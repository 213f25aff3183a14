#include "bench/scratch.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bench/embedded.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace bench {

CScratchFolder::~CScratchFolder() {
    std::error_code ignored;
    if (!m_Previous.empty()) fs::current_path(m_Previous, ignored);
    if (!m_Path.empty()) fs::remove_all(m_Path, ignored);
}

bool CScratchFolder::Create(const std::string& tag, std::string* error) {
    std::error_code ec;
    const std::string pattern = (fs::temp_directory_path(ec) / (tag + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (ec || ::mkdtemp(name.data()) == nullptr) {
        *error = "cannot make a folder " + pattern + ": " + (ec ? ec.message() : std::strerror(errno));
        return false;
    }
    m_Path = name.data();
    return true;
}

bool CScratchFolder::Enter(std::string* error) {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    if (!ec) fs::current_path(m_Path, ec);
    if (ec) {
        *error = "cannot enter " + m_Path.string() + ": " + ec.message();
        return false;
    }
    m_Previous = previous;
    return true;
}

CPartFile::~CPartFile() {
    if (!m_Path.empty()) platform::RemoveFile(m_Path);
}

bool CPartFile::Create(const std::string& target, std::string* error) {
    const std::string path = target + ".part" + std::to_string(::getpid());
    std::error_code ec;
    const fs::file_status status = fs::status(platform::ResolvePath(target), ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        *error = target + " cannot be saved: something other than a file is in its place";
        return false;
    }
    if (!platform::OpenFile(path, "wb")) {
        *error = target + " cannot be saved: " + std::strerror(errno);
        return false;
    }
    m_Target = target;
    m_Path = path;
    return true;
}

bool CPartFile::Commit(std::string* error) {
    if (platform::RenameFile(m_Path, m_Target)) {
        m_Path.clear();
        return true;
    }
    *error = m_Target + " cannot be saved: " + std::strerror(errno);
    return false;
}

bool CanSaveFile(const std::string& target, std::string* error) {
    CPartFile probe;
    return probe.Create(target, error);
}

bool WriteEmbeddedFiles(std::span<const SEmbeddedFile> files, const std::string& folder, std::string* error) {
    if (!platform::MakeDirectories(folder)) {
        *error = "cannot make the folder " + folder;
        return false;
    }
    for (const SEmbeddedFile& file : files) {
        const std::string path = folder + "/" + std::string(file.name);
        if (platform::WriteFileAtomic(path, file.text)) continue;
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace bench
