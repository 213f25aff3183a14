// Track files (binary and text form) through the format readers the track
// loader uses; what a reader accepts must write back and read again the
// same, so nothing it takes in is lost or corrupted on the next save.
#include <cstdlib>

#include "Zandrift/track/trackfile.h"
#include "fuzz_support.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "trackfile: %s\n", what);
    std::abort();
}

void RoundTripBinary(const trackfile::TrackFileRecord& record) {
    std::string bytes;
    if (!trackfile::WriteTrackFile(record, "again.tra", bytes)) return;
    const trackfile::TrackFileResult again = trackfile::ReadTrackFile(bytes, "again.tra");
    Check(again.status == trackfile::ReadStatus::Ok, "a written track file is refused");
    Check(again.record.gates == record.gates, "the gates change in a round trip");
}

void RoundTripText(const std::vector<trackfile::GateRecord>& gates) {
    const trackfile::TextTrackResult again =
        trackfile::ParseTextTrack(trackfile::FormatTextTrack(gates), "again.txt");
    Check(again.ok, "a written text track is refused");
    Check(again.gates == gates, "the gates change in a text round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (trackfile::IsBinaryTrackFile(bytes)) {
        const trackfile::TrackFileResult result = trackfile::ReadTrackFile(bytes, "input.tra");
        if (result.status == trackfile::ReadStatus::Ok) RoundTripBinary(result.record);
        return 0;
    }
    const trackfile::TextTrackResult result = trackfile::ParseTextTrack(bytes, "input.txt");
    if (result.ok) RoundTripText(result.gates);
    return 0;
}
