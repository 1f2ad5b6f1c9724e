// IDEApp: the IDE's application object. It brings the IDE's services up in
// their order (the IDE's services object with the core configuration, its
// registries and output broker, and the project model; the CPU family, the
// target parameters, the settings, the editor languages, the main frame),
// interprets the command line, and takes the services down again at exit.
//
// The window system is reached through the toolkit and through the main
// frame's view, which the program's factory makes; tests give their own.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editorframe.h"
#include "editorprofile.h"

class IdeServices;
class MainFrame;
class IMainFrameView;
class TargetConf;
class EditorLangConfig;
class IDocument;
class HelpBrowser;
class IdeSplashWnd;

// The application profile: the key store below the product's key and "IDE".
class AppProfile : public IEditorProfile {
public:
    int getInt(const std::string& section, const std::string& key, int defaultValue) override;
    std::string getString(const std::string& section, const std::string& key, const std::string& defaultValue) override;
    bool setInt(const std::string& section, const std::string& key, int value) override;
    bool setString(const std::string& section, const std::string& key, const std::string& value) override;
    static std::string keyOf(const std::string& section);
};

class IDEApp : public IEditorApplication {
public:
    // Makes the main frame's window for its presenter; null when it cannot.
    using FrameViewFactory = std::function<IMainFrameView*(MainFrame& frame)>;

    IDEApp();
    ~IDEApp() override;
    IDEApp(const IDEApp&) = delete;
    IDEApp& operator=(const IDEApp&) = delete;

    // The start-up; false ends the application (the program exits non-zero).
    bool initInstance(const std::vector<std::string>& arguments, const FrameViewFactory& makeView, int showCommand);
    // The shut-down after the main frame has closed; the exit code.
    int exitInstance();

    // The family group whose tools file the configuration folder holds, made
    // the CPU registry's current group.
    static void detectCpuFamily();
    void loadEditorLanguages();
    // Registers the installation's language files with the settings, as the
    // start-up does (without loading the profile).
    static void loadEditorLanguagesInto(EditorLangConfig& config);
    std::string getEditorSection(const std::string& extension) const override;
    // Opens the file as a source document only when a file of that name
    // exists; the document, or null (nothing shown).
    IDocument* OpenDocumentFile(const std::string& path);
    bool openDocumentFile(const std::string& path) override { return OpenDocumentFile(path) != nullptr; }
    // File > New File and File > Open File.
    void onFileNew();
    void onFileOpen();
    bool initHelp();
    // Lets at most count pending window messages through.
    static void pumpMessages(int count);

    MainFrame* mainFrame() const { return m_frame.get(); }
    // The frame is gone: the presenter goes with it.
    void frameDestroyed();
    // The texts of the message boxes start-up showed, for tests.
    const std::string& lastStartupError() const { return m_startupError; }
    const std::string& helpFile() const { return m_helpFile; }
    HelpBrowser* help() const { return m_help.get(); }
    IdeSplashWnd* splash() const { return m_splash.get(); }

    // The message when the tools INI is missing or invalid.
    static std::string targetParametersError(const std::string& toolsIniPath, const std::string& errors);

private:
    bool fail(const std::string& text, bool stop);

    std::unique_ptr<HelpBrowser> m_help;
    std::unique_ptr<IdeSplashWnd> m_splash;
    std::unique_ptr<IdeServices> m_services;
    TargetConf* m_targetConf = nullptr;
    bool m_coreHeld = false;
    std::unique_ptr<MainFrame> m_frame;
    AppProfile m_profile;
    std::map<std::string, std::string> m_editorSections;
    std::string m_startupError;
    std::string m_helpFile;
    // File > Open File's folders: the last one a file was opened from, and
    // the folder of the last active project seen there.
    std::string m_lastOpenFolder;
    std::string m_lastProjectFolder;
};

// The least form of the command language's project opening, used by the
// start-up for a project named on the command line until the command
// language brings its own: refused while a build runs, then the active
// project is closed (saved when modified) and the named one loaded and
// activated, all in the state "commands running".
bool startupProjectOpen(const std::string& path);
