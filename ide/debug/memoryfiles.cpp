// Target memory filled, saved and loaded: the frame every operation shares
// (the space and its unit, the progress display, the cancel step), the three
// file formats written from value texts, and their readers.
#include "memoryfiles.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "debugger.h"
#include "files.h"
#include "hexrecords.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The debugger's typed access by unit width.
class DebuggerUnitAccess : public MemoryUnitAccess {
public:
    bool readUnits(int unitBits, const std::string& addressText, std::string& valueText, unsigned count) override {
        Debugger& d = Debugger::instance();
        if (unitBits == 32) return d.readLongs(addressText, valueText, count);
        if (unitBits == 16) return d.readShorts(addressText, valueText, count);
        return d.readChars(addressText, valueText, count);
    }
    bool writeUnits(int unitBits, const std::string& addressText, const std::string& valueText,
                    unsigned count) override {
        Debugger& d = Debugger::instance();
        if (unitBits == 32) return d.writeLongs(addressText, valueText, count);
        if (unitBits == 16) return d.writeShorts(addressText, valueText, count);
        return d.writeChars(addressText, valueText, count);
    }
};

struct Settings {
    std::mutex mutex;
    MemoryUnitAccess* access = nullptr;
    int closingPauseMs = 500;
    std::function<bool()> askCancel;
};

Settings& settings() {
    static Settings s;
    return s;
}

// What one operation works with, from the space to the progress display.
class Operation {
public:
    ~Operation() { finish(); }

    // The space of the current CPU and its unit (8, 16 or 32 bits, the
    // ones the typed access moves); false when there is none.
    bool open(int spaceId) {
        m_spaceId = spaceId;
        {
            Settings& s = settings();
            std::lock_guard<std::mutex> lock(s.mutex);
            m_access = s.access;
            m_pauseMs = s.closingPauseMs;
            m_askCancel = s.askCancel;
        }
        if (!m_access) m_access = &m_debuggerAccess;
        XCpu* cpu = currentCpu();
        XCpuMemorySpace space;
        if (!cpu || !cpu->getMemorySpace(spaceId, space)) return false;
        m_space = space;
        m_unitBits = space.getMauSize();
        if (m_unitBits != 8 && m_unitBits != 16 && m_unitBits != 32) return false;
        m_digits = m_unitBits / 4;
        const int bits = space.getAddressSize();
        m_highestAddress = bits <= 0 || bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
        return true;
    }
    // The progress display, begun with the title; false when none can be
    // had.
    bool begin(const char* title) {
        CoreRef core;
        m_progress = core->getPromptRouter()->createProgress();
        if (!m_progress) return false;
        m_progress->begin(0, 100, title, "", true, false);
        m_progress->setStep(1);
        return true;
    }
    // A range the space can hold, its end not below its start.
    bool rangeFits(uint32_t start, uint32_t end) const { return start <= end && end <= m_highestAddress; }

