// The core configuration: building and deleting its parts, the getters and
// the class-wide folders.
#include "xcoreconfig.h"

#include <iostream>
#include <mutex>
#include <new>

#include "folders.h"
#include "model_services.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xupath.h"
#include "xusbenumerator.h"

namespace {

struct Folders {
    std::mutex guard;
    std::string config;
    std::string programs;
    bool valid = false;
    // The CPU registry of the configuration that exists, for the tools INI
    // name; null while there is none.
    XCpuRegistry* cpuRegistry = nullptr;
};

Folders& folders() {
    static Folders f;
    return f;
}

template <class T>
T* check(T* part, const char* name) {
    if (part == nullptr) throw XuNullObjectException(name, "XCoreConfig");
    return part;
}

template <class T>
T* need(T* part, const char* getter) {
    if (part == nullptr) throw XInitException(getter);
    return part;
}

void reportMissing(const std::string& folder) {
    std::cerr << "XCoreConfig : Potentially fatal error : base directory \"" << folder
              << "\" does not exist or is not accessable." << std::endl;
}

}  // namespace

XCoreConfig::XCoreConfig() {
    try {
        createParts();
    } catch (...) {
        // The singleton publishes nothing; free what was made so far.
        destroyParts();
        throw;
    }
}

XCoreConfig::~XCoreConfig() { destroyParts(); }

void XCoreConfig::createParts() {
    {
        std::lock_guard<std::mutex> lock(folders().guard);
        folders().valid = false;
    }
    checkDirectories();

    XModelServices& services = XModelServices::get();
    m_outputBroker = check(new (std::nothrow) XOutputBroker(), "XOutputBroker");
    m_promptRouter = check(new (std::nothrow) XPromptRouter(), "XPromptRouter");
    m_stateRegistry = check(XuSingleton<XStateRegistry>::acquire(), "XStateRegistry");

    // The model finds its files and reports its messages through these.
    services.configDirectory = getDirectory(XCONFIG_DIRECTORY);
    services.broker = m_outputBroker;
    services.promptRouter = m_promptRouter;

    m_cpuRegistry = check(new (std::nothrow) XCpuRegistry(), "XCpuRegistry");
    services.cpuRegistry = m_cpuRegistry;
    {
        std::lock_guard<std::mutex> lock(folders().guard);
        folders().cpuRegistry = m_cpuRegistry;
    }
    XCpuRegistry* cpus = m_cpuRegistry;
    setFamilySource({[] { return XCoreConfig::getToolsIniPath(); }, [cpus] { return cpus->getActiveFamily(); }});

    m_targetRegistry = check(new (std::nothrow) XtTargetRegistry(m_cpuRegistry), "XtTargetRegistry");
    services.targetRegistry = m_targetRegistry;
    m_debugToolRegistry = check(new (std::nothrow) XDebugToolRegistry(this), "XDebugToolRegistry");
    services.debugToolRegistry = m_debugToolRegistry;
    m_debugToolRegistry->setUsbEnumerator(std::make_shared<XUsbEnumerator>());
    m_flashData = check(new (std::nothrow) XFlashData(), "XFlashData");
    m_otpData = check(new (std::nothrow) XOtpData(), "XOtpData");
    m_projectRegistry = check(new (std::nothrow) XProjectRegistry(m_outputBroker, m_promptRouter), "XProjectRegistry");

    // The target registry has made its first scan by the end of its
    // constructor.
    const bool valid = m_debugToolRegistry->isDefaultsLoaded() && m_cpuRegistry->isLoaded();
    std::lock_guard<std::mutex> lock(folders().guard);
    folders().valid = valid;
}

