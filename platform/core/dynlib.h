// A shared library loaded at run time (the AI plug-ins), owned RAII-style.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library (resolved through ResolvePath) with its symbols kept
    // local; on failure Error() tells why and nothing stays loaded.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // The address of an exported symbol, or null (Error() tells why).
    void* Symbol(const char* name) const;
    template <typename F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

    const std::string& Error() const { return m_error; }

    // A symbol the main program exports (the host functions plug-ins bind).
    static void* MainProgramSymbol(const char* name, std::string* error = nullptr);

private:
    void* m_handle = nullptr;
    mutable std::string m_error;
};

}  // namespace platform
