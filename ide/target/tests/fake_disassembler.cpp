// A disassembler library with only the command entry, for the tests of the
// binding's command mode. It reads each command block as the simulator
// library does and keeps a line per command; its "listing" shows each
// loaded byte as a one-byte DB line.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "obrecords.h"
#include "tokens.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using velmora::platform::tokenTarget;

namespace {

// Held by both exported functions for their whole run, as they share the log and the loaded bytes.
std::mutex guard;
std::string log;
// Outlives a single call: command 71 replaces it and command 17 lists from it.
std::vector<uint8_t> loaded;

// Reads parameters in sequence, so the order of the calls must match the block's layout. The first
// read past the end sets errorFlag, and from then on each read gives 0 without moving the cursor.
struct Reader {
    SimCommand* record;
    uint8_t* base() { return reinterpret_cast<uint8_t*>(record); }
    uint32_t take(size_t width) {
        uint32_t v = 0;
        if (record->errorFlag || record->cursor + width > record->size) {
            record->errorFlag = 1;
            return 0;
        }
        std::memcpy(&v, base() + record->cursor, width);
        record->cursor += static_cast<uint32_t>(width);
        return v;
    }
    uint32_t w16() { return take(2); }
    uint32_t d32() { return take(4); }
    const char* text() { return tokenTarget<const char>(d32()); }
};

}  // namespace

FAKE_EXPORT void DoCommand(SimCommand* record) {
    if (record == nullptr) return;
    std::lock_guard<std::mutex> g(guard);
    // Offsets count from the start of the record, and any cursor the caller left is overwritten.
    record->cursor = 36;
    Reader r{record};
    char line[256];
    switch (record->code) {
        case 0: {
            // Skips ten bytes, so the result's token is read at offset 46.
            for (int i = 0; i < 5; ++i) r.w16();
            auto* result = tokenTarget<uint16_t>(r.d32());
            const char* mode = r.text();
            // This library cannot work without the long addresses.
            if (result && mode && std::string(mode) == "ADL=0") *result = 0;
            std::snprintf(line, sizeof line, "0 %s\n", mode ? mode : "-");
            break;
        }
        case 71: {
            const char* where = r.text();
            const char* hex = r.text();
            const uint32_t count = r.w16();
            loaded.clear();
            // Each byte takes three characters, two digits and a separator, and the last needs no
            // separator. "3E 01" has length 5: i = 0 needs 2, i = 1 needs 5, and i = 2 would need
            // 8, so the loop stops there even if count is larger.
            for (uint32_t i = 0; hex && i < count && std::strlen(hex) >= 3 * i + 2; ++i) {
                unsigned b = 0;
                std::sscanf(hex + 3 * i, "%2x", &b);
                loaded.push_back(static_cast<uint8_t>(b));
            }
            std::snprintf(line, sizeof line, "71 %s %u\n", where ? where : "-", count);
            break;
        }
        case 79: {
            const char* name = r.text();
            const char* value = r.text();
            r.w16();
            r.w16();
            std::snprintf(line, sizeof line, "79 %s %s\n", name ? name : "-", value ? value : "-");
            break;
        }
        case 17: {
            const char* where = r.text();
            char* out = tokenTarget<char>(r.d32());
            const uint32_t count = r.w16();
            auto* first = tokenTarget<uint32_t>(r.d32());
            auto* second = tokenTarget<uint32_t>(r.d32());
            const uint32_t address = r.d32();
            // A short block leaves before any output is written, and adds no line to the log.
            if (record->errorFlag) return;
            std::string text;
            for (uint32_t i = 0; i < count && i < loaded.size(); ++i) {
                char l[128];
                // The address shown is the index into the loaded bytes, not the requested address,
                // which only reaches the log. A second byte of 3E gives "C#000001 3E", then "DB"
                // and "3EH".
                std::snprintf(l, sizeof l, "C#%06X %02X           | DB      %02XH\r", i, loaded[i], loaded[i]);
                text += l;
            }
            // The caller's buffer needs room for every line and the final zero.
            if (out) std::memcpy(out, text.c_str(), text.size() + 1);
            if (first) *first = 0;
            if (second) *second = count;
            std::snprintf(line, sizeof line, "17 %s %u %X\n", where ? where : "-", count, address);
            break;
        }
        default: std::snprintf(line, sizeof line, "%u\n", record->code); break;
    }
    log += line;
}

// Returns the log's full length even when the copy is cut to size, then empties the log, so each
// call sees only the commands since the last one.
FAKE_EXPORT int fakeDisasm_Log(char* out, int size) {
    std::lock_guard<std::mutex> g(guard);
    if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", log.c_str());
    const int n = static_cast<int>(log.size());
    log.clear();
    return n;
}
