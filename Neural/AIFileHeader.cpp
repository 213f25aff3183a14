#include "Neural/AIFileHeader.h"

#include <algorithm>
#include <cstring>

SAIFileHeader MakeAIFileHeader(std::string_view name, std::int32_t version) {
    SAIFileHeader header{};
    const std::size_t length = std::min(name.size(), sizeof header.m_szAIName - 1);
    std::memcpy(header.m_szAIName, name.data(), length);
    header.m_nAIVersion = version;
    return header;
}

void WriteAIFileHeader(neural::ByteWriter& out, const SAIFileHeader& header) {
    out.Bytes(header.m_szAIName, sizeof header.m_szAIName);
    out.Int32(header.m_nAIVersion);
}

bool ReadAIFileHeader(neural::ByteReader& in, SAIFileHeader& header) {
    if (in.Remaining() < kAIFileHeaderSize) return false;
    SAIFileHeader read{};
    in.Bytes(read.m_szAIName, sizeof read.m_szAIName);
    in.Int32(read.m_nAIVersion);
    header = read;
    return true;
}

std::string_view AIFileHeaderName(const SAIFileHeader& header) {
    const char* name = header.m_szAIName;
    return std::string_view(name, ::strnlen(name, sizeof header.m_szAIName));
}
