// The About box.
#include "aboutdlg.h"

#include "xinstall.h"
#include "xversioninfo.h"

void AboutDlgPipedOutputListener::onOutput(const std::string& text) {
    if (m_dialog) m_dialog->postVersionText(text);
}

AboutDlg::AboutDlg() {
    m_posted.setHandler([this](std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) onVersionText(piece);
    });
}

AboutDlg::~AboutDlg() { onClose(); }

bool AboutDlg::onInitDialog(IAboutView* view) {
    m_view = view;
    m_caption = "Velmora - " + TargetConf::displayTarget();
    m_versionLine = VersionInfo::getVersionText("Velmora");
    if (m_view) {
        m_view->setCaption(m_caption);
        m_view->setVersionLine(m_versionLine);
    }
    m_listener = std::make_unique<AboutDlgPipedOutputListener>(this);
    m_collector = std::make_unique<VersionInfo>();
    m_collector->collectToolVersions(m_listener.get());
    return true;
}

void AboutDlg::postVersionText(const std::string& text) { m_posted.push(text); }

std::string AboutDlg::appendVersionText(const std::string& list, const std::string& piece) {
    // The tools end their lines with LF alone: every line end becomes CR LF
    // first, so that the empty lines they print go too.
    std::string normal;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') continue;
        if (piece[i] == '\n') normal += "\r\n";
        else normal += piece[i];
    }
    // The list keeps no line end at its end, so a piece starts a line of
    // its own after it rather than running on from its last line.
    std::string text = list + (list.empty() ? "" : "\r\n") + normal + "\r\n";
    const std::string twice = "\r\n\r\n";
    for (std::size_t at; (at = text.find(twice)) != std::string::npos;) text.replace(at, twice.size(), "\r\n");
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    // Nor does the list begin with an empty line.
    const std::size_t first = text.find_first_not_of("\r\n");
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

void AboutDlg::onVersionText(const std::string& text) {
    m_components = appendVersionText(m_components, text);
    if (m_view) m_view->setComponentText(m_components);
}

void AboutDlg::onClose() {
    // The collector's reader stops before the listener it hands pieces to
    // goes, and nothing queued reaches a dialog that is gone.
    m_collector.reset();
    m_listener.reset();
    m_posted.setHandler(nullptr);
    m_view = nullptr;
}
