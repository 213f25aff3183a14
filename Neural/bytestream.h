// Little-endian readers and writers for the binary files of the neural
// library (network files, AI file headers, population files). Every field is
// written and read explicitly, byte by byte, so the files are the same on
// every platform; a read past the end fails instead of inventing data.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace neural {

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}

    void Bytes(const void* data, std::size_t size) { m_out.append(static_cast<const char*>(data), size); }
    void UInt32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    void Int32(std::int32_t value) { UInt32(static_cast<std::uint32_t>(value)); }
    void Float(float value) { UInt32(std::bit_cast<std::uint32_t>(value)); }

private:
    std::string& m_out;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : m_data(data) {}

    // Each read either fills its destination and advances, or fails and
    // leaves both the destination and the position untouched.
    bool Bytes(void* data, std::size_t size) {
        if (Remaining() < size) return false;
        std::memcpy(data, m_data.data() + m_position, size);
        m_position += size;
        return true;
    }
    bool UInt32(std::uint32_t& value) {
        unsigned char bytes[4];
        if (!Bytes(bytes, sizeof bytes)) return false;
        value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    }
    bool Int32(std::int32_t& value) {
        std::uint32_t bits;
        if (!UInt32(bits)) return false;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool Float(float& value) {
        std::uint32_t bits;
        if (!UInt32(bits)) return false;
        value = std::bit_cast<float>(bits);
        return true;
    }
    // A float that is a number: NaN and the infinities fail like a read
    // past the end, for values that are computed with.
    bool FiniteFloat(float& value) {
        ByteReader ahead = *this;
        float read = 0.0f;
        if (!ahead.Float(read) || !std::isfinite(read)) return false;
        *this = ahead;
        value = read;
        return true;
    }

    std::size_t Remaining() const { return m_data.size() - m_position; }
    std::size_t Position() const { return m_position; }

private:
    std::string_view m_data;
    std::size_t m_position = 0;
};

}  // namespace neural
