// The firmware dialog's link over the current target and debug tool. The
// target's link is taken once, on the user-interface thread, when the
// dialog asks for it; the worker uses only that link.
#include "firmwareupgradedlg.h"

#include "debugger.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace {

using Link = velmora::target::XtTargetComm;

class CurrentFirmwareLink : public FirmwareLink {
public:
    CurrentFirmwareLink() {
        if (!XCoreConfig::exists()) return;
        CoreRef core;
        XtTargetRegistry* targets = core->getTargetRegistry();
        XDebugToolRegistry* tools = core->getDebugToolRegistry();
        m_target = targets ? targets->getCurrentTarget() : nullptr;
        m_tool = tools ? tools->getCurrentTool() : nullptr;
        m_link = m_target ? dynamic_cast<Link*>(&m_target->getComm()) : nullptr;
    }
    bool hasConfiguration() override { return m_target && m_tool; }
    bool upgradeAvailable() override { return m_tool && m_tool->isFwUpgradeAvailable(); }
    int toolKind() override { return m_tool ? m_tool->getKind() : -1; }
    int connect() override { return m_link ? m_link->connect(false) : 1; }
    void disconnect() override {
        if (m_link) m_link->disconnect();
    }
    std::string toolFirmware() override {
        return Debugger::exists() ? Debugger::instance().checkToolFirmware() : std::string();
    }
    bool runUpgrade(const std::string& path) override {
        if (!m_link || m_link->connect(false) != 0) return false;
        const bool ok = m_link->upgradeFirmware(path);
        m_link->disconnect();
        return ok;
    }
    void cancel() override {
        if (m_link) m_link->cancelOperation();
    }

private:
    XtTarget* m_target = nullptr;
    XDebugTool* m_tool = nullptr;
    Link* m_link = nullptr;
};

}  // namespace

std::unique_ptr<FirmwareLink> FirmwareLink::current() { return std::make_unique<CurrentFirmwareLink>(); }
