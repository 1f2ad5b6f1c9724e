// The wx application of velmoraide.
#include "velmoraapp.h"

#include <dlfcn.h>

#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <vector>

#include "editordialogs.h"
#include "editorwindows.h"
#include "framewindow.h"
#include "newprojectwx.h"
#include "projectsettingswx.h"
#include "ideapp.h"
#include "listboxeditorwx.h"
#include "mainframe.h"
#include "shellwindowswx.h"
#include "splashwx.h"
#include "wxtoolkit.h"

namespace {

// The few GDBus calls the suspend watch makes. GLib is in the process
// already (the GTK toolkit uses it), so its functions are looked up there
// rather than linked: the build needs no GLib headers.
using BusGetSync = void* (*)(int busType, void* cancellable, void** error);
using SignalCallback = void (*)(void* connection, const char* sender, const char* path, const char* interface,
                                const char* signal, void* parameters, void* data);
using SignalSubscribe = unsigned (*)(void* connection, const char* sender, const char* interface, const char* member,
                                     const char* path, const char* arg0, int flags, SignalCallback callback, void* data,
                                     void* freeData);
using SignalUnsubscribe = void (*)(void* connection, unsigned id);
using ObjectUnref = void (*)(void* object);
using ErrorFree = void (*)(void* error);
using VariantGet = void (*)(void* value, const char* format, ...);

constexpr int kSystemBus = 1;  // G_BUS_TYPE_SYSTEM

template <class F>
F glibFunction(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Suspend: logind tells every listener with PrepareForSleep(true) before the
// system sleeps.
void onPrepareForSleep(void*, const char*, const char*, const char*, const char*, void* parameters, void*) {
    auto get = glibFunction<VariantGet>("g_variant_get");
    if (!get) return;
    int going = 0;
    get(parameters, "(b)", &going);
    if (!going) return;
    if (MainFrame* frame = mainFrame()) frame->onPowerSuspend();
}

}  // namespace

VelmoraApp::VelmoraApp() = default;

VelmoraApp::~VelmoraApp() = default;

bool VelmoraApp::OnInit() {
    // The window library's own debugging notes (a key name of a menu text
    // it does not know, "Ctrl+Break") are not the user's business.
    wxLog::SetLogLevel(wxLOG_Info);
    // A failed check of the window library goes to standard error; the
    // library's own box for it would stop the IDE (and a script it runs)
    // until someone answers it.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            std::fprintf(stderr, "%s(%d): check failed in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                         static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                         static_cast<const char*>(msg.utf8_str()));
        });
    SetAppName("velmoraide");
    SetAppDisplayName("Velmora");
    wxInitAllImageHandlers();
    m_toolkit = std::make_unique<WxToolkit>();
    setUiToolkit(m_toolkit.get());
    installSplashView();
    installShellWindows();
    m_ide = std::make_unique<IDEApp>();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(std::string(argv[i].utf8_str()));
    installEditorDialogs();
    // New Project, its wizard and the IDE's options.
    installProjectDialogs();
    // The list dialogs of the settings pages.
    installShellDialogs();
    installProjectSettingsDialogs();
    const auto makeView = [this](MainFrame& frame) -> IMainFrameView* {
        m_window = new MainFrameWindow(frame, [this] {
            m_window = nullptr;
            if (m_documents) m_documents->frameGone();
            if (m_ide) m_ide->frameDestroyed();
        });
        SetTopWindow(m_window);
        // The source documents open in the frame's client area.
        m_documents = std::make_unique<WxDocumentHost>(*m_window, *m_ide);
        setDocumentHost(m_documents.get());
        return m_window;
    };
    // The start-up lets pending window messages through between its steps,
    // before the main loop runs: a loop of its own takes them.
    wxGUIEventLoop startupLoop;
    wxEventLoopActivator activate(&startupLoop);
    if (!m_ide->initInstance(arguments, makeView, SW_SHOWNORMAL)) {
        m_status = 1;
        if (m_window) m_window->Destroy();
        return false;
    }
    watchSuspend();
    return true;
}

int VelmoraApp::OnExit() {
    stopWatchingSuspend();
    int code = 0;
    if (m_ide) {
        code = m_ide->exitInstance();
        m_ide.reset();
    }
    setDocumentHost(nullptr);
    m_documents.reset();
    setListDialogHost(nullptr);
    setUiToolkit(nullptr);
    return code;
}

void VelmoraApp::watchSuspend() {
    auto busGet = glibFunction<BusGetSync>("g_bus_get_sync");
    auto subscribe = glibFunction<SignalSubscribe>("g_dbus_connection_signal_subscribe");
    auto errorFree = glibFunction<ErrorFree>("g_error_free");
    if (!busGet || !subscribe) return;
    void* error = nullptr;
    void* bus = busGet(kSystemBus, nullptr, &error);
    if (!bus) {
        // Without a system bus there is no one to say the system sleeps.
        if (error && errorFree) errorFree(error);
        return;
    }
    m_bus = bus;
    m_subscription = subscribe(bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                               "/org/freedesktop/login1", nullptr, 0, onPrepareForSleep, nullptr, nullptr);
}

void VelmoraApp::stopWatchingSuspend() {
    if (!m_bus) return;
    auto unsubscribe = glibFunction<SignalUnsubscribe>("g_dbus_connection_signal_unsubscribe");
    auto unref = glibFunction<ObjectUnref>("g_object_unref");
    if (m_subscription && unsubscribe) unsubscribe(m_bus, m_subscription);
    if (unref) unref(m_bus);
    m_bus = nullptr;
    m_subscription = 0;
}

int runVelmoraIde(int argc, char** argv) {
    auto* app = new VelmoraApp;
    wxApp::SetInstance(app);
    const int code = wxEntry(argc, argv);
    // wxEntry gives -1 when the start-up failed.
    return code != 0 ? 1 : 0;
}
