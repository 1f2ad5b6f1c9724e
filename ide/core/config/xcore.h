// Core: the process-wide registry of the IDE's service objects that are not
// part of the model.
//
// It owns the IDE settings (AppOptions), the support-switch manager and the
// project-side flash-programming settings, and holds one reference on the
// trace registry, so that registry lives exactly as long as Core. The
// application acquires Core during start-up, once the core configuration
// (and with it the product's key and the family's tools INI) is there, and
// releases it at shut-down; the debugger, the options dialog, the windows and
// the flash programmer reach the settings and the switches through it.
//
// The settings are created and loaded with Core; the switch manager and the
// flash settings only when first asked for. When Core goes, the settings go
// first, so they are saved while everything else they may consult is still
// in place.
#pragma once
#include <memory>

#include "xumutex.h"

class AppOptions;
class SupportSwitchMgr;
class TraceRegistry;
class XIFlashDataExtension;

class Core : public XuSingleton<Core> {
public:
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Each makes its object when there is none yet and throws
    // XuNullObjectException (object name, source "Core") when that fails.
    // They take no lock: they run on the user-interface thread.
    AppOptions* getAppOptions();
    SupportSwitchMgr* getSupportSwitchMgr();
    // The project model's extension when the project library has given
    // its creator (setFlashDataExtensionCreator), else a base extension
    // that answers nothing.
    XIFlashDataExtension* getFlashDataExtension();

    // Whether the named support switch of the family's tools file is on. It
    // asks for the switch manager first, which reads the switches, so the
    // answer holds from the first question on; off while there is no Core
    // or no manager can be made.
    static bool supportSwitchOn(const char* name);

    // The project library sits above this one; it hands its creator down
    // once, before the first request.
    using FlashDataExtensionCreator = XIFlashDataExtension* (*)();
    static void setFlashDataExtensionCreator(FlashDataExtensionCreator creator);

private:
    friend class XuSingleton<Core>;
    Core();

    std::unique_ptr<AppOptions> m_appOptions;
    std::unique_ptr<SupportSwitchMgr> m_supportSwitchMgr;
    TraceRegistry* m_traceRegistry = nullptr;  // one counted reference
    std::unique_ptr<XIFlashDataExtension> m_flashDataExtension;
};