    std::string addressText(uint64_t unit) const {
        std::string text;
        if (!Debugger::instance().formatAddressText(text, static_cast<uint32_t>(unit), m_spaceId))
            text = XuString::format("%X", static_cast<unsigned>(unit));
        return text;
    }
    void showPiece(const char* verb, uint64_t unit) {
        m_progress->setText(std::string(verb) + " location " + addressText(unit) + "...");
    }
    bool read(uint64_t unit, std::string& valueText, unsigned count) {
        showPiece("Reading from", unit);
        return m_access->readUnits(m_unitBits, addressText(unit), valueText, count);
    }
    bool write(uint64_t unit, const std::string& valueText, unsigned count) {
        showPiece("Writing to", unit);
        return m_access->writeUnits(m_unitBits, addressText(unit), valueText, count);
    }
    // After a piece: true when the user asked to cancel and confirmed it;
    // a cancel taken back is cleared and the work goes on.
    bool cancelled() {
        bool asked = false;
        if (!m_progress->isCanceled(asked) || !asked) return false;
        const bool confirm = m_askCancel ? m_askCancel() : Debugger::instance().askCancelOperation();
        if (confirm) return true;
        m_progress->resetCancel();
        return false;
    }
    void position(uint64_t done, uint64_t total) {
        const uint64_t percent = total == 0 ? 100 : std::min<uint64_t>(100, done * 100 / total);
        m_progress->setPos(static_cast<int>(percent), "");
    }
    void pause() const {
        if (m_pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
    }
    void finish() {
        if (!m_progress) return;
        m_progress->end();
        m_progress.reset();
    }

    int unitBits() const { return m_unitBits; }
    int digits() const { return m_digits; }
    const XCpuMemorySpace& space() const { return m_space; }

private:
    DebuggerUnitAccess m_debuggerAccess;
    MemoryUnitAccess* m_access = nullptr;
    std::function<bool()> m_askCancel;
    int m_pauseMs = 0;
    int m_spaceId = -1;
    XCpuMemorySpace m_space;
    int m_unitBits = 8;
    int m_digits = 2;
    uint32_t m_highestAddress = 0xFFFFFFFFu;
    std::unique_ptr<XPromptProgress> m_progress;
};

uint64_t unitsIn(uint32_t start, uint32_t end) { return uint64_t{end} - start + 1; }

unsigned pieceOf(uint64_t left) { return static_cast<unsigned>(std::min<uint64_t>(left, MemoryFiles::kPieceUnits)); }

// A file a save can create: not a folder, in a folder that exists.
bool creatable(const std::string& fileName) {
    if (fileName.empty() || fileName.back() == '/' || velmora::platform::isDirectory(fileName)) return false;
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    return velmora::platform::isDirectory(folder);
}

// Two upper-case hexadecimal digits of a byte.
void appendHexByte(std::string& out, unsigned byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[byte >> 4 & 0xF];
    out += kDigits[byte & 0xF];
}

unsigned byteAt(const std::string& digits, std::size_t i) {
    const int high = velmora::formats::strictHexDigit(digits[i]);
    const int low = velmora::formats::strictHexDigit(digits[i + 1]);
    return static_cast<unsigned>(std::max(high, 0) << 4 | std::max(low, 0));
}

std::string digitsOf(const std::string& valueText) {
    std::string digits;
    digits.reserve(valueText.size());
    for (char c : valueText)
        if (c != ' ') digits += c;
    return digits;
}

// --- the three writers ---

class FileWriter {
public:
    virtual ~FileWriter() = default;
    // The values of a piece that begins at the unit address.
    virtual void piece(uint64_t unit, const std::string& valueText) = 0;
    virtual void finish() {}
    std::string out;
};

// Values in lines that mirror the memory window's rows.
class TextWriter : public FileWriter {
public:
    TextWriter(int digits, int firstColumn, int lineWidth)
        : m_digits(digits), m_column(std::max(firstColumn, 0)), m_lineWidth(lineWidth) {
        out.append(static_cast<std::size_t>(m_column), ' ');
    }
    void piece(uint64_t, const std::string& valueText) override {
        std::size_t at = 0;
        while (at < valueText.size()) {
            const std::size_t blank = valueText.find(' ', at);
            const std::size_t endOfValue = blank == std::string::npos ? valueText.size() : blank;
            if (endOfValue > at) {
                out.append(valueText, at, endOfValue - at);
                out += ' ';
                m_column += m_digits + 1;
                if (m_lineWidth - m_column < m_digits + 1) {
                    out += '\n';
                    m_column = 0;
                }
            }
            at = endOfValue + 1;
        }
    }

private:
    int m_digits, m_column, m_lineWidth;
};

class BinaryWriter : public FileWriter {
public:
    void piece(uint64_t, const std::string& valueText) override {
        const std::string digits = digitsOf(valueText);
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out += static_cast<char>(byteAt(digits, i));
    }
};

class HexWriter : public FileWriter {
public:
    explicit HexWriter(int digits) : m_digits(digits) {}
    void piece(uint64_t unit, const std::string& valueText) override {
        const std::string digits = digitsOf(valueText);
        const std::size_t unitsPerRecord = 32 / static_cast<std::size_t>(m_digits);
        const std::size_t units = digits.size() / static_cast<std::size_t>(m_digits);
        std::size_t done = 0;
        while (done < units) {
            const uint64_t address = unit + done;
            // A record never crosses a 64K boundary: its address is taken
            // with the upper bits of its first unit.
            const uint64_t toBoundary = 0x10000 - (address & 0xFFFF);
            const std::size_t n =
                static_cast<std::size_t>(std::min<uint64_t>({unitsPerRecord, units - done, toBoundary}));
            const uint32_t upper = static_cast<uint32_t>(address >> 16);
            if (address >= 0x10000 && upper != m_upper) {
                record(4, 0, XuString::format("%.4X", upper & 0xFFFF));
                m_upper = upper;
            }
            record(0, static_cast<uint32_t>(address & 0xFFFF),
                   digits.substr(done * static_cast<std::size_t>(m_digits), n * static_cast<std::size_t>(m_digits)));
            done += n;
        }
    }
    void finish() override { out += ":00000001FF\n"; }

private:
    void record(uint32_t type, uint32_t address, const std::string& data) {
        const uint32_t count = static_cast<uint32_t>(data.size() / 2);
        uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) sum += byteAt(data, i);
        out += ':';
        appendHexByte(out, count & 0xFF);
        appendHexByte(out, address >> 8 & 0xFF);
        appendHexByte(out, address & 0xFF);
        appendHexByte(out, type);
        out += data;
        appendHexByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
        out += '\n';
    }

