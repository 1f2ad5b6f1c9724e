// Writing IEEE 695 modules: an ObjectWriter puts bytes, numbers, names,
// expression terms and whole records into a module context opened for
// writing, keeping the context's write position and write checksum, and
// patches the part offsets of the header once each part's place is known.
// The assembler's object output and the linker's IEEE 695 output write
// through it; the encodings are those the reader expects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objlib.h"

namespace velmora::objlib {

class ObjectWriter {
public:
    ObjectWriter(OmContext& lib, OmModule* module) : lib_(lib), m_(module) {}

    // Primitive items.
    void byte(int b) {
        // In line: one thread writes the module.
        std::FILE* f = m_ ? m_->stream : nullptr;
        if (!f) {
            no_stream();
            return;
        }
        putc_unlocked(b & 0xFF, f);
        if (ferror_unlocked(f)) {
            write_failed();
            return;
        }
        ++m_->write_position;
        m_->write_checksum = static_cast<uint8_t>(m_->write_checksum + (b & 0xFF));
        m_->last_byte = b & 0xFF;
    }
    // n bytes at once, as n calls of byte() would put them.
    void bytes(const uint8_t* data, size_t n);
    void number(uint32_t value);
    void number32(uint32_t value);
    void name(std::string_view text);

    // Expression terms; terms are separated with separator().
    void separator() { byte(om::kSeparator); }
    void op(int code) { byte(code); }
    void function(int n) {
        byte(om::kFunction);
        byte(n);
    }
    // A variable such as R2 or X5 ('G' takes no number).
    void variable(char letter, uint32_t n = 0);

    // Header: MB, AD and the eight part offsets as place-holders.
    void module_begin(std::string_view processor, std::string_view module);
    void address_descriptor(uint32_t mau_bits, uint32_t maus_per_address, bool msb_first = true);
    void part_placeholders();
    // Sets part n's offset to the current position (the part begins here).
    void begin_part(int part);
    // Writes `value` into part n's place-holder and returns to where it was.
    void patch_part(int part, uint32_t value);
    long position() const { return m_ ? m_->write_position : 0; }

    // Records. Expressions are written by the caller after the *_begin calls.
    void module_end() { byte(om::ME); }
    void section_type(uint32_t n, std::string_view letters, std::string_view segment,
                      std::optional<uint32_t> space = std::nullopt);
    void section_alignment(uint32_t n, uint32_t alignment, std::optional<uint32_t> limit = {});
    void assign(char letter, uint32_t index, uint32_t value);
    void assign_begin(char letter, uint32_t index);
    void section_begin(uint32_t n);
    void load(const std::vector<uint8_t>& bytes, uint32_t maus);
    void repeat(uint32_t count);
    void name_record(uint32_t n, std::string_view text);
    void attribute_n(uint32_t n, uint32_t type, uint32_t attribute, const std::vector<uint32_t>& values = {},
                     std::optional<std::string_view> text = std::nullopt);
    void public_name(uint32_t n, std::string_view text);
    void external_name(uint32_t n, std::string_view text);
    void attribute_i(uint32_t n, uint32_t type, uint32_t attribute, uint32_t third);
    void space_record(uint32_t n, std::string_view name, std::optional<std::string_view> second = std::nullopt);
    void group_record(uint32_t n, std::string_view name);
    void checksum();
    void block_begin(int type, uint32_t n) {
        byte(om::BB);
        byte(type);
        number(n);
    }
    void block_end() { byte(om::BE); }

private:
    void no_stream();
    void write_failed();
    OmContext& lib_;
    OmModule* m_;
    std::array<long, 8> placeholders_{};
};

}  // namespace velmora::objlib
