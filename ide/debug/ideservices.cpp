// The IDE's services in their order up and down.
#include "ideservices.h"

#include "debugger.h"
#include "debuginfo.h"
#include "headless.h"
#include "stackmanager.h"
#include "xcoreconfig.h"
#include "xdebugtoolregistry.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

// Brings up the services chosen in the options and takes them down again in reverse dependency
// order. The constructor records what it acquired in the members, and shutDown reads them to
// release just that. The debugger steps depend on the options instead, so they can run again on a
// later call.
IdeServices::IdeServices(const Options& options) : m_options(options) {
    // The debugger's slot comes up before these services, so that services
    // which live as long as the process (a function's static) find it still
    // there when they go down at exit.
    Debugger::exists();
    if (!options.heldState.empty()) {
        m_states = XuSingleton<XStateRegistry>::acquire();
        m_held = std::make_unique<XStateGuard>(m_states->enterState(options.heldState));
    }
    switch (options.core) {
        case Core::Attached: break;
        case Core::Configuration:
            m_config = XCoreConfig::acquire();
            m_holdsCore = true;
            break;
        case Core::ProjectModel:
            m_ide = std::make_unique<HeadlessIde>(options.followActiveProject);
            m_config = m_ide->config();
            m_holdsCore = true;
            break;
    }
    if (options.holdCallStack) m_stack = StackManager::acquire();
}

IdeServices::~IdeServices() {
    // A caller that already ran shutDown must not have its debugger steps repeated here.
    if (!m_shutDown) shutDown();
}

void IdeServices::shutDown(const std::function<void()>& afterSessionEnd) {
    m_shutDown = true;
    if (m_options.endSessionFirst && Debugger::exists()) Debugger::instance().endSession();
    if (afterSessionEnd) afterSessionEnd();
    if (m_options.saveTargetsAndTools) {
        CoreRef core;
        core->getTargetRegistry()->saveAll(false);
        core->getDebugToolRegistry()->saveAll(false);
    }
    Debugger::destroyInstance();
    if (m_options.disconnectTarget)
        if (velmora::target::XtTargetComm* link = velmora::target::XtTargetComm::of(getActiveTarget()))
            link->disconnect();
    if (m_options.emptyDebugInformation) {
        // The readers are held across both calls, so the same object is cleared and emptied before
        // the release.
        Readers* readers = Readers::acquire();
        readers->clearLoadState();
        freeDebugInformation();
        Readers::release();
    }
    if (m_stack) {
        m_stack = nullptr;
        StackManager::release();
    }
    if (m_holdsCore) {
        m_holdsCore = false;
        // The project model supplied the configuration pointer, so destroying the model is enough;
        // only a configuration acquired directly is released here.
        if (m_ide) m_ide.reset();
        else XCoreConfig::release();
        m_config = nullptr;
    }
    if (m_states) {
        // The guard was made from the registry, so it has to leave its state before the registry
        // is released.
        m_held.reset();
        m_states = nullptr;
        XuSingleton<XStateRegistry>::release();
    }
}
