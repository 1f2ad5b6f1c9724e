// XCoreConfig: the root of the IDE's model.
//
// One per process (XuSingleton<XCoreConfig>). The first acquire builds the
// output broker, the prompt router, a reference on the state registry, the
// CPU, target and debug-tool registries, the flash and OTP data and the
// project registry, in that order; the last release deletes them again.
// Code acquires the configuration, uses a getter and releases it. The
// configuration and programs folders are class-wide and outlive instances,
// so the start-up sets them before the first acquire.
//
// While it is being built the configuration is not yet published by its
// singleton: its parts get what they need as constructor arguments or
// through the static folder operations, never by acquiring it.
#pragma once
#include <string>

#include "xumutex.h"

class XOutputBroker;
class XPromptRouter;
class XStateRegistry;
class XtTargetRegistry;
class XDebugToolRegistry;
class XCpuRegistry;
class XProjectRegistry;
class XOtpRegistry;
class XFlashData;
class XOtpData;

// Folder ids of getDirectory and setDirectory.
enum : int { XCONFIG_DIRECTORY = 1001, XPROGRAMS_DIRECTORY = 1002 };

class XCoreConfig : public XuSingleton<XCoreConfig> {
public:
    virtual ~XCoreConfig();
    XCoreConfig(const XCoreConfig&) = delete;
    XCoreConfig& operator=(const XCoreConfig&) = delete;

    // Each throws XInitException when its part is missing.
    XPromptRouter* getPromptRouter() const;
    XOutputBroker* getOutputBroker() const;
    XtTargetRegistry* getTargetRegistry() const;
    XCpuRegistry* getCpuRegistry() const;
    XDebugToolRegistry* getDebugToolRegistry() const;
    XFlashData* getFlashData() const;
    XProjectRegistry* getProjectRegistry() const;
    XOtpData* getOtpData() const;
    // Made on the first call.
    XOtpRegistry* getOtpRegistry();

    // A copy of the configuration folder (1001) or of the programs folder
    // (any other id); each ends in '/' once set.
    static std::string getDirectory(int id);
    static void setDirectory(int id, const std::string& path);
    // The active family's "<family>_tools.ini", or "tools.ini", in the
    // configuration folder; whether or not it exists.
    static std::string getToolsIniPath();
    // True once a configuration was built with its CPU database, debug-tool
    // defaults and first target scan; false again after it goes.
    static bool isConfigurationValid();
    // Defaults empty folders from the installation and reports a missing one
    // on the standard error stream; false then.
    static bool checkDirectories();

private:
    friend class XuSingleton<XCoreConfig>;
    XCoreConfig();
    void createParts();
    void destroyParts();

    XOutputBroker* m_outputBroker = nullptr;
    XPromptRouter* m_promptRouter = nullptr;
    XStateRegistry* m_stateRegistry = nullptr;
    XtTargetRegistry* m_targetRegistry = nullptr;
    XDebugToolRegistry* m_debugToolRegistry = nullptr;
    XCpuRegistry* m_cpuRegistry = nullptr;
    XProjectRegistry* m_projectRegistry = nullptr;
    XOtpRegistry* m_otpRegistry = nullptr;
    XFlashData* m_flashData = nullptr;
    XOtpData* m_otpData = nullptr;
};

// One reference on the core configuration for the length of an operation,
// released on every way out.
class CoreRef {
public:
    CoreRef() : m_config(XCoreConfig::acquire()) {}
    ~CoreRef() { XCoreConfig::release(); }
    CoreRef(const CoreRef&) = delete;
    CoreRef& operator=(const CoreRef&) = delete;
    XCoreConfig* operator->() const { return m_config; }
    XCoreConfig* get() const { return m_config; }

private:
    XCoreConfig* m_config;
};