    int m_digits;
    uint32_t m_upper = 0;
};

enum class Format { Text, Binary, Hex };

bool saveMemory(Format format, int spaceId, const std::string& fileName, int firstColumn, int lineWidth, uint32_t start,
                uint32_t end) {
    if (!creatable(fileName)) return false;
    Operation op;
    if (!op.open(spaceId) || !op.rangeFits(start, end)) return false;
    // Units wider than 16 bits have no Intel hex form here.
    if (format == Format::Hex && op.unitBits() > 16) return false;
    if (!op.begin("Saving Memory...")) return false;
    std::unique_ptr<FileWriter> writer;
    switch (format) {
        case Format::Text: writer = std::make_unique<TextWriter>(op.digits(), firstColumn, lineWidth); break;
        case Format::Binary: writer = std::make_unique<BinaryWriter>(); break;
        case Format::Hex: writer = std::make_unique<HexWriter>(op.digits()); break;
    }
    const uint64_t total = unitsIn(start, end);
    uint64_t done = 0;
    bool ok = true;
    std::string values;
    while (done < total) {
        const unsigned n = pieceOf(total - done);
        if (!op.read(start + done, values, n)) {
            ok = false;
            break;
        }
        writer->piece(start + done, values);
        done += n;
        if (op.cancelled()) break;
        op.position(done, total);
    }
    if (format != Format::Text) op.pause();
    writer->finish();
    // A failed read keeps the old file: what was read would pass for the
    // whole range.
    if (ok) ok = velmora::platform::writeFileAtomic(fileName, writer->out);
    op.finish();
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------

void MemoryFiles::setAccess(MemoryUnitAccess* access) {
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.access = access;
}

void MemoryFiles::setClosingPause(int milliseconds) {
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.closingPauseMs = milliseconds;
}

void MemoryFiles::setCancelQuestion(std::function<bool()> ask) {
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.askCancel = std::move(ask);
}

bool MemoryFiles::fillMemory(int spaceId, const std::string& valueText, uint32_t start, uint32_t end) {
    const std::string value = XuString::trimmed(valueText, " \t");
    if (value.empty()) return false;
    Operation op;
    if (!op.open(spaceId) || !op.rangeFits(start, end) || !op.begin("Filling Memory...")) return false;
    const uint64_t total = unitsIn(start, end);
    // The text of a whole piece is made once and serves every full piece.
    std::string fullPiece;
    fullPiece.reserve((value.size() + 1) * kPieceUnits);
    for (unsigned i = 0; i < kPieceUnits; ++i) fullPiece += value + " ";
    uint64_t done = 0;
    bool ok = true;
    while (done < total) {
        const unsigned n = pieceOf(total - done);
        const std::string text = n == kPieceUnits ? std::string() : fullPiece.substr(0, (value.size() + 1) * n);
        ok = op.write(start + done, n == kPieceUnits ? fullPiece : text, n);
        done += n;
        if (op.cancelled()) break;
        op.position(done, total);
        if (!ok) break;
    }
    op.pause();
    return ok;
}

bool MemoryFiles::saveMemoryText(int spaceId, const std::string& fileName, int firstColumn, int lineWidth,
                                 uint32_t start, uint32_t end) {
    return saveMemory(Format::Text, spaceId, fileName, firstColumn, lineWidth, start, end);
}

bool MemoryFiles::saveMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return saveMemory(Format::Binary, spaceId, fileName, 0, 0, start, end);
}

