// Loading and storing chip-select settings of a target.
#include "xtcsdata.h"

#include "xttarget.h"
#include "xustring.h"

namespace {
bool readHex(XtTarget* t, int id, std::uint32_t& field) {
    int value = 0;
    if (!t->getIntValue(id, value)) return false;
    field = static_cast<std::uint32_t>(value);
    return true;
}
}  // namespace

bool XtCsDataDraxi::load(XtTarget* target, int index) {
    if (target == nullptr || index < 0 || index > 3) return false;
    m_index = index;
    m_name = XuString::format("CS%d", index);
    int base = 2180 + 4 * index;
    bool ok = readHex(target, base, m_lower);
    ok = readHex(target, base + 1, m_upper) && ok;
    ok = readHex(target, base + 2, controlRegister) && ok;
    hasBusMode = readHex(target, base + 3, busMode);
    return ok;
}

bool XtCsDataDraxi::store(XtTarget* target) {
    if (target == nullptr || m_index < 0) return false;
    if (m_index > 3) return true;
    int base = 2180 + 4 * m_index;
    bool ok = target->setUnsignedValue(base, m_lower, true);
    ok = target->setUnsignedValue(base + 1, m_upper, true) && ok;
    ok = target->setUnsignedValue(base + 2, controlRegister, true) && ok;
    if (hasBusMode) ok = target->setUnsignedValue(base + 3, busMode, true) && ok;
    return ok;
}

bool XtCsDataMorva::load(XtTarget* target, int index) {
    if (target == nullptr || index < 0 || index > 5) return false;
    m_index = index;
    m_name = XuString::format("CS%d", index);
    int b = 2300 + 7 * index;
    bool ok = target->getBoolValue(b, enabled);
    ok = target->getBoolValue(b + 1, polarityHigh) && ok;
    ok = target->getBoolValue(b + 2, isaModeEnabled) && ok;
    ok = target->getBoolValue(b + 3, wordMode) && ok;
    ok = target->getIntValue(b + 4, waitStates) && ok;
    ok = target->getIntValue(b + 5, postReadWaitStates) && ok;
    ok = target->getStringValue(b + 6, port) && ok;
    ok = readHex(target, 145 + 4 * index, m_upper) && ok;
    ok = readHex(target, 146 + 4 * index, m_lower) && ok;
    ok = target->getListValue(144 + 4 * index, validWaitStates) && ok;
    ok = target->getListValue(147 + 4 * index, portsAvailable) && ok;
    return ok;
}

bool XtCsDataMorva::store(XtTarget* target) {
    if (target == nullptr || m_index < 0) return false;
    if (m_index > 5) return true;
    int b = 2300 + 7 * m_index;
    bool ok = target->setBoolValue(b, enabled, true);
    ok = target->setBoolValue(b + 1, polarityHigh, true) && ok;
    ok = target->setBoolValue(b + 2, isaModeEnabled, true) && ok;
    ok = target->setBoolValue(b + 3, wordMode, true) && ok;
    ok = target->setIntValue(b + 4, waitStates, true) && ok;
    ok = target->setIntValue(b + 5, postReadWaitStates, true) && ok;
    ok = target->setStringValue(b + 6, port, true) && ok;
    return ok;
}

void XtCsDataMorva::getControlValue(int& value, std::string& name) const {
    name = XuString::format("EXTCS%d", m_index);
    if (!enabled) {
        value = 0;
        return;
    }
    int high = 0x80 | (polarityHigh ? 0x40 : 0) | (isaModeEnabled ? 0x20 : 0) | (wordMode ? 0 : 0x10);
    int low = postReadWaitStates >= 1 && postReadWaitStates <= 3 ? postReadWaitStates * 0x10 : 0;
    std::string wanted = XuString::fromInt(waitStates);
    for (std::size_t i = 0; i < validWaitStates.size(); ++i) {
        if (XuString::equalsNoCase(validWaitStates[i], wanted)) {
            if (i <= 15) low += static_cast<int>(i);
            break;
        }
    }
    value = high * 256 + low;
}
