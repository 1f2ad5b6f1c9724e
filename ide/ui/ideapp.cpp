// The application object: start-up and shut-down.
#include "ideapp.h"

#include "bookmarkmap.h"
#include "edithostlibrary.h"
#include "editorlangconfig.h"
#include "framedebugger.h"
#include "headless.h"
#include "helpbrowser.h"
#include "ideservices.h"
#include "ini.h"
#include "keystore.h"
#include "mainframe.h"
#include "project.h"
#include "projectfactory.h"
#include "splash.h"
#include "prompthandler.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// The profile

std::string AppProfile::keyOf(const std::string& section) {
    std::string key = TargetConf::registryKeyPath() + "IDE\\" + section;
    // A trailing separator names the same key.
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

int AppProfile::getInt(const std::string& section, const std::string& key, int defaultValue) {
    XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, keyOf(section), false);
    int value = defaultValue;
    if (!regKey.isOpen() || !regKey.getItemValue(key, value)) return defaultValue;
    return value;
}

std::string AppProfile::getString(const std::string& section, const std::string& key, const std::string& defaultValue) {
    XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, keyOf(section), false);
    std::string value;
    if (!regKey.isOpen() || !regKey.getItemValue(key, value)) return defaultValue;
    return value;
}

// A value the store holds already is not written again: the editor saves
// every setting of every language at each exit, and a write rewrites the
// whole store.
bool AppProfile::setInt(const std::string& section, const std::string& key, int value) {
    {
        XuRegistryKey existing(XuRegistryKey::CURRENT_USER, keyOf(section), false);
        int stored = 0;
        if (existing.isOpen() && existing.getItemValue(key, stored) && stored == value) return true;
    }
    XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, keyOf(section), true);
    return regKey.setItemValue(key, value);
}

bool AppProfile::setString(const std::string& section, const std::string& key, const std::string& value) {
    {
        XuRegistryKey existing(XuRegistryKey::CURRENT_USER, keyOf(section), false);
        std::string stored;
        if (existing.isOpen() && existing.getItemValue(key, stored) && stored == value) return true;
    }
    XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, keyOf(section), true);
    return regKey.setItemValue(key, value);
}

// ---------------------------------------------------------------------------
// The command line's project

bool startupProjectOpen(const std::string& path) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool building = states->isStateActive("building");
    XuSingleton<XStateRegistry>::release();
    CoreRef core;
    if (building) {
        core->getOutputBroker()->postLine("Command", "A build is running, cannot open project", 1);
        return false;
    }
    states = XuSingleton<XStateRegistry>::acquire();
    XStateGuard commands = states->enterState("commands running");
    XuSingleton<XStateRegistry>::release();
    XProjectRegistry* projects = core->getProjectRegistry();
    if (auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())))
        project->save(false);
    if (!projects->getActiveProjectPath().empty()) projects->releaseProject(projects->getActiveProjectPath());
    return projects->loadProject(path, true);
}

// ---------------------------------------------------------------------------
// IDEApp

IDEApp::IDEApp() : m_help(std::make_unique<HelpBrowser>()) {
    BookmarkMap::acquire();
    EditorLangConfig::acquire();
    setHelpBrowser(m_help.get());
}

IDEApp::~IDEApp() {
    m_frame.reset();
    if (editorApplication() == this) setEditorApplication(nullptr);
    setEditorProfile(nullptr);
    if (m_coreHeld) Core::release();
    removeFrameDebugger();
    m_services.reset();
    if (m_targetConf) TargetConf::release();
    EditorLangConfig::release();
    BookmarkMap::release();
    m_splash.reset();
    if (helpBrowser() == m_help.get()) setHelpBrowser(nullptr);
}

void IDEApp::pumpMessages(int count) {
    if (uiToolkit()) uiToolkit()->pumpMessages(count);
}

void IDEApp::detectCpuFamily() {
    CoreRef core;
    core->getCpuRegistry()->setCurrentFamilyGroup(HeadlessIde::detectCpuFamily());
}

std::string IDEApp::targetParametersError(const std::string& toolsIniPath, const std::string& errors) {
    return std::string("Unable to initialize target-specific parameters.\n") + "The required file [" + toolsIniPath +
           "] is missing or invalid.\n\n" + "The following errors were encountered:\n\n" + errors + "\nShutting down.";
}

bool IDEApp::fail(const std::string& text, bool stop) {
    m_startupError = text;
    if (!text.empty() && uiToolkit()) uiToolkit()->messageBox(text, MB_OK | (stop ? MB_ICONSTOP : 0));
    // The start-up's picture goes with the start-up, before the window
    // library ends with its windows.
    if (m_splash) m_splash->onClose();
    return false;
}

namespace {

struct Language {
    const char* name;
    const char* ini;
    const char* section;
    std::vector<const char*> extensions;
};

const std::vector<Language>& languageTable() {
    static const std::vector<Language> table = {
        {"C", "C.ini", EditorLangConfig::SECTION_C, {".c", ".cc", ".cpp", ".cxx", ".h", ".inl"}},
        {"Assembly", "ASM.ini", EditorLangConfig::SECTION_ASM, {".asm", ".s", ".src", ".inc"}},
        {"HTML",
         "HTML.ini",
         EditorLangConfig::SECTION_HTML,
         {".html", ".htm", ".shtml", ".htt", ".cfm", ".tpl", ".dtd", ".hta"}},
        {"Default", "Default.ini", EditorLangConfig::SECTION_DEFAULT, {}},
    };
    return table;
}

}  // namespace

