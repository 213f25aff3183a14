#include "platform/core/unsaved.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace platform {
namespace {

constexpr const char* kVariable = "ZANDRIFT_UNSAVED_FILES";

std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::vector<UnsavedFile> Load() {
    std::vector<UnsavedFile> files;
    const char* value = std::getenv(kVariable);
    if (!value) return files;
    const std::string_view text = value;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos)
            files.push_back({Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1))});
        at = end + 1;
    }
    return files;
}

void Store(const std::vector<UnsavedFile>& files) {
    std::string text;
    for (const UnsavedFile& file : files)
        text += Escape(file.path) + "\t" + Escape(file.reason) + "\n";
    setenv(kVariable, text.c_str(), 1);
}

std::vector<UnsavedFile>::iterator Find(std::vector<UnsavedFile>& files, const std::string& path) {
    return std::find_if(files.begin(), files.end(), [&](const UnsavedFile& f) { return f.path == path; });
}

}  // namespace

bool NoteUnsavedFile(std::string_view name, std::string_view reason) {
    std::vector<UnsavedFile> files = Load();
    const std::string path = AbsolutePath(name);
    if (Find(files, path) != files.end()) return false;
    files.push_back({path, std::string(reason)});
    Store(files);
    return true;
}

void NoteSavedFile(std::string_view name) {
    std::vector<UnsavedFile> files = Load();
    const auto found = Find(files, AbsolutePath(name));
    if (found == files.end()) return;
    files.erase(found);
    Store(files);
}

bool IsFileUnsaved(std::string_view name) {
    std::vector<UnsavedFile> files = Load();
    return Find(files, AbsolutePath(name)) != files.end();
}

std::vector<UnsavedFile> UnsavedFiles() {
    return Load();
}

void ForgetUnsavedFiles() {
    Store({});
}

namespace {

// Notes a failure whose errno is still in force.
SaveOutcome Failed(std::string_view name) {
    const std::string reason = std::strerror(errno);
    return {false, NoteUnsavedFile(name, reason) ? reason : ""};
}

}  // namespace

SaveOutcome SaveNotedFile(std::string_view name, std::string_view bytes) {
    if (!WriteFileAtomic(name, bytes)) return Failed(name);
    NoteSavedFile(name);
    return {true, ""};
}

SaveOutcome AppendNotedFile(std::string_view name, std::string_view bytes) {
    FilePtr file = OpenFile(name, "ab");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0)
        return Failed(name);
    return {true, ""};
}

bool SaveResultFile(std::string_view name, std::string_view bytes) {
    const SaveOutcome outcome = SaveNotedFile(name, bytes);
    if (!outcome.newFailure.empty())
        Report("zandrift: could not save " + AbsolutePath(name) + ": " + outcome.newFailure + "\n");
    return outcome.saved;
}

}  // namespace platform
