// VelmoraApp: the wx application object of velmoraide. It installs the wx
// toolkit, runs the IDE's start-up with the main frame's window, watches
// for the system going to sleep (logind's PrepareForSleep on the system
// bus, where there is one) and runs the shut-down when the loop ends.
#pragma once
#include <wx/app.h>

#include <memory>

class IDEApp;
class WxToolkit;
class MainFrameWindow;
class WxDocumentHost;

class VelmoraApp : public wxApp {
public:
    VelmoraApp();
    ~VelmoraApp() override;
    bool OnInit() override;
    int OnExit() override;
    // The program's exit status: 0, or non-zero when the start-up failed.
    int exitStatus() const { return m_status; }

    IDEApp* ide() const { return m_ide.get(); }
    MainFrameWindow* frameWindow() const { return m_window; }

private:
    void watchSuspend();
    void stopWatchingSuspend();

    std::unique_ptr<WxToolkit> m_toolkit;
    std::unique_ptr<IDEApp> m_ide;
    std::unique_ptr<WxDocumentHost> m_documents;
    MainFrameWindow* m_window = nullptr;
    int m_status = 0;
    void* m_bus = nullptr;
    unsigned m_subscription = 0;
};

// Runs the IDE: the program's main.
int runVelmoraIde(int argc, char** argv);
