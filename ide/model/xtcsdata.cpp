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
    const int step = 4 * index;  // the chip select's rows follow CS0's, four apart
    bool ok = readHex(target, XVAL_CS0_LOWER + step, m_lower);
    ok = readHex(target, XVAL_CS0_UPPER + step, m_upper) && ok;
    ok = readHex(target, XVAL_CS0_CONTROL_REG + step, controlRegister) && ok;
    hasBusMode = readHex(target, XVAL_CS0_BUS_MODE + step, busMode);
    return ok;
}

bool XtCsDataDraxi::store(XtTarget* target) {
    if (target == nullptr || m_index < 0) return false;
    if (m_index > 3) return true;
    const int step = 4 * m_index;
    bool ok = target->setUnsignedValue(XVAL_CS0_LOWER + step, m_lower, true);
    ok = target->setUnsignedValue(XVAL_CS0_UPPER + step, m_upper, true) && ok;
    ok = target->setUnsignedValue(XVAL_CS0_CONTROL_REG + step, controlRegister, true) && ok;
    if (hasBusMode) ok = target->setUnsignedValue(XVAL_CS0_BUS_MODE + step, busMode, true) && ok;
    return ok;
}

bool XtCsDataMorva::load(XtTarget* target, int index) {
    if (target == nullptr || index < 0 || index > 5) return false;
    m_index = index;
    m_name = XuString::format("CS%d", index);
    const int step = 7 * index;  // the switches' rows follow CS0's, seven apart
    bool ok = target->getBoolValue(XVAL_CS0_ENABLED + step, enabled);
    ok = target->getBoolValue(XVAL_CS0_POLARITY_HIGH + step, polarityHigh) && ok;
    ok = target->getBoolValue(XVAL_CS0_ISA_MODE_ENABLED + step, isaModeEnabled) && ok;
    ok = target->getBoolValue(XVAL_CS0_WORD_MODE + step, wordMode) && ok;
    ok = target->getIntValue(XVAL_CS0_WAIT_STATES + step, waitStates) && ok;
    ok = target->getIntValue(XVAL_CS0_POST_READ_WAIT_STATES + step, postReadWaitStates) && ok;
    ok = target->getStringValue(XVAL_CS0_PORT + step, port) && ok;
    ok = readHex(target, XVAL_CS0_UPPER_MORVA + 4 * index, m_upper) && ok;
    ok = readHex(target, XVAL_CS0_LOWER_MORVA + 4 * index, m_lower) && ok;
    ok = target->getListValue(XVAL_CS0_WAIT_STATES_AVAILABLE + 4 * index, validWaitStates) && ok;
    ok = target->getListValue(XVAL_CS0_PORTS_AVAILABLE + 4 * index, portsAvailable) && ok;
    return ok;
}

bool XtCsDataMorva::store(XtTarget* target) {
    if (target == nullptr || m_index < 0) return false;
    if (m_index > 5) return true;
    const int step = 7 * m_index;
    bool ok = target->setBoolValue(XVAL_CS0_ENABLED + step, enabled, true);
    ok = target->setBoolValue(XVAL_CS0_POLARITY_HIGH + step, polarityHigh, true) && ok;
    ok = target->setBoolValue(XVAL_CS0_ISA_MODE_ENABLED + step, isaModeEnabled, true) && ok;
    ok = target->setBoolValue(XVAL_CS0_WORD_MODE + step, wordMode, true) && ok;
    ok = target->setIntValue(XVAL_CS0_WAIT_STATES + step, waitStates, true) && ok;
    ok = target->setIntValue(XVAL_CS0_POST_READ_WAIT_STATES + step, postReadWaitStates, true) && ok;
    ok = target->setStringValue(XVAL_CS0_PORT + step, port, true) && ok;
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
