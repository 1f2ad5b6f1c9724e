// The basic type size table and the integer-to-bytes conversions.
#include "basictypes.h"

#include <mutex>

#include "debugger.h"

namespace {

// Keeps one process-wide table of type sizes behind a mutex, and converts between integers and
// target bytes without touching that table. A read of an unset table first asks the debugger to
// fill it, then copies the sizes and the set flag under one lock, so the two belong together.
struct SizeTable {
    std::mutex mutex;
    BasicTypeSizes sizes;
    bool set = false;
};

SizeTable& table() {
    static SizeTable t;
    return t;
}

}  // namespace

bool getBasicTypeSizes(BasicTypeSizes& sizes) {
    // Runs before the lock is taken: std::mutex is not recursive, so a setup that stored its sizes
    // through setBasicTypeSizes under the lock would deadlock.
    if (!basicTypeSizesSet()) Debugger::instance().setupBasicTypeSizes();
    SizeTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    sizes = t.sizes;
    return t.set;
}

void setBasicTypeSizes(const BasicTypeSizes& sizes) {
    SizeTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.sizes = sizes;
    t.set = true;
}

void clearBasicTypeSizes() {
    SizeTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.sizes = BasicTypeSizes();
    t.set = false;
}

bool basicTypeSizesSet() {
    SizeTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.set;
}

uint32_t readBytesAsInteger(const uint8_t* bytes, unsigned n, bool bigEndian) {
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint8_t b = bigEndian ? bytes[i] : bytes[n - 1 - i];
        // Bytes 12 34 (hex) give 0x1234 when bigEndian and 0x3412 otherwise.
        value = (value << 8) | b;
    }
    return value;
}

void writeIntegerAsBytes(uint32_t value, uint8_t* bytes, unsigned n, bool bigEndian) {
    for (unsigned i = 0; i < n; ++i) {
        // Byte i counted from the least significant end.
        const uint8_t b = i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
        bytes[bigEndian ? n - 1 - i : i] = b;
    }
}
