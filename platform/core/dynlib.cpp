#include "platform/core/dynlib.h"

#include <dlfcn.h>

#include <memory>
#include <utility>

#include "platform/core/paths.h"

namespace platform {
namespace {

constexpr const char* kNotLoaded = "not loaded";

std::string LastDlError(const std::string& fallback) {
    const char* error = dlerror();
    return error != nullptr ? std::string(error) : fallback;
}

// dlerror's text names the symbol on glibc; make sure it always does.
std::string SymbolError(const char* name, const std::string& error) {
    if (error.find(name) != std::string::npos) return error;
    return std::string(name) + ": " + error;
}

struct HandleCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

}  // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::exchange(other.m_error, kNotLoaded)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this == &other) return *this;
    Close();
    m_handle = std::exchange(other.m_handle, nullptr);
    m_error = std::exchange(other.m_error, kNotLoaded);
    return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    std::string resolved = ResolvePath(path);
    // Without a slash dlopen would search the system library path; a plug-in
    // named "bot.so" means the file in the current folder.
    if (resolved.find('/') == std::string::npos) resolved = "./" + resolved;

    dlerror();
    m_handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        m_error = LastDlError("cannot load " + resolved);
        return false;
    }
    m_error.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (m_handle == nullptr) return;
    dlerror();
    const bool closed = dlclose(m_handle) == 0;
    m_handle = nullptr;
    m_error = closed ? kNotLoaded : LastDlError(kNotLoaded);
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (m_handle == nullptr) {
        m_error = kNotLoaded;
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        m_error = SymbolError(name, LastDlError("symbol has a null address"));
        return nullptr;
    }
    m_error.clear();
    return address;
}

void* DynamicLibrary::MainProgramSymbol(const char* name, std::string* error) {
    dlerror();
    const std::unique_ptr<void, HandleCloser> self(dlopen(nullptr, RTLD_NOW));
    if (!self) {
        if (error != nullptr) *error = LastDlError("cannot open the main program");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(self.get(), name);
    if (address == nullptr) {
        if (error != nullptr) *error = SymbolError(name, LastDlError("symbol has a null address"));
        return nullptr;
    }
    if (error != nullptr) error->clear();
    return address;
}

}  // namespace platform
