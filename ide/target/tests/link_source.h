// The debugger's side of the disassembler binding for the tests, over a
// target link: address texts with the space's prefix, target bytes as "XX "
// groups and registers with "%X".
#pragma once
#include <string>
#include <vector>

#include "disassembler.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace targettest {

// What the debugger gives the binding, over the link: address texts with
// the space's prefix, bytes as "XX " groups, registers with "%X".
class LinkSource : public velmora::target::XtIDisassemblerSource {
public:
    explicit LinkSource(velmora::target::XtTargetComm& link) : m_link(link) {}
    bool parseAddress(const std::string& text, uint32_t& address, int* spaceId) override {
        const size_t hash = text.find('#');
        const std::string prefix = hash == std::string::npos ? std::string() : text.substr(0, hash);
        const std::string digits = hash == std::string::npos ? text : text.substr(hash + 1);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        address = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        const int id = prefix.empty() ? -1 : m_link.spaceIdByPrefix(prefix);
        if (!prefix.empty() && id < 0) return false;
        if (spaceId) *spaceId = id;
        return true;
    }
    bool readChars(const std::string& addressText, std::string& text, int count) override {
        uint32_t address = 0;
        int id = -1;
        if (!parseAddress(addressText, address, &id)) return false;
        if (id < 0) id = m_link.spaceIdByPrefix("C");
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        if (!m_link.readMemory(id, address, static_cast<uint32_t>(count), bytes.data())) return false;
        text.clear();
        for (uint8_t b : bytes) text += XuString::format("%02X ", b);
        return true;
    }
    bool readRegisterText(const std::string& name, std::string& text) override {
        uint32_t value = 0;
        if (!m_link.readRegister(name, value)) return false;
        text = XuString::format("%X", value);
        return true;
    }

private:
    velmora::target::XtTargetComm& m_link;
};

}  // namespace targettest
