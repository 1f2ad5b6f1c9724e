// The bottom layer: bytes with the running position and checksum, numbers,
// names, and opening files along the host's search path.
#include <strings.h>

#include "files.h"
#include "ieee695.h"
#include "objlib.h"

namespace velmora::objlib {

namespace ieee = velmora::formats::ieee695;

void OmContext::om_put_byte(int byte, std::FILE* stream) {
    if (!stream) {
        fatal(69);
        return;
    }
    std::fputc(byte & 0xFF, stream);
    if (std::ferror(stream)) fatal(56);
}

void OmContext::om_put_number(uint32_t value, std::FILE* stream) {
    if (!stream) {
        fatal(69);
        return;
    }
    if (value < 128) {
        om_put_byte(static_cast<int>(value), stream);
        return;
    }
    int n = 4;
    while (n > 1 && ((value >> (8 * (n - 1))) & 0xFF) == 0) --n;
    om_put_byte(0x80 + n, stream);
    for (int i = n; i >= 1; --i) om_put_byte(static_cast<int>(value >> (8 * (i - 1))), stream);
}

void OmContext::om_put_number32(uint32_t value, std::FILE* stream) {
    if (!stream) {
        fatal(69);
        return;
    }
    om_put_byte(0x84, stream);
    for (int i = 3; i >= 0; --i) om_put_byte(static_cast<int>(value >> (8 * i)), stream);
}

void OmContext::om_put_name(std::string_view name, std::FILE* stream) {
    if (!stream) {
        fatal(69);
        return;
    }
    size_t len = name.size();
    if (len > 65535) {
        fatal(52);
        return;
    }
    if (len >= 256) {
        om_put_byte(om::kLongName2, stream);
        om_put_byte(static_cast<int>(len >> 8), stream);
        om_put_byte(static_cast<int>(len), stream);
    } else if (len >= 128) {
        om_put_byte(om::kLongName1, stream);
        om_put_byte(static_cast<int>(len), stream);
    } else {
        om_put_byte(static_cast<int>(len), stream);
    }
    if (len) std::fwrite(name.data(), 1, len, stream);
    if (std::ferror(stream)) fatal(56);
}

int OmContext::read_byte(OmModule* m) {
    if (!m || !m->stream) {
        fatal(69);
        return 0;
    }
    int c;
    if (m->image && !m->handed_back.empty()) {
        c = static_cast<unsigned char>(m->handed_back.back());
        m->handed_back.pop_back();
    } else if (m->image) {
        c = static_cast<size_t>(m->read_position) < m->image_size ? m->image_bytes[m->read_position] : EOF;
    } else {
        // The library is single-threaded: no stream locking per byte.
        c = getc_unlocked(m->stream);
    }
    if (c == EOF) {
        bool error = !m->image && std::ferror(m->stream);
        if (!m->image) std::clearerr(m->stream);
        // Remembered so that every loop over optional fields stops here
        // instead of reading the 0 it gets back forever.
        m->at_eof = true;
        fatal(error ? 78 : 77);
        return 0;
    }
    m->last_byte = c;
    ++m->read_position;
    m->previous_read_checksum = m->read_checksum;
    m->read_checksum = static_cast<uint8_t>(m->read_checksum + c);
    return c;
}

long OmContext::om_unget_byte(int byte, OmModule* m) {
    if (!m || !m->stream) {
        fatal(69);
        return 0;
    }
    m->last_byte = byte;
    // At end of file the byte handed back is the 0 a failed read gave, not
    // one of the file's: pushing it would invent data past the end.
    if (m->at_eof) return m->read_position;
    if (m->image) {
        // The byte just read is read again from the bytes; another is kept.
        const size_t at = static_cast<size_t>(m->read_position);
        const bool there =
            m->handed_back.empty() && at > 0 && at <= m->image_size && m->image_bytes[at - 1] == (byte & 0xFF);
        if (!there) m->handed_back.push_back(static_cast<char>(byte));
    } else {
        std::ungetc(byte & 0xFF, m->stream);
        if (std::ferror(m->stream)) fatal(84);
    }
    --m->read_position;
    m->read_checksum = m->previous_read_checksum;
    return m->read_position;
}

uint32_t OmContext::om_get_number(OmModule* m) {
    if (!m) {
        fatal(69);
        return 0;
    }
    // A read past the end is reported by om_get_byte, which gives 0 for
    // it: every further byte asked for is had.
    auto next = [&](uint32_t& byte) {
        byte = static_cast<uint32_t>(om_get_byte(m));
        return true;
    };
    uint32_t value = 0;
    if (ieee::decodeNumber(static_cast<uint8_t>(om_get_byte(m)), next, value) == ieee::Item::TooLong) {
        fatal(54);
        return 0;
    }
    return value;
}

std::string OmContext::om_get_name(OmModule* m) {
    // A name of a module kept in memory, of a length of one byte (almost
    // every name): the length and the name's bytes taken together, as the
    // reads below would take them one after the other.
    if (m && m->image && m->stream && !m->at_eof) {
        size_t have = 0;
        const uint8_t* p = bytes_ahead(m, have);
        if (p && p[0] > 0 && p[0] < 0x80 && have > p[0]) {
            const size_t len = p[0];
            std::string name(reinterpret_cast<const char*>(p + 1), len);
            take_ahead(m, p, 1 + len);
            return name;
        }
    }
    auto next = [&](uint32_t& byte) {
        byte = static_cast<uint32_t>(om_get_byte(m));
        return true;
    };
    uint32_t length = 0;
    if (ieee::decodeNameLength(static_cast<uint8_t>(om_get_byte(m)), next, length) != ieee::Item::Ok) {
        fatal(52);
        exit_program(-1);
        return {};
    }
    const size_t len = length;
    size_t have = 0;
    const uint8_t* ahead = len && m && m->stream && !m->at_eof ? bytes_ahead(m, have) : nullptr;
    if (ahead && have >= len) {
        std::string name(reinterpret_cast<const char*>(ahead), len);
        take_ahead(m, ahead, len);
        return name;
    }
    std::string name;
    name.reserve(len);
    for (size_t i = 0; i < len && !(m && m->at_eof); ++i) name.push_back(static_cast<char>(om_get_byte(m)));
    return name;
}

std::FILE* OmContext::om_open_file(const std::string& name, const char* mode, std::string* opened_as,
                                   std::shared_ptr<const std::string>* image) {
    return open_file(name, mode, opened_as, image, false);
}

std::FILE* OmContext::open_file(const std::string& name, const char* mode, std::string* opened_as,
                                std::shared_ptr<const std::string>* image, bool read_in_place) {
    // A module is read in parts, each found by seeking, and may be read
    // again by later passes: from a copy in memory that costs no system call.
    auto open = [&](const std::string& path) -> std::FILE* {
        if (!read_whole_files) return std::fopen(path.c_str(), mode);
        const std::string_view m = mode ? mode : "";
        if (prefetch_ && (m == "r" || m == "rb")) {
            if (platform::FileBytes bytes = prefetch_->take(path)) {
                // Bytes the caller keeps and reads in place need no stream
                // over them: the context's kept stream says the file is open.
                std::FILE* f = read_in_place && image ? kept_stream() : nullptr;
                if (!f) f = platform::openBytesStream(bytes);
                if (f) {
                    if (image) *image = std::move(bytes);
                    return f;
                }
            }
        }
        return platform::openFileImage(path, mode, image);
    };
    if (image) image->reset();
    std::string path = name;
    std::FILE* f = open(path);
    for (const auto* dir : {&search_dir1, &search_dir2}) {
        if (f || !*dir) continue;
        path = **dir + path_separator + name;
        f = open(path);
    }
    if (!f) return nullptr;
    if (opened_as) *opened_as = path;
    // A module's bytes handed out are read from memory, not through the
    // stream: it needs no buffer of its own.
    if (!(image && *image) && std::setvbuf(f, nullptr, _IOFBF, 2048) != 0) fatal(79);
    return f;
}

void OmContext::prefetch_files(std::vector<std::string> names) {
    prefetch_.reset();
    if (read_whole_files && !names.empty()) prefetch_ = std::make_unique<platform::FilePrefetch>(std::move(names));
}

void OmContext::end_prefetch() { prefetch_.reset(); }

std::FILE* OmContext::reopen_module_file(OmModule* m) {
    if (!m) return nullptr;
    if (!m->image) return om_open_file(m->file_name, m->mode.empty() ? "rb" : m->mode.c_str());
    return platform::openBytesStream(m->image);
}

std::FILE* OmContext::kept_stream() {
    // A stream of no bytes: should anything read it all the same, it ends.
    if (!kept_stream_) kept_stream_ = platform::openBytesStream(std::make_shared<const std::string>());
    return kept_stream_;
}

std::FILE* OmContext::pass_stream(OmModule* m) {
    if (!m || !m->image) return reopen_module_file(m);
    if (std::FILE* f = kept_stream()) return f;
    return reopen_module_file(m);
}

void OmContext::release_pass_stream(std::FILE* f) {
    if (f && f != kept_stream_) std::fclose(f);
}

void OmContext::close_pass_stream() {
    if (!kept_stream_) return;
    // A module still open on it is left with no stream, not one closed.
    for (auto& m : modules_)
        if (m->stream == kept_stream_) m->stream = nullptr;
    if (internal_ && internal_->stream == kept_stream_) internal_->stream = nullptr;
    std::fclose(kept_stream_);
    kept_stream_ = nullptr;
}

int OmContext::name_cmp(const char* a, const char* b) {
    if (!a && !b) return 0;
    if (!a || !b) return -1;
    return strcasecmp(a, b);
}

int OmContext::base_file_name(const char* path, std::string& out) {
    out.clear();
    if (!path) return 0;
    std::string_view p = path;
    // Stored paths may carry either separator.
    auto cut = p.find_last_of("/\\");
    std::string_view base = cut == std::string_view::npos ? p : p.substr(cut + 1);
    if (base.size() >= 128) {
        fatal(52);
        return 0;
    }
    out = base;
    return 1;
}

int OmContext::module_name_from_path(const char* path, std::string& out) {
    int ok = base_file_name(path, out);
    auto dot = out.find('.');
    if (dot != std::string::npos) out.resize(dot);
    return ok;
}

}  // namespace velmora::objlib
