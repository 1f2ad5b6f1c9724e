#include "optionbitssheet.h"

void OptionbitsPage::initDialog() {
    m_note.clear();
    m_items.clear();
    m_checks.clear();
    if (m_source.descriptions(m_items)) {
        m_checks.assign(m_items.size(), false);
        if (m_mode == Configuration && m_source.hasTarget()) check(m_source.targetMask());
    } else {
        m_items.clear();
    }
    m_initialised = true;
}

void OptionbitsPage::check(uint32_t mask) {
    for (size_t i = 0; i < m_checks.size(); ++i) m_checks[i] = (mask >> (i % 32)) & 1u;
}

uint32_t OptionbitsPage::mask() const {
    uint32_t m = 0;
    for (size_t i = 0; i < m_checks.size(); ++i)
        if (m_checks[i]) m |= 1u << (i % 32);
    return m;
}

void OptionbitsPage::toggle(size_t index) {
    if (m_mode == Device || index >= m_checks.size()) return;
    m_checks[index] = !m_checks[index];
}

void OptionbitsPage::onSetActive(bool otherWasActive) {
    if (!m_initialised) initDialog();
    if (m_mode != Device || !otherWasActive || !m_source.hasTarget()) return;
    uint32_t bits = 0;
    if (!m_source.readOptionBits(bits)) return;
    check(bits);
    int status = 0;
    if (m_source.targetStatus(status) && status == kReadProtected)
        m_note =
            "In-circuit programming(ICP) is disabled because Flash Read Protect\n is enabled. To enable ICP, "
            "mass-erase must be done.";
}

void OptionbitsPage::onOk() {
    if (!m_initialised) initDialog();
    if (m_mode == Configuration && m_source.hasTarget()) m_source.setTargetMask(mask());
}

void OptionbitsPage::onProgram() {
    if (m_mode == Configuration && m_source.hasTarget()) m_source.programOptionBits(mask());
}

int& OptionbitsSheet::rememberedPage() {
    static int page = 0;
    return page;
}

OptionbitsSheet::OptionbitsSheet(OptionbitsSource& source)
    : m_configuration(source, OptionbitsPage::Configuration), m_device(source, OptionbitsPage::Device) {}

void OptionbitsSheet::initDialog() {
    if (rememberedPage() < 0 || rememberedPage() >= 2) rememberedPage() = 0;
    m_active = -1;
    selectPage(rememberedPage());
}

void OptionbitsSheet::selectPage(int index) {
    if (index < 0 || index > 1) return;
    const bool other = m_active != index;
    m_active = index;
    page(index).onSetActive(other);
}

void OptionbitsSheet::onOk() {
    m_configuration.onOk();
    m_device.onOk();
}
