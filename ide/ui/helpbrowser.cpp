// The help browser.
#include "helpbrowser.h"

#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

HelpBrowser::ViewerMaker& viewerMaker() {
    static HelpBrowser::ViewerMaker maker;
    return maker;
}

}  // namespace

void HelpBrowser::setViewerMaker(ViewerMaker maker) { viewerMaker() = std::move(maker); }

HelpBrowser::HelpBrowser() = default;

HelpBrowser::~HelpBrowser() {
    // Tests the member rather than calling viewer(), which could create a viewer just to close it.
    if (m_viewer) m_viewer->closeAll();
}

void HelpBrowser::setHelpFile(const std::string& fileName, const std::string& folder) {
    m_fileName = fileName;
    m_folder = folder;
}

// Creates the viewer on the first request that needs it and keeps it. With no maker the result is
// null, and the next request tries again.
IHelpViewer* HelpBrowser::viewer() {
    if (!m_viewer && viewerMaker()) m_viewer = viewerMaker()();
    return m_viewer.get();
}

bool HelpBrowser::checkHelpFile(bool report) {
    // An empty name is ruled out first, because path() would then be the bare folder, which may
    // well exist.
    if (!m_fileName.empty() && XuFile::exists(path())) return true;
    if (report) {
        CoreRef core;
        core->getPromptRouter()->showMessage(
            XuString::format("The Help file %s could not be located in path %s", m_fileName.c_str(), m_folder.c_str()),
            XPROMPT_ERROR);
    }
    return false;
}

bool HelpBrowser::showTopic(const std::string& name) {
    if (!checkHelpFile(true)) return false;
    IHelpViewer* v = viewer();
    // Plain joining, so the folder must carry its closing separator.
    return v && v->displayBook(m_folder + name);
}

bool HelpBrowser::showHelpFile() { return showTopic(m_fileName); }

bool HelpBrowser::showContext(unsigned contextId) {
    if (!checkHelpFile(true)) return false;
    IHelpViewer* v = viewer();
    return v && v->displayContext(path(), contextId);
}

unsigned mapFrameHelpContext(unsigned contextId, const HelpRequestPlace& place) {
    if (contextId != kFrameHelpContext) return contextId;
    // Print preview is tested first and wins even when another window is active.
    if (place.printPreview) return kPrintPreviewHelpContext;
    if (place.otherWindowActive) return place.floatingWindow ? kFloatingWindowHelpContext : kOtherWindowHelpContext;
    return contextId;
}

// Tries up to three pages. The frame's request 131200 made in print preview asks for 111111, then
// 131200, then the front page. The early check for the book applies only to a HelpBrowser; another
// IHelpBrowser goes straight to the requests.
bool showApplicationHelp(IHelpBrowser& help, unsigned contextId, const HelpRequestPlace& place) {
    // A book that is not there is said once, not for every fallback.
    if (auto* browser = dynamic_cast<HelpBrowser*>(&help); browser && !browser->checkHelpFile(true)) return false;
    const unsigned mapped = mapFrameHelpContext(contextId, place);
    if (help.showContext(mapped)) return true;
    // Skipped when the mapping changed nothing, as it would repeat the request that has just
    // failed.
    if (mapped != contextId && help.showContext(contextId)) return true;
    return help.showHelpFile();
}
