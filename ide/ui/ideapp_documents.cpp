// The application's document commands: File > New File, File > Open File
// and the opening of a source file by path.
#include "dialogs.h"
#include "files.h"
#include "ideapp.h"
#include "mainframe.h"
#include "project.h"
#include "uiproject.h"
#include "uiseams.h"
#include "xupath.h"

namespace vp = velmora::platform;

IDocument* IDEApp::OpenDocumentFile(const std::string& path) {
    if (path.empty() || !vp::isRegularFile(path)) return nullptr;
    return documentHost()->openDocumentFile(path);
}

void IDEApp::onFileNew() { documentHost()->newDocument(); }

void IDEApp::onFileOpen() {
    const std::string filter = m_frame ? m_frame->buildFileFilter(true, true) : std::string("All Files (*.*)|*.*||");
    FileDialog dialog(true, std::string(), std::string(),
                      OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    std::string initial = m_lastOpenFolder;
    if (Project* project = activeProject()) {
        const std::string folder = project->getDirectory(true);
        if (folder != m_lastProjectFolder) {
            m_lastProjectFolder = folder;
            initial = folder;
        }
    }
    dialog.initialDirectory = initial;
    if (!dialog.doModal()) return;
    const std::string path = dialog.getPathName();
    if (path.empty()) return;
    m_lastOpenFolder = XuPath::directoryOf(path);
    OpenDocumentFile(path);
}
