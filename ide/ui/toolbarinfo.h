// ToolBarInfo: a reader of a tool-bar resource of the program, the list of
// command ids of one tool bar, which answers the position of a command on
// it (the source editor's controller asks it for the main tool bar, 128).
// The resources are the program's own, laid out as the platform's tool-bar
// resources are: a 16-bit version, bitmap width and height and item count,
// then one 16-bit command id per item (0 a separator), low byte first.
//
// hexToText: the character column of a memory dump from its hex digits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ToolBarInfo {
public:
    ToolBarInfo() = default;
    virtual ~ToolBarInfo() = default;

    // Reads the program's tool-bar resource of the id: false for id 0, a
    // resource the program does not have, or when a bar is loaded already
    // (a reader loads once).
    bool load(int resourceId);
    // The same from the bytes of a resource.
    bool loadFromBytes(const std::string& bytes);
    // The index of the first item of the command; -1 when there is none, no
    // bar is loaded, or the bar has no items or 200 or more.
    int findCommand(int commandId) const;

    uint16_t version() const { return m_version; }
    uint16_t bitmapWidth() const { return m_width; }
    uint16_t bitmapHeight() const { return m_height; }
    uint16_t itemCount() const { return m_count; }
    const std::vector<uint32_t>& items() const { return m_items; }

private:
    uint16_t m_version = 0, m_width = 0, m_height = 0, m_count = 0;
    std::vector<uint32_t> m_items;
    bool m_loaded = false;
};

// The program's tool-bar resources: 128 the small buttons of every tool
// bar, 153 the large ones (empty: no such resource).
std::string toolBarResource(int resourceId);
// The bytes of a resource of these items.
std::string makeToolBarResource(uint16_t version, uint16_t width, uint16_t height, const std::vector<int>& items);

// Each pair of digits a character: 0x20 to 0x7F as itself, any other a full
// stop; a last single digit is ignored.
std::string hexToText(const std::string& hex);