bool MemoryFiles::saveMemoryHex(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return saveMemory(Format::Hex, spaceId, fileName, 0, 0, start, end);
}

bool MemoryFiles::loadMemoryText(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    if (fileName.empty()) return false;
    std::ifstream in(fileName);
    if (!in || velmora::platform::isDirectory(fileName)) return false;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    Operation op;
    if (!op.open(spaceId) || !op.rangeFits(start, end) || !op.begin("Loading Memory...")) return false;
    const std::size_t digits = static_cast<std::size_t>(op.digits());
    std::string pending, token;
    unsigned count = 0;
    uint64_t base = start;
    bool ok = true, stopped = false;
    while (!stopped && in >> token) {
        if (token.size() < digits) XuString::padRight(token, digits, ' ');
        pending += token;
        pending += ' ';
        ++count;
        const bool atEnd = base + count - 1 >= end;
        if (count == kPieceUnits) {
            ok = op.write(base, pending, count);
            base += count;
            pending.clear();
            count = 0;
            if (op.cancelled()) stopped = true;
            const std::streamoff at = in.tellg();
            op.position(at < 0 ? size : static_cast<uint64_t>(at), size);
            if (!ok) stopped = true;
        }
        if (atEnd) break;
    }
    if (!stopped && count > 0) ok = op.write(base, pending, count);
    op.pause();
    return ok;
}

bool MemoryFiles::loadMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    if (fileName.empty()) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in || velmora::platform::isDirectory(fileName)) return false;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    Operation op;
    // Each byte of the file is one unit: wider units have no binary load.
    if (!op.open(spaceId) || op.unitBits() != 8) return false;
    uint64_t last = end;
    if (end == 0xFFFFFFFFu) {
        if (size == 0) return op.begin("Loading Memory...");
        last = uint64_t{start} + size - 1;
        if (last > 0xFFFFFFFFu) return false;
    }
    if (!op.rangeFits(start, static_cast<uint32_t>(last)) || !op.begin("Loading Memory...")) return false;
    const uint64_t wanted = std::min<uint64_t>(last - start + 1, size);
    uint64_t done = 0;
    std::vector<char> bytes(kPieceUnits);
    std::string text;
    bool ok = true;
    while (done < wanted) {
        const unsigned n = pieceOf(wanted - done);
        if (!in.read(bytes.data(), n)) {
            ok = false;
            break;
        }
        text.clear();
        for (unsigned i = 0; i < n; ++i) {
            appendHexByte(text, static_cast<unsigned char>(bytes[i]));
            text += ' ';
        }
        ok = op.write(start + done, text, n);
        done += n;
        if (!ok || op.cancelled()) break;
        op.position(done, size);
    }
    op.pause();
    return ok;
}

