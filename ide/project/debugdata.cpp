// The least forms of the debugger's stored data.
#include "debugdata.h"

#include <algorithm>
#include <cstdio>

#include "files.h"
#include "projectservices.h"
#include "projectxml.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xotpdata.h"
#include "xuexception.h"
#include "xustring.h"

bool isDraxiFamily() { return projectservices::familyNumber() == 1; }

bool isIceSupported(bool includeDebugTool) {
    CoreRef core;
    bool supported = false;
    switch (core->getCpuRegistry()->getFamilyNumber()) {
        case 0:
            supported =
                !velmora::platform::findInstallFile(XCoreConfig::getDirectory(XCONFIG_DIRECTORY), "tirra_emulator.xml")
                     .empty();
            break;
        case 2: try { supported = core->getOtpRegistry()->isDatabaseLoaded();
            } catch (const XuNullObjectException&) {
                supported = false;
            }
            break;
        default: break;
    }
    if (supported && includeDebugTool) {
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        supported = tool != nullptr && tool->hasTrace();
    }
    return supported;
}

// ---------------------------------------------------------------------------
// Breakpoints

namespace {

XuMutex g_breakpointAccessMutex;
XBreakpointListAccess g_breakpointAccess;

// The list of a project opened without the debugger's: the element as it
// was read, written back unchanged; an older project's lines are dropped
// (there is nothing here that could write them as elements).
class StoredBreakpointList : public XIBreakpointList {
public:
    bool writeXml(std::string& out) const override {
        out += m_storedText.empty() ? std::string("<breakpoints>\n</breakpoints>\n") : m_storedText;
        return true;
    }
    bool readXml(const std::string& xml, const std::string&, const std::string&) override {
        projectxml::Element e;
        if (!projectxml::openTag(xml, e) || e.name != "breakpoints") return false;
        m_storedText = xml;
        if (m_storedText.empty() || m_storedText.back() != '\n') m_storedText += '\n';
        return true;
    }
    bool isModified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }
    void removeAll() override {
        m_storedText.clear();
        m_modified = true;
    }
    bool addLegacyBreakpoint(const std::string& line) override {
        // Seven fields: six separators.
        return std::count(line.begin(), line.end(), '|') >= 6;
    }

private:
    std::string m_storedText;
    bool m_modified = false;
};

XBreakpointListAccess breakpointAccess() {
    XuMutexLock lock(&g_breakpointAccessMutex);
    return g_breakpointAccess;
}

}  // namespace

void setBreakpointListAccess(const XBreakpointListAccess& access) {
    XuMutexLock lock(&g_breakpointAccessMutex);
    g_breakpointAccess = access;
}

XIBreakpointList* acquireBreakpointList() {
    const XBreakpointListAccess access = breakpointAccess();
    if (access.acquire != nullptr && access.release != nullptr)
        if (XIBreakpointList* list = access.acquire()) return list;
    return new StoredBreakpointList();
}

void releaseBreakpointList(XIBreakpointList* list) {
    if (list == nullptr) return;
    if (dynamic_cast<StoredBreakpointList*>(list) != nullptr) {
        delete list;
        return;
    }
    const XBreakpointListAccess access = breakpointAccess();
    if (access.release != nullptr) access.release();
}

// ---------------------------------------------------------------------------
// Trigger events

namespace {
XuMutex g_eventAccessMutex;
XIceEventListAccess g_eventAccess;

XIceEventListAccess eventAccess() {
    XuMutexLock lock(&g_eventAccessMutex);
    return g_eventAccess;
}
}  // namespace

void setIceEventListAccess(const XIceEventListAccess& access) {
    XuMutexLock lock(&g_eventAccessMutex);
    g_eventAccess = access;
}

IceEventListRef::IceEventListRef() {
    const XIceEventListAccess access = eventAccess();
    m_list = access.acquire != nullptr && access.release != nullptr ? access.acquire() : nullptr;
}

IceEventListRef::~IceEventListRef() {
    if (m_list != nullptr) releaseIceEventList();
}

XIIceEventList* IceEventListRef::take() {
    XIIceEventList* list = m_list;
    m_list = nullptr;
    return list;
}

void releaseIceEventList() {
    const XIceEventListAccess access = eventAccess();
    if (access.release != nullptr) access.release();
}
