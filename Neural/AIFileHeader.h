// The 36-byte header that starts every AI file: a 32-byte zero-padded AI
// name and the int32 AI version, little-endian. The game reads it to pick the
// plug-in that owns a file and lists only files of version 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Neural/bytestream.h"

struct SAIFileHeader {
    char m_szAIName[32];
    std::int32_t m_nAIVersion;
};
static_assert(sizeof(SAIFileHeader) == 36, "the AI file header is 36 bytes on disk");

inline constexpr std::int32_t kAIFileVersion = 3;
inline constexpr std::size_t kAIFileHeaderSize = sizeof(SAIFileHeader);

// A header with the name cut to 31 bytes (so it stays zero-terminated) and the
// rest of the field zero-filled.
SAIFileHeader MakeAIFileHeader(std::string_view name, std::int32_t version = kAIFileVersion);

void WriteAIFileHeader(neural::ByteWriter& out, const SAIFileHeader& header);

// False (header untouched) when fewer than 36 bytes remain.
bool ReadAIFileHeader(neural::ByteReader& in, SAIFileHeader& header);

// The name up to its first zero byte, never past the 32-byte field.
std::string_view AIFileHeaderName(const SAIFileHeader& header);
