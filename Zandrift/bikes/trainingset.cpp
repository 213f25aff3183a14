#include "Zandrift/bikes/trainingset.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Neural/bytestream.h"
#include "platform/core/text.h"

namespace {

static_assert(std::endian::native == std::endian::little,
              "state records are stored as they lie in memory: little-endian");

constexpr std::int32_t kSampleTag = 0;
constexpr std::int32_t kHeaderMark = 1;  // the int32 after the name; readers ignore it

bool Fail(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
}

std::string At(std::size_t offset) {
    return " at byte " + std::to_string(offset);
}

// The floats of a record (position to the reserved float) are computed with.
bool FloatsAreNumbers(const SBikeState& state) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&state);
    for (std::size_t at = offsetof(SBikeState, m_vPosition); at < offsetof(SBikeState, m_Reserved); at += 4) {
        float value = 0;
        std::memcpy(&value, bytes + at, sizeof value);
        if (!std::isfinite(value)) return false;
    }
    return true;
}

bool ReadHeader(neural::ByteReader& in, std::int32_t nameBytes, STrainingSetSection& section,
                std::string* error) {
    const std::size_t start = in.Position() - 4;
    const auto length = static_cast<std::size_t>(nameBytes);
    if (length + 4 * (1 + kNumTrackIDs) > in.Remaining())
        return Fail(error, "header chunk cut off by the end of the file" + At(start));
    std::string name(length, '\0');
    std::int32_t mark = 0;
    in.Bytes(name.data(), length);
    in.Int32(mark);
    for (std::int32_t& id : section.m_UniqueIDs)
        in.Int32(id);
    if (name.back() != '\0') return Fail(error, "track name without its terminating zero" + At(start));
    name.resize(std::strlen(name.c_str()));
    section.m_TrackName = std::move(name);
    return true;
}

bool ReadSample(neural::ByteReader& in, std::vector<STrainingSetSection>& sections, std::string* error) {
    const std::size_t start = in.Position() - 4;
    if (sections.empty()) return Fail(error, "sample before any header" + At(start));
    SBikeState state{};
    if (!in.Bytes(&state, sizeof state))
        return Fail(error, "sample cut off by the end of the file" + At(start));
    if (!FloatsAreNumbers(state))
        return Fail(error, "sample holding a value that is not a number" + At(start));
    sections.back().m_Samples.push_back(state);
    return true;
}

}  // namespace

std::string MakeTrainingSetHeader(std::string_view trackName, const TrackIDs& ids) {
    std::string bytes;
    neural::ByteWriter out(bytes);
    out.Int32(static_cast<std::int32_t>(trackName.size() + 1));
    out.Bytes(trackName.data(), trackName.size());
    out.Bytes("", 1);
    out.Int32(kHeaderMark);
    for (std::int32_t id : ids)
        out.Int32(id);
    return bytes;
}

std::string MakeTrainingSample(const SBikeState& state) {
    std::string bytes;
    neural::ByteWriter out(bytes);
    out.Int32(kSampleTag);
    out.Bytes(&state, sizeof state);
    return bytes;
}

bool ParseTrainingSet(std::string_view bytes, std::vector<STrainingSetSection>& sections,
                      std::string* error) {
    sections.clear();
    neural::ByteReader in(bytes);
    while (in.Remaining() > 0) {
        std::int32_t tag = 0;
        if (!in.Int32(tag))
            return Fail(error, "chunk tag cut off by the end of the file" + At(in.Position()));
        if (tag < 0) return Fail(error, "negative chunk tag" + At(in.Position() - 4));
        if (tag == kSampleTag) {
            if (!ReadSample(in, sections, error)) return false;
            continue;
        }
        sections.emplace_back();
        if (!ReadHeader(in, tag, sections.back(), error)) return false;
        // Every sample chunk takes 104 bytes: reserve no more than remain.
        sections.back().m_Samples.reserve(in.Remaining() / kSampleChunkBytes);
    }
    return true;
}

bool ReadTrainingSet(std::string_view fileName, std::vector<STrainingSetSection>& sections,
                     std::string* error) {
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes)) {
        sections.clear();
        return Fail(error, "cannot be read");
    }
    return ParseTrainingSet(bytes, sections, error);
}

unsigned int CountTrainingSamples(std::string_view fileName) {
    const platform::FilePtr file = platform::OpenFile(fileName, "rb");
    const long length = platform::StreamLength(file.get());
    if (length <= 0) return 0;
    return static_cast<unsigned int>(static_cast<unsigned long>(length) / kTrainingSampleBytes);
}

namespace {

// A shipped track: a track file in the folder "tracks" that is there.
bool IsTrackFile(const std::string& name) {
    std::string lower = platform::ToLowerAscii(name);
    std::replace(lower.begin(), lower.end(), '\\', '/');
    const bool shape = lower.starts_with("tracks/") && lower.ends_with(".tra") &&
                       lower.find("..") == std::string::npos && lower.find('/', 7) == std::string::npos;
    return shape && platform::FileExists(name) && !platform::IsDirectory(name);
}

}  // namespace

STrainingSetCheck CheckTrainingSetForAI(std::string_view fileName, std::size_t minSamples) {
    STrainingSetCheck check;
    const std::string name(fileName);
    std::vector<STrainingSetSection> sections;
    std::string error;
    if (!platform::FileExists(name)) {
        check.m_Error = "The training set " + name + " does not exist.";
    } else if (!ReadTrainingSet(name, sections, &error)) {
        check.m_Error = "The training set " + name + " " +
                        (error == "cannot be read" ? error : "is damaged: " + error) + ".";
    }
    if (!check.m_Error.empty()) return check;
    for (const STrainingSetSection& section : sections) {
        check.m_nSamples += section.m_Samples.size();
        if (!IsTrackFile(section.m_TrackName)) {
            check.m_Error = "The training set " + name + " was recorded on \"" + section.m_TrackName +
                            "\", which is no track of the folder tracks.";
            return check;
        }
    }
    if (!sections.empty()) check.m_TrackName = sections.front().m_TrackName;
    if (check.m_nSamples < minSamples) {
        check.m_Error = "The training set " + name + " holds " + std::to_string(check.m_nSamples) +
                        " samples; an AI needs " + std::to_string(minSamples) +
                        " or more: record more races into it.";
    }
    return check;
}

namespace {

bool WriteThrough(std::FILE* file, std::string_view bytes) {
    if (file == nullptr) return false;
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    return std::fflush(file) == 0 && written == bytes.size();
}

}  // namespace

platform::FilePtr OpenTrainingSet(std::string_view fileName, std::string_view trackName,
                                  const TrackIDs& ids) {
    platform::FilePtr file = platform::OpenFile(fileName, "ab");
    if (!WriteThrough(file.get(), MakeTrainingSetHeader(trackName, ids))) file.reset();
    return file;
}

bool AppendTrainingSample(std::FILE* file, const SBikeState& state) {
    return WriteThrough(file, MakeTrainingSample(state));
}
