// Test helpers (see fixture.h).
#include "fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace velmora::objlib::test {

namespace {

void put_number(std::vector<uint8_t>& out, uint32_t v) {
    if (v < 128) {
        out.push_back(static_cast<uint8_t>(v));
        return;
    }
    int n = 4;
    while (n > 1 && ((v >> (8 * (n - 1))) & 0xFF) == 0) --n;
    out.push_back(static_cast<uint8_t>(0x80 + n));
    for (int i = n; i >= 1; --i) out.push_back(static_cast<uint8_t>(v >> (8 * (i - 1))));
}

void put_name(std::vector<uint8_t>& out, const std::string& s) {
    size_t len = s.size();
    if (len >= 256) {
        out.push_back(0xDF);
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(len));
    } else if (len >= 128) {
        out.push_back(0xDE);
        out.push_back(static_cast<uint8_t>(len));
    } else {
        out.push_back(static_cast<uint8_t>(len));
    }
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<uint8_t> obj(std::string_view text) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n') {
            ++i;
            continue;
        }
        if (text[i] == '\'') {
            size_t end = text.find('\'', i + 1);
            put_name(out, std::string(text.substr(i + 1, end - i - 1)));
            i = end + 1;
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string tok(text.substr(i, end - i));
        i = end;
        if (tok[0] == '#') {
            auto colon = tok.find(':');
            if (colon != std::string::npos) {
                uint32_t v = static_cast<uint32_t>(std::stoll(tok.substr(colon + 1)));
                out.push_back(0x84);
                for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
            } else {
                put_number(out, static_cast<uint32_t>(std::stoll(tok.substr(1))));
            }
        } else if (tok[0] == '@') {
            put_name(out, std::string(std::stoul(tok.substr(1)), 'x'));
        } else {
            out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
        }
    }
    return out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

std::string dump_records(const std::vector<uint8_t>& bytes) {
    static const char* const kNames[] = {"MB", "ME", "AS", "IR", "LR", "SB", "ST", "SA",    "NI",   "NX",
                                         "EA", "EB", "AD", "LD", "CS", "CR", "NN", "AT",    "TY",   "F3",
                                         "WX", "F5", "F6", "RE", "BB", "BE", "LT", "SPACE", "COPY", "GROUP"};
    TestHost host;
    OmContext lib(host);
    lib.set_data_buffer_size(256);
    TempDir dir;
    OmModule* m = open_bytes(lib, dir, bytes, 1, "dump.obj");
    std::string out;
    const long size = static_cast<long>(bytes.size());
    while (m->read_position < size && !m->at_eof) {
        long before = m->read_position;
        uint16_t code = lib.read_record(m);
        if (m->read_position == before) lib.om_get_byte(m);
        long after = m->read_position;
        int id = bytes[static_cast<size_t>(before)];
        std::string name = id >= 0xE0 && id <= 0xFD ? kNames[id - 0xE0] : "??";
        long fields = before + 1;
        if ((id == 0xE2 || id == 0xF1) && (code & 0xFF)) {
            name += static_cast<char>((code & 0xFF) - 0x80);
            ++fields;
        }
        std::vector<uint8_t> rest(bytes.begin() + fields, bytes.begin() + after);
        out += name + (rest.empty() ? "" : " " + hex(rest)) + "\n";
    }
    return out;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "objlib-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = path_ + "/" + name;
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

OmModule* open_bytes(OmContext& lib, const TempDir& dir, const std::vector<uint8_t>& bytes, int number,
                     const std::string& name) {
    return lib.open_module(number, dir.write(name, bytes), "rb");
}

void read_records_to_end(OmContext& lib, OmModule* m) {
    while (!m->at_eof) {
        int b = lib.om_get_byte(m);
        lib.om_unget_byte(b, m);
        if (b == 0xE1) break;
        lib.read_record(m);
    }
}

std::vector<uint8_t> module_image(const std::vector<std::pair<int, std::string>>& parts, const std::string& module_name,
                                  const std::string& ad) {
    std::vector<uint8_t> head = obj("E0 'assembler' '" + module_name + "' " + ad);
    size_t header_size = head.size() + 8 * 8;  // AS W n + five-byte number
    uint32_t offsets[8] = {};
    std::vector<uint8_t> body;
    for (auto& [part, text] : parts) {
        offsets[part] = static_cast<uint32_t>(header_size + body.size());
        auto bytes = obj(text);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    offsets[7] = static_cast<uint32_t>(header_size + body.size());
    body.push_back(0xE1);
    for (int k = 0; k < 8; ++k) {
        auto w = obj("E2 D7 #" + std::to_string(k) + " #32:" + std::to_string(offsets[k]));
        head.insert(head.end(), w.begin(), w.end());
    }
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

}  // namespace velmora::objlib::test
