// Writes legacy project files (".pro") for the tests: records of a 4-byte
// length, most significant byte first, and a text; bare numbers likewise.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

namespace projecttest {

class LegacyWriter {
public:
    LegacyWriter& record(const std::string& text) {
        number(static_cast<std::uint32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    LegacyWriter& number(std::uint32_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) m_bytes += static_cast<char>((n >> shift) & 0xFF);
        return *this;
    }
    LegacyWriter& option(const std::string& spec) { return record("Option=" + spec); }
    const std::string& bytes() const { return m_bytes; }
    void save(const std::string& path) const { std::ofstream(path, std::ios::binary) << m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace projecttest
