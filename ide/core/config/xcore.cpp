// Core: creation, hand-out and ordered destruction of the IDE's service
// objects.
#include "xcore.h"

#include <atomic>
#include <new>

#include "xappoptions.h"
#include "xiproject.h"
#include "xsupportswitch.h"
#include "xtraceregistry.h"
#include "xuexception.h"

namespace {

const char* const kSource = "Core";

// Creation fails only when memory is exhausted; the IDE reports that as the
// part that could not be made.
template <class T>
void makePart(std::unique_ptr<T>& part, const char* objectName) {
    try {
        part.reset(new T());
    } catch (const std::bad_alloc&) {
        throw XuNullObjectException(objectName, kSource);
    }
}

}  // namespace

Core::Core() {
    // Settings that cannot be made now are made on their first request.
    try {
        makePart(m_appOptions, "AppOptions");
    } catch (const XuNullObjectException&) {
    }
    try {
        m_traceRegistry = TraceRegistry::acquire();
    } catch (const std::bad_alloc&) {
        throw XuNullObjectException("TraceRegistry", kSource);
    }
}

Core::~Core() {
    m_appOptions.reset();  // saves the settings
    m_supportSwitchMgr.reset();
    m_flashDataExtension.reset();
    if (m_traceRegistry != nullptr) {
        m_traceRegistry = nullptr;
        TraceRegistry::release();
    }
}

AppOptions* Core::getAppOptions() {
    if (!m_appOptions) makePart(m_appOptions, "AppOptions");
    return m_appOptions.get();
}

SupportSwitchMgr* Core::getSupportSwitchMgr() {
    if (!m_supportSwitchMgr) makePart(m_supportSwitchMgr, "SupportSwitchMgr");
    return m_supportSwitchMgr.get();
}

bool Core::supportSwitchOn(const char* name) {
    if (!exists()) return false;
    Core* core = acquire();
    bool on = false;
    try {
        core->getSupportSwitchMgr();
        on = SupportSwitchMgr::isEnabled(name, false);
    } catch (const XuException&) {
        // No manager: the switch stays off.
    }
    release();
    return on;
}

namespace {
std::atomic<Core::FlashDataExtensionCreator> g_flashCreator{nullptr};
}  // namespace

void Core::setFlashDataExtensionCreator(FlashDataExtensionCreator creator) { g_flashCreator = creator; }

XIFlashDataExtension* Core::getFlashDataExtension() {
    if (!m_flashDataExtension) {
        FlashDataExtensionCreator creator = g_flashCreator;
        if (creator == nullptr) {
            makePart(m_flashDataExtension, "FlashDataExtension");
        } else {
            try {
                m_flashDataExtension.reset(creator());
            } catch (const std::bad_alloc&) {
            }
            if (!m_flashDataExtension) throw XuNullObjectException("FlashDataExtension", kSource);
        }
    }
    return m_flashDataExtension.get();
}
