// The Memory View dialog as a presenter: it hosts a memory view on one
// CPU's ROM space from an address and, when closed with Close, answers the
// address the user left in the view's address box. The Flash Loader and
// the OTP window open it to let the user look at the part's code memory.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "memoryeditctrl.h"

class MemoryDlg {
public:
    MemoryDlg(std::string cpuName, std::vector<std::string> spaceNames, std::string addressText);
    ~MemoryDlg();

    // Makes the view and, with an address given, moves it there as if the
    // address had been typed and confirmed. False: no view to show.
    bool initDialog();
    MemoryEditCtrl* view() const { return m_view.get(); }
    // Close: the answer becomes what the view's address box holds, also
    // when the user typed it without confirming it.
    void onOk();
    // The view is deleted; its space and row size are remembered.
    void destroy();
    const std::string& getAddressText() const { return m_addressText; }
    const std::string& cpuName() const { return m_cpuName; }
    const std::vector<std::string>& spaceNames() const { return m_spaceNames; }

    // Makes the view for a CPU; a real memory control unless a test puts
    // its own in.
    std::function<std::unique_ptr<MemoryEditCtrl>(const std::string& cpu)> makeView;

private:
    std::unique_ptr<MemoryEditCtrl> m_view;
    std::vector<std::string> m_spaceNames;
    std::string m_cpuName;
    std::string m_addressText;
};
