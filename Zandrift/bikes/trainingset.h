// Training sets: what a rider did, recorded step by step, to teach an AI to
// imitate it. A training set is a sequence of chunks, each led by an int32
// tag (little-endian; no file header, no terminator):
//   tag n >= 1: a header chunk: the track file name in n bytes, its
//               terminating zero included, then an int32 (1, not read), then
//               the 10 int32 unique identifiers of the track;
//   tag 0:      a sample chunk: one 100-byte bike state record, controls
//               included.
// Each recording appends one header chunk and then its samples, so a file
// appended to several times holds several headers, each followed by the
// samples recorded on its track.
//
// Plain data without the application: the game writes and reads these files,
// and tools and tests can too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Neural/BikeState.h"
#include "platform/core/paths.h"

inline constexpr int kNumTrackIDs = 10;
using TrackIDs = std::array<std::int32_t, kNumTrackIDs>;

inline constexpr std::size_t kTrainingSampleBytes = sizeof(SBikeState);
inline constexpr std::size_t kSampleChunkBytes = 4 + kTrainingSampleBytes;

// The header chunk of a track name (UTF-8; its tag is its byte length + 1).
std::string MakeTrainingSetHeader(std::string_view trackName, const TrackIDs& ids);
// The sample chunk of a state record.
std::string MakeTrainingSample(const SBikeState& state);

// The samples recorded on one track.
struct STrainingSetSection {
    std::string m_TrackName;
    TrackIDs m_UniqueIDs{};
    std::vector<SBikeState> m_Samples;
};

// Reads a whole training set. False, with the reason in *error when given,
// for a damaged file: a negative tag, a chunk cut off by the end of the
// file, a name without its terminating zero, a sample before any header or
// a sample holding a value that is not a number. Nothing is allocated beyond
// what the bytes can hold.
bool ParseTrainingSet(std::string_view bytes, std::vector<STrainingSetSection>& sections,
                      std::string* error = nullptr);
bool ReadTrainingSet(std::string_view fileName, std::vector<STrainingSetSection>& sections,
                     std::string* error = nullptr);

// The size of a training set as the menus show it: its length in bytes
// divided by 100 (headers and tags included); 0 when it cannot be opened.
unsigned int CountTrainingSamples(std::string_view fileName);

// Whether a training set can teach an AI: it exists and can be read whole,
// every recording in it was made on a track file of the folder "tracks" that
// is there, and it holds at least minSamples samples. An empty error means
// it can; otherwise the error is one line naming the file and what is wrong.
struct STrainingSetCheck {
    std::string m_Error;
    std::size_t m_nSamples = 0;
    std::string m_TrackName;  // the track of the first recording
};
STrainingSetCheck CheckTrainingSetForAI(std::string_view fileName, std::size_t minSamples);

// Recording: the file is opened for appending and a header chunk written;
// null when the file cannot be opened or the header cannot be written.
platform::FilePtr OpenTrainingSet(std::string_view fileName, std::string_view trackName, const TrackIDs& ids);
// Appends a sample chunk and writes it through to the file at once, so a
// failed write shows at the sample that failed. False when the chunk could
// not be written completely (or there is no file).
bool AppendTrainingSample(std::FILE* file, const SBikeState& state);
