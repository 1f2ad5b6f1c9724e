#include "memorydlg.h"

#include <utility>

MemoryDlg::MemoryDlg(std::string cpuName, std::vector<std::string> spaceNames, std::string addressText)
    : m_spaceNames(std::move(spaceNames)), m_cpuName(std::move(cpuName)), m_addressText(std::move(addressText)) {
    makeView = [](const std::string& cpu) { return std::make_unique<MemoryEditCtrl>(cpu); };
}

MemoryDlg::~MemoryDlg() { destroy(); }

bool MemoryDlg::initDialog() {
    m_view = makeView ? makeView(m_cpuName) : nullptr;
    if (!m_view) return false;
    m_view->initDisplay();
    if (!m_addressText.empty()) m_view->setAddressText(m_addressText);
    return true;
}

void MemoryDlg::onOk() {
    if (m_view) m_addressText = m_view->getAddressText();
}

void MemoryDlg::destroy() {
    if (!m_view) return;
    m_view->saveLastChoice();
    m_view.reset();
}
