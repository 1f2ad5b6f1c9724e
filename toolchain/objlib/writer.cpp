// Record emitters over a module context opened for writing.
#include "writer.h"

namespace velmora::objlib {

// Encodes a module as a byte stream: each record is a code byte followed by letters, numbers and
// names, which end up in byte(), where the write position and checksum are kept. Only bytes() and
// patch_part() write to the stream themselves; the first keeps the same counts, the second leaves
// them alone. The place-holders for the part offsets must be written before a part begins, because
// begin_part() goes back to fill them in.
void ObjectWriter::write_failed() {
    // The fatal text shows the read position of the current module.
    m_->read_position = m_->write_position;
    lib_.fatal(56);
}

void ObjectWriter::no_stream() { lib_.fatal(69); }

void ObjectWriter::bytes(const uint8_t* data, size_t n) {
    // An empty run returns before the stream is looked at, so it is accepted even when none is
    // open.
    if (n == 0) return;
    if (!m_ || !m_->stream) {
        lib_.fatal(69);
        return;
    }
    std::FILE* f = m_->stream;
    // One thread writes the module. Records' few bytes go one by one (the
    // stream's buffer is at hand); long runs, such as copied data, at once.
    uint8_t sum = m_->write_checksum;
    size_t put = 0;
    if (n >= 256) {
        put = fwrite_unlocked(data, 1, n, f);
        for (size_t i = 0; i < put; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    } else {
        for (; put < n; ++put) {
            if (putc_unlocked(data[put], f) == EOF) break;
            sum = static_cast<uint8_t>(sum + data[put]);
        }
    }
    // Position and checksum count what reached the stream, as byte() would
    // have before a failing byte.
    m_->write_checksum = sum;
    m_->write_position += static_cast<long>(put);
    if (put > 0) m_->last_byte = data[put - 1];
    if (put != n || ferror_unlocked(f)) {
        m_->read_position = m_->write_position;
        lib_.fatal(56);
    }
}

// Values below 128 take one byte. Larger ones take 0x80 plus the byte count, then the bytes with
// the highest first and no leading zeros: 300 is 0x012C and goes out as 82 01 2C.
void ObjectWriter::number(uint32_t value) {
    if (value < 128) {
        byte(static_cast<int>(value));
        return;
    }
    int n = 4;
    while (n > 1 && ((value >> (8 * (n - 1))) & 0xFF) == 0) --n;
    byte(0x80 + n);
    for (int i = n; i >= 1; --i) byte(static_cast<int>(value >> (8 * (i - 1))));
}

// Takes five bytes whatever the value, so patch_part() can overwrite it without moving what
// follows.
void ObjectWriter::number32(uint32_t value) {
    byte(0x84);
    for (int i = 3; i >= 0; --i) byte(static_cast<int>(value >> (8 * i)));
}

// A length below 128 is one byte; above that a prefix comes first, then one length byte up to 255
// or two beyond. A 300-character name starts with kLongName2, 01, 2C. A name over 65535 is refused
// before any byte is written.
void ObjectWriter::name(std::string_view text) {
    size_t len = text.size();
    if (len > 65535) {
        lib_.fatal(52);
        return;
    }
    if (len >= 256) {
        byte(om::kLongName2);
        byte(static_cast<int>(len >> 8));
        byte(static_cast<int>(len));
    } else if (len >= 128) {
        byte(om::kLongName1);
        byte(static_cast<int>(len));
    } else {
        byte(static_cast<int>(len));
    }
    for (char c : text) byte(static_cast<unsigned char>(c));
}

void ObjectWriter::variable(char letter, uint32_t n) {
    byte(om::letter(letter));
    if (letter != 'G') number(n);
}

void ObjectWriter::module_begin(std::string_view processor, std::string_view module) {
    byte(om::MB);
    name(processor);
    name(module);
}

void ObjectWriter::address_descriptor(uint32_t mau_bits, uint32_t maus_per_address, bool msb_first) {
    byte(om::AD);
    number(mau_bits);
    number(maus_per_address);
    byte(om::letter(msb_first ? 'M' : 'L'));
    if (m_) m_->mau_size = mau_bits;
}

void ObjectWriter::part_placeholders() {
    for (int i = 0; i < 8; ++i) {
        byte(om::AS);
        byte(om::letter('W'));
        number(static_cast<uint32_t>(i));
        // Taken before number32() writes, so it is the place of the leading 0x84 byte, which
        // patch_part() writes again.
        placeholders_[static_cast<size_t>(i)] = position();
        number32(0);
    }
}

void ObjectWriter::begin_part(int part) {
    patch_part(part, static_cast<uint32_t>(position()));
    // A reader clears its checksum where each part begins: so does the writer.
    if (m_) m_->write_checksum = 0;
}

void ObjectWriter::patch_part(int part, uint32_t value) {
    if (!m_ || !m_->stream || part < 0 || part > 7) return;
    // The recorded position is used as a file offset, so write_position has to agree with the
    // stream.
    long at = placeholders_[static_cast<size_t>(part)];
    // Zero means the place-holder was not written yet: three bytes of its own record precede a
    // real one.
    if (at == 0) return;
    std::FILE* f = m_->stream;
    long here = std::ftell(f);
    if (std::fseek(f, at, SEEK_SET) != 0) {
        lib_.fatal(16);
        return;
    }
    // A patch rewrites place-holder bytes: it changes neither the position
    // of the writer nor its checksum.
    std::fputc(0x84, f);
    for (int i = 3; i >= 0; --i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
    if (std::ferror(f)) lib_.fatal(56);
    if (std::fseek(f, here, SEEK_SET) != 0) lib_.fatal(16);
}

void ObjectWriter::section_type(uint32_t n, std::string_view letters, std::string_view segment,
                                std::optional<uint32_t> space) {
    byte(om::ST);
    number(n);
    for (char c : letters) byte(om::letter(c));
    name(segment);
    if (space) {
        // Two zeros fill the fields between the segment name and the space.
        number(0);
        number(0);
        number(*space);
    }
}

void ObjectWriter::section_alignment(uint32_t n, uint32_t alignment, std::optional<uint32_t> limit) {
    byte(om::SA);
    number(n);
    number(alignment);
    if (limit) number(*limit);
}

void ObjectWriter::assign_begin(char letter, uint32_t index) {
    byte(om::AS);
    byte(om::letter(letter));
    number(index);
}

void ObjectWriter::assign(char letter, uint32_t index, uint32_t value) {
    assign_begin(letter, index);
    number(value);
}

void ObjectWriter::section_begin(uint32_t n) {
    byte(om::SB);
    number(n);
}

// The record carries maus but no byte count, so the caller must pass a count that fits the data.
void ObjectWriter::load(const std::vector<uint8_t>& bytes, uint32_t maus) {
    byte(om::LD);
    number(maus);
    for (uint8_t b : bytes) byte(b);
}

void ObjectWriter::repeat(uint32_t count) {
    byte(om::RE);
    number(count);
}

void ObjectWriter::name_record(uint32_t n, std::string_view text) {
    byte(om::NN);
    number(n);
    name(text);
}

// Without text the values go out as they are. With text and the values 5 and 9, the fields are 5,
// 9, 0, 0, 0, 0 and the text; more than six values would push the text past its place.
void ObjectWriter::attribute_n(uint32_t n, uint32_t type, uint32_t attribute, const std::vector<uint32_t>& values,
                               std::optional<std::string_view> text) {
    byte(om::AT);
    byte(om::letter('N'));
    number(n);
    number(type);
    number(attribute);
    for (uint32_t v : values) number(v);
    if (text) {
        // The text is the seventh field: the six values come first.
        for (size_t i = values.size(); i < 6; ++i) number(0);
        name(*text);
    }
}

void ObjectWriter::public_name(uint32_t n, std::string_view text) {
    byte(om::NI);
    number(n);
    name(text);
}

void ObjectWriter::external_name(uint32_t n, std::string_view text) {
    byte(om::NX);
    number(n);
    name(text);
}

void ObjectWriter::attribute_i(uint32_t n, uint32_t type, uint32_t attribute, uint32_t third) {
    byte(om::AT);
    byte(om::letter('I'));
    number(n);
    number(type);
    number(attribute);
    number(third);
}

void ObjectWriter::space_record(uint32_t n, std::string_view space, std::optional<std::string_view> second) {
    byte(om::SPACE);
    number(n);
    name(space);
    if (second) name(*second);
}

void ObjectWriter::group_record(uint32_t n, std::string_view group) {
    byte(om::GROUP);
    number(n);
    name(group);
}

void ObjectWriter::checksum() {
    // The code byte goes out first and so counts in the sum. A sum of 0x3A is then stored as its
    // complement 0xC5, which number() writes as 81 C5.
    byte(om::CS);
    uint32_t value = static_cast<uint8_t>(m_ ? m_->write_checksum ^ 0xFF : 0);
    // Cleared before number() runs, so the bytes of the value count towards the next sum.
    if (m_) m_->write_checksum = 0;
    number(value);
}

}  // namespace velmora::objlib
