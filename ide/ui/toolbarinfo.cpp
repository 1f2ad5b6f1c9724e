// The tool-bar resource reader, the program's tool-bar resources and the
// hex text of the memory windows.
#include "toolbarinfo.h"

#include <cctype>

#include "commandtable.h"
#include "imagehex.h"

namespace {

uint16_t read16(const std::string& bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string makeToolBarResource(uint16_t version, uint16_t width, uint16_t height, const std::vector<int>& items) {
    std::string out;
    put16(out, version);
    put16(out, width);
    put16(out, height);
    put16(out, static_cast<unsigned>(items.size()));
    for (int id : items) put16(out, static_cast<unsigned>(id));
    return out;
}

std::string toolBarResource(int resourceId) {
    if (resourceId != 128 && resourceId != 153) return std::string();
    // Every bar's buttons, in the order of the bars, the bars apart by a
    // separator.
    std::vector<int> items;
    for (const ToolBarDef& bar : toolBars(true)) {
        if (!items.empty()) items.push_back(0);
        items.insert(items.end(), bar.buttons.begin(), bar.buttons.end());
    }
    return resourceId == 128 ? makeToolBarResource(1, 16, 15, items) : makeToolBarResource(1, 24, 23, items);
}

bool ToolBarInfo::load(int resourceId) {
    if (resourceId == 0) return false;
    const std::string bytes = toolBarResource(resourceId);
    if (bytes.empty()) return false;
    return loadFromBytes(bytes);
}

bool ToolBarInfo::loadFromBytes(const std::string& bytes) {
    if (m_loaded || bytes.size() < 8) return false;
    const uint16_t count = read16(bytes, 6);
    // A resource shorter than its count says is no resource.
    if (bytes.size() < 8 + 2 * static_cast<std::size_t>(count)) return false;
    m_version = read16(bytes, 0);
    m_width = read16(bytes, 2);
    m_height = read16(bytes, 4);
    m_count = count;
    m_items.clear();
    m_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) m_items.push_back(read16(bytes, 8 + 2 * i));
    m_loaded = true;
    return true;
}

int ToolBarInfo::findCommand(int commandId) const {
    if (!m_loaded || m_count == 0 || m_count >= 200) return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (static_cast<int>(m_items[i]) == commandId) return static_cast<int>(i);
    return -1;
}

std::string hexToText(const std::string& hex) {
    std::string text;
    text.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int byte = hexDigitValue(static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])))) * 16 +
                         hexDigitValue(static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1]))));
        text += byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
    }
    return text;
}