void IDEApp::loadEditorLanguagesInto(EditorLangConfig& config) {
    const std::string folder = installFolder(XFOLDER_CONFIG);
    for (const Language& l : languageTable()) {
        const std::string ini = folder + l.ini;
        if (XuFile::exists(ini)) config.addLanguage(l.section, ini, l.name);
    }
}

void IDEApp::loadEditorLanguages() {
    EditorLangConfig* config = EditorLangConfig::acquire();
    loadEditorLanguagesInto(*config);
    for (const Language& l : languageTable())
        for (const char* extension : l.extensions) m_editorSections[extension] = l.section;
    config->loadAll();
    EditorLangConfig::release();
}

std::string IDEApp::getEditorSection(const std::string& extension) const {
    auto it = m_editorSections.find(XuString::lowerCopy(extension));
    if (extension.empty() || it == m_editorSections.end()) return EditorLangConfig::SECTION_DEFAULT;
    return it->second;
}

bool IDEApp::initHelp() {
    if (!m_frame) return false;
    std::string name;
    XuIniFile(getToolsIniFile()).readString("Help", "Filename", "VelmoraIde.chm", name);
    if (name.size() > 260) name.resize(260);
    m_helpFile = installFolder(XFOLDER_BIN) + name;
    m_help->setHelpFile(name, installFolder(XFOLDER_BIN));
    return true;
}

bool IDEApp::initInstance(const std::vector<std::string>& arguments, const FrameViewFactory& makeView,
                          int showCommand) {
    // The splash: closed by its timer, a click, or the start-up.
    m_splash = std::make_unique<IdeSplashWnd>(installFolder(XFOLDER_BIN) + "splash.bmp", 5000, false, false);
    m_splash->create();
    pumpMessages(10);

    // Folders, the core configuration with its registries, the CPU family and
    // the project factory: the headless start-up's steps, the desktop's own
    // frame and workspace bar following the active project. The services
    // object takes them down again after the debugger's side.
    IdeServices::Options services;
    services.core = IdeServices::Core::ProjectModel;
    services.followActiveProject = false;
    m_services = std::make_unique<IdeServices>(services);
    // The debugger, trace and programming parts, the command actions, and
    // the debugger's way to the frame.
    installFrameDebugger();
    pumpMessages(10);
    detectCpuFamily();

    // The target parameters.
    m_targetConf = TargetConf::acquire();
    if (!XCoreConfig::isConfigurationValid() || !m_targetConf->isValid())
        return fail(targetParametersError(getToolsIniFile(), m_targetConf->errorText()), true);
    pumpMessages(10);

    // The settings: the user's "AppOptions.ini" is there from the first run
    // on, so that what this run stores (placement, recent projects) is where
    // the next run reads it.
    Core* core = Core::acquire();
    m_coreHeld = true;
    AppOptions* options = core->getAppOptions();
    if (!options->hasIniFile()) options->saveAll();
    optionBitWarning = !options->disableOptionbitWarn;
    pumpMessages(10);

    if (!m_services->ide()->factory())
        return fail(std::string("Unable to initialize project creation components.") + "\n\nShutting down.", true);
    pumpMessages(10);

    // The profile and the editor languages.
    setEditorProfile(&m_profile);
    loadEditorLanguages();
    setEditorApplication(this);
    pumpMessages(10);

    // The main frame.
    m_frame = std::make_unique<MainFrame>();
    IMainFrameView* view = makeView ? makeView(*m_frame) : nullptr;
    if (!m_frame->onCreate(view)) {
        m_frame.reset();
        return fail(std::string(), false);
    }
    setMainFrame(m_frame.get());
    initHelp();
    pumpMessages(10);

    // The command line: "@" names a command script, anything else a project.
    std::string argument;
    for (const std::string& a : arguments)
        if (!a.empty()) {
            argument = a;
            break;
        }
    const bool script = !argument.empty() && argument[0] == '@';
    if (script) {
        // A script runs without the picture in its way.
        if (uiToolkit()) uiToolkit()->sleepMs(1500);
        m_splash->close();
    }

    m_frame->restoreState(showCommand);
    if (m_frame->view()) m_frame->view()->repaint();
    m_splash->raise();
    m_frame->updateTitle();

    // The editor control, loaded by its full path once the window shows.
    if (!EditHostLibrary::instance().load(installFolder(XFOLDER_BIN) + EDITHOST_LIBRARY))
        return fail("EditHost.so is missing! If you have deleted it accidentally, please restore it.", false);

    pumpMessages(10);
    m_frame->loadRecentProjects();

    pumpMessages(10);
    if (!argument.empty() && !script) startupProjectOpen(argument);
    else if (argument.empty()) m_frame->reopenLastProject();

    pumpMessages(10);
    setStatusMessage("", false);
    // The script runs from the message loop, once the start-up has returned.
    if (script) m_frame->post(FrameMessage{FM_RUN_COMMAND_FILE, 0, argument.substr(1)});
    return true;
}

void IDEApp::frameDestroyed() {
    if (m_frame) m_frame->detachView();
}

int IDEApp::exitInstance() {
    if (debuggerState()->isSessionActive()) debuggerState()->endSession();
    EditorLangConfig* config = EditorLangConfig::acquire();
    {
        // Some hundred values of the languages: the key store's file is
        // written once, not once for each (each write waits for the disk).
        velmora::formats::ProfileBatch batch(velmora::formats::KeyStore::defaultPath());
        config->saveAll();
    }
    EditorLangConfig::release();
    m_frame.reset();
    removeFrameDebugger();
    return 0;
}