void XCoreConfig::destroyParts() {
    XModelServices& services = XModelServices::get();
    delete m_projectRegistry;
    m_projectRegistry = nullptr;
    delete m_flashData;
    m_flashData = nullptr;
    delete m_debugToolRegistry;
    m_debugToolRegistry = nullptr;
    if (services.debugToolRegistry) services.debugToolRegistry = nullptr;
    delete m_targetRegistry;
    m_targetRegistry = nullptr;
    services.targetRegistry = nullptr;
    if (m_cpuRegistry) {
        setFamilySource({});
        {
            std::lock_guard<std::mutex> lock(folders().guard);
            folders().cpuRegistry = nullptr;
        }
        delete m_cpuRegistry;
        m_cpuRegistry = nullptr;
        services.cpuRegistry = nullptr;
    }
    delete m_otpRegistry;
    m_otpRegistry = nullptr;
    delete m_otpData;
    m_otpData = nullptr;
    if (m_stateRegistry) {
        XuSingleton<XStateRegistry>::release();
        m_stateRegistry = nullptr;
    }
    if (services.promptRouter == m_promptRouter) services.promptRouter = nullptr;
    delete m_promptRouter;
    m_promptRouter = nullptr;
    if (services.broker == m_outputBroker) services.broker = nullptr;
    delete m_outputBroker;
    m_outputBroker = nullptr;
    std::lock_guard<std::mutex> lock(folders().guard);
    folders().valid = false;
}

XPromptRouter* XCoreConfig::getPromptRouter() const { return need(m_promptRouter, "CoreConfig::getPromptRouter"); }
XOutputBroker* XCoreConfig::getOutputBroker() const { return need(m_outputBroker, "CoreConfig::getOutputBroker"); }
XtTargetRegistry* XCoreConfig::getTargetRegistry() const {
    return need(m_targetRegistry, "CoreConfig::getTargetRegistry");
}
XCpuRegistry* XCoreConfig::getCpuRegistry() const { return need(m_cpuRegistry, "CoreConfig::getCpuRegistry"); }
XDebugToolRegistry* XCoreConfig::getDebugToolRegistry() const {
    return need(m_debugToolRegistry, "CoreConfig::getDebugToolRegistry");
}
XFlashData* XCoreConfig::getFlashData() const { return need(m_flashData, "CoreConfig::getFlashData"); }
XProjectRegistry* XCoreConfig::getProjectRegistry() const {
    return need(m_projectRegistry, "CoreConfig::getProjectRegistry");
}
XOtpData* XCoreConfig::getOtpData() const { return need(m_otpData, "CoreConfig::getOtpData"); }

XOtpRegistry* XCoreConfig::getOtpRegistry() {
    if (m_otpRegistry == nullptr) m_otpRegistry = check(new (std::nothrow) XOtpRegistry(), "XOtpRegistry");
    return m_otpRegistry;
}

std::string XCoreConfig::getDirectory(int id) {
    std::lock_guard<std::mutex> lock(folders().guard);
    return id == XCONFIG_DIRECTORY ? folders().config : folders().programs;
}

void XCoreConfig::setDirectory(int id, const std::string& path) {
    std::string folder = path;
    XuPath::toBackslashes(folder);
    XuPath::addTrailingSeparator(folder);
    std::lock_guard<std::mutex> lock(folders().guard);
    (id == XCONFIG_DIRECTORY ? folders().config : folders().programs) = folder;
}

std::string XCoreConfig::getToolsIniPath() {
    std::lock_guard<std::mutex> lock(folders().guard);
    if (folders().cpuRegistry) {
        const std::string family = folders().cpuRegistry->getActiveFamily();
        if (!family.empty()) return folders().config + family + "_tools.ini";
    }
    return folders().config + "tools.ini";
}

bool XCoreConfig::isConfigurationValid() {
    std::lock_guard<std::mutex> lock(folders().guard);
    return folders().valid;
}

bool XCoreConfig::checkDirectories() {
    std::string base = velmora::platform::installDir();
    XuPath::addTrailingSeparator(base);
    std::string config = getDirectory(XCONFIG_DIRECTORY);
    if (config.empty()) config = base + "config";
    setDirectory(XCONFIG_DIRECTORY, config);
    config = getDirectory(XCONFIG_DIRECTORY);
    if (!XuPath::directoryExists(config)) {
        reportMissing(config);
        return false;
    }
    std::string programs = getDirectory(XPROGRAMS_DIRECTORY);
    if (programs.empty()) programs = base + "bin";
    setDirectory(XPROGRAMS_DIRECTORY, programs);
    programs = getDirectory(XPROGRAMS_DIRECTORY);
    if (!XuPath::directoryExists(programs)) {
        reportMissing(programs);
        return false;
    }
    return true;
}