bool MemoryFiles::loadMemoryHex(int spaceId, const std::string& fileName, uint32_t low, uint32_t high) {
    if (fileName.empty()) return false;
    std::ifstream in(fileName);
    if (!in || velmora::platform::isDirectory(fileName)) return false;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    Operation op;
    // Records count bytes: only units of 8 bits load from them.
    if (!op.open(spaceId) || op.unitBits() != 8 || !op.begin("Loading Memory...")) return false;
    if (currentFamilyNumber() == 0) {
        uint32_t lower = 0, upper = 0;
        if (op.space().getRange(lower, upper)) high = upper;
    }
    const std::size_t digits = static_cast<std::size_t>(op.digits());

    uint64_t upperAddress = 0, segmentBase = 0;
    uint64_t blockStart = 0;
    unsigned blockUnits = 0;
    std::string blockText;
    uint64_t lastAddress = 0, lastCount = 0, bytesRead = 0;
    bool ok = true;

    // Writes the pending block; false ends the load.
    auto writeBlock = [&]() {
        if (blockUnits == 0) return true;
        const uint64_t full = blockStart + upperAddress * 65536 + segmentBase * 16;
        op.showPiece("Writing to", full);
        XuString::trimRight(blockText, " ");
        bool written = true;
        if (full < low) {
            // Dropped whole, even when it reaches into the range.
        } else if (full + blockUnits - 1 > high) {
            CoreRef core;
            core->getOutputBroker()->postLine("Debugger", "Invalid Address Range", 3);
            written = false;
        } else {
            written = op.write(full, blockText, blockUnits);
        }
        blockStart += blockUnits;
        blockUnits = 0;
        blockText.clear();
        return written;
    };

    std::string line;
    bool ended = false, badLine = false;
    while (ok && !ended && std::getline(in, line)) {
        bytesRead += line.size() + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines carry nothing.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            // The first character is not looked at; a line shorter than its
            // fields ends the load. The data is taken as the digits' text.
            velmora::formats::IntelHexHead head;
            if (!velmora::formats::decodeIntelHexHead(line, head)) {
                badLine = true;
                break;
            }
            const uint32_t count = head.count, offset = head.address, type = head.type;
            if (type == 4 || type == 2) {
                uint32_t value = 0;
                if (!velmora::formats::decodeIntelHexAddressValue(line, value)) {
                    badLine = true;
                    break;
                }
                ok = writeBlock();
                if (type == 4) {
                    upperAddress = value;
                    segmentBase = 0;
                } else {
                    segmentBase = value;
                    upperAddress = 0;
                }
            } else if (type == 0) {
                if (line.size() < velmora::formats::kIntelHexDataAt + count * digits) {
                    badLine = true;
                    break;
                }
                if (blockUnits > 0 && offset != lastAddress + lastCount) ok = writeBlock();
                if (blockUnits == 0) blockStart = offset;
                for (uint32_t i = 0; ok && i < count; ++i) {
                    blockText.append(line, velmora::formats::kIntelHexDataAt + i * digits, digits);
                    blockText += ' ';
                    if (++blockUnits == kPieceUnits) ok = writeBlock();
                }
                lastAddress = offset;
                lastCount = count;
            } else if (type == 1) {
                ok = writeBlock();
                ended = true;
            }
        }
        if (!ok) break;
        if (op.cancelled()) {
            ended = true;
            blockUnits = 0;
            break;
        }
        op.position(bytesRead, size);
    }
    // What came before a line that cannot be read, or the end of a file
    // without an end record, is written all the same; the bad line makes
    // the answer false.
    if (ok && !ended) ok = writeBlock();
    if (badLine) ok = false;
    if (bytesRead > 0) op.position(100, 100);
    op.pause();
    return ok;
}

// ---------------------------------------------------------------------------
// The debugger's static operations

bool Debugger::fillMemory(int spaceId, const std::string& valueText, uint32_t start, uint32_t end) {
    return MemoryFiles::fillMemory(spaceId, valueText, start, end);
}

bool Debugger::saveMemoryText(int spaceId, const std::string& fileName, int firstColumn, int lineWidth, uint32_t start,
                              uint32_t end) {
    return MemoryFiles::saveMemoryText(spaceId, fileName, firstColumn, lineWidth, start, end);
}

bool Debugger::saveMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return MemoryFiles::saveMemoryBinary(spaceId, fileName, start, end);
}

bool Debugger::saveMemoryHex(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return MemoryFiles::saveMemoryHex(spaceId, fileName, start, end);
}

bool Debugger::loadMemoryText(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return MemoryFiles::loadMemoryText(spaceId, fileName, start, end);
}

bool Debugger::loadMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    return MemoryFiles::loadMemoryBinary(spaceId, fileName, start, end);
}

bool Debugger::loadMemoryHex(int spaceId, const std::string& fileName, uint32_t low, uint32_t high) {
    return MemoryFiles::loadMemoryHex(spaceId, fileName, low, high);
}
