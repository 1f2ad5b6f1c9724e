// The main frame's editing memory: the find and replace histories of the
// Find box (kept in the one shared find state and in the profile), the
// clipboard ring (kept in "cpy.velmora"), the open dialogs' filter, the Go
// to Line and incremental-search commands, and the services the source
// editor asks of the frame (message boxes, the save dialog, the Find box).
#include <cctype>
#include <climits>

#include "clipboardring.h"
#include "debugdata.h"
#include "dialogs.h"
#include "editorprofile.h"
#include "fileregistry.h"
#include "files.h"
#include "findstate.h"
#include "gotodlg.h"
#include "idestatus.h"
#include "ideview.h"
#include "mainframe.h"
#include "uiseams.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"

namespace vp = velmora::platform;

namespace {

// The cast keeps bytes above 127 out of the negative range, for which isprint is undefined. An
// empty string has no first character to test, so callers check for that first.
bool printable(char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }

const char* const kFindList = "Editor\\FindList\\";
const char* const kReplaceList = "Editor\\ReplaceList\\";

// Count holds the index of the last entry, not the number of entries, and INT_MIN stands for a
// list that was not stored. The history is emptied even when there is no profile, while current
// changes only if at least one entry was read.
void loadHistory(const char* section, std::deque<std::string>& history, std::string& current) {
    history.clear();
    IEditorProfile* profile = editorProfile();
    if (!profile) return;
    const int count = profile->getInt(section, "Count", INT_MIN);
    if (count == INT_MIN) return;
    // With Count 2 the keys 0, 1 and 2 are read, hence the <=. The cap of 1000 bounds the loop
    // when the stored number is absurd. A key without a value gives an empty entry, which
    // fillFindCombo later passes over.
    for (int i = 0; i <= count && i < 1000; ++i) history.push_back(profile->getString(section, std::to_string(i), ""));
    if (!history.empty()) current = history.front();
}

// Trims the caller's own list to 16 entries before writing, so the history in memory shrinks as
// well. An empty history writes nothing and leaves the stored list as it was.
void saveHistory(const char* section, std::deque<std::string>& history) {
    while (history.size() > 16) history.pop_back();
    IEditorProfile* profile = editorProfile();
    if (!profile || history.empty()) return;
    for (std::size_t i = 0; i < history.size(); ++i) profile->setString(section, std::to_string(i), history[i]);
    // Older keys above this index may remain in the profile, but loadHistory stops at Count and
    // does not read them.
    profile->setInt(section, "Count", static_cast<int>(history.size()) - 1);
}

// Low byte first, whatever the machine's byte order: 0x1234 is written as 34 12. Reader::take puts
// the bytes together in the same order.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long v) {
    put16(out, static_cast<unsigned>(v & 0xFFFF));
    put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

// A reader that refuses to run past the end.
struct Reader {
    // A reference, not a copy: the string must outlive the reader.
    const std::string& bytes;
    std::size_t at = 0;
    bool take(std::size_t n, unsigned long& value) {
        // The position does not pass the end, so the subtraction cannot wrap, whereas at + n could
        // overflow for a huge n. On refusal neither the position nor value has changed.
        if (bytes.size() - at < n) return false;
        value = 0;
        for (std::size_t i = 0; i < n; ++i)
            value |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += n;
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The clipboard ring's file

std::string formatClipboardRing(const std::deque<std::string>& ring) {
    // The layout is a count followed by each text with its length in front. Small numbers take the
    // short form, and a field filled with ones announces a wider field after it.
    // parseClipboardRing reads the same layout, so the two must change together.
    std::string out;
    if (ring.size() < 0xFFFF) {
        put16(out, static_cast<unsigned>(ring.size()));
    } else {
        put16(out, 0xFFFF);
        put32(out, ring.size());
    }
    for (const std::string& text : ring) {
        const std::size_t n = text.size();
        // A length of 254 or less takes one byte. 300 becomes FF 2C 01, and 65534 becomes FF FF FF
        // FE FF 00 00, because 0xFFFF in the two-byte field is kept as the mark for a four-byte
        // length.
        if (n <= 254) {
            out += static_cast<char>(n);
        } else if (n <= 65533) {
            out += static_cast<char>(255);
            put16(out, static_cast<unsigned>(n));
        } else {
            out += static_cast<char>(255);
            put16(out, 0xFFFF);
            put32(out, n);
        }
        out += text;
    }
    return out;
}

// All or nothing: the texts gather in a local ring and reach out only after the last one has been
// read, so a damaged file leaves out empty. Bytes after the last text are ignored.
bool parseClipboardRing(const std::string& bytes, std::deque<std::string>& out) {
    out.clear();
    Reader r{bytes};
    unsigned long count = 0;
    if (!r.take(2, count)) return false;
    // The wide count is read into the same variable and replaces the marker. If those four bytes
    // are cut off, the whole file is refused.
    if (count == 0xFFFF && !r.take(4, count)) return false;
    // Checked before the loop, so a wild count cannot drive it. A ring that is too long is refused
    // rather than shortened.
    if (count > kClipboardRingSize) return false;
    std::deque<std::string> ring;
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long length = 0;
        if (!r.take(1, length)) return false;
        if (length == 255) {
            if (!r.take(2, length)) return false;
            if (length == 0xFFFF && !r.take(4, length)) return false;
        }
        // Empty and oversized texts are refused here, just as addClipboardText keeps them out of
        // the ring. The last test compares with the bytes that remain, so substr cannot return a
        // shortened text.
        if (length == 0 || length > kClipboardTextLimit || bytes.size() - r.at < length) return false;
        ring.push_back(bytes.substr(r.at, length));
        r.at += length;
    }
    out = std::move(ring);
    return true;
}

// The name is appended directly, so the folder must already end with a separator.
std::string MainFrame::clipboardRingPath() { return TargetConf::getUserDataFolder() + "cpy.velmora"; }

// The result of the parse can be ignored: a file that cannot be read or is refused leaves the ring
// empty.
void MainFrame::loadClipboardRing() {
    m_clipboardRing.clear();
    std::string bytes;
    if (vp::readFile(clipboardRingPath(), bytes)) parseClipboardRing(bytes, m_clipboardRing);
}

void MainFrame::saveClipboardRing() {
    // Beside the old file and renamed over it: a failed write keeps the old.
    vp::writeFileAtomic(clipboardRingPath(), formatClipboardRing(m_clipboardRing));
}

// These limits match those of parseClipboardRing. A single text outside them would make the whole
// file unreadable at the next load, not just that entry.
void MainFrame::addClipboardText(const std::string& text) {
    if (text.empty() || text.size() > kClipboardTextLimit) return;
    FindState::pushFront(m_clipboardRing, text, kClipboardRingSize);
}

// ---------------------------------------------------------------------------
// Find history and the Find box

void MainFrame::loadSearchLists() {
    // The entry stored under key 0 of each list also becomes the current find or replace text.
    // With no list stored, the current text stays.
    FindState& state = FindState::instance();
    loadHistory(kFindList, state.findHistory, state.findText);
    loadHistory(kReplaceList, state.replaceHistory, state.replaceText);
}

void MainFrame::saveSearchLists() {
    FindState& state = FindState::instance();
    saveHistory(kFindList, state.findHistory);
    saveHistory(kReplaceList, state.replaceHistory);
}

// Texts that begin with a quotation mark or an unprintable character are not remembered. The
// history and the current text are both set before the box is refilled, because fillFindCombo
// reads them from the shared state.
void MainFrame::addFindText(const std::string& text) {
    if (!m_view || !m_view->hasFindCombo() || text.empty() || text[0] == '"' || !printable(text[0])) return;
    FindState& state = FindState::instance();
    FindState::pushFront(state.findHistory, text, 15);
    state.findText = text;
    fillFindCombo();
}

// Rebuilds the box from the shared history. A negative result from findComboFindExact means the
// text is not in the box yet, so repeated entries appear once, at their first position.
void MainFrame::fillFindCombo() {
    if (!m_view || !m_view->hasFindCombo()) return;
    const FindState& state = FindState::instance();
    m_view->clearFindCombo();
    for (const std::string& entry : state.findHistory)
        if (!entry.empty() && printable(entry[0]) && m_view->findComboFindExact(entry) < 0)
            m_view->appendFindCombo(entry);
    if (m_view->findComboCount() == 0) return;
    // The current find text is selected if the box holds it, otherwise the first entry.
    const int current = m_view->findComboFindExact(state.findText);
    m_view->selectFindCombo(current >= 0 ? current : 0);
}

// The typed text enters the box at once but joins the history only if the active source view finds
// it. A text that was not found therefore disappears from the box at the next refill.
void MainFrame::onFindComboEnter() {
    if (!m_view || !m_view->hasFindCombo()) return;
    const std::string text = m_view->findComboText();
    if (text.empty()) return;
    if (m_view->findComboFindExact(text) < 0) m_view->appendFindCombo(text);
    IView* view = getActiveView();
    IDEView* source = view ? view->sourceView() : nullptr;
    if (source && source->findForward(text)) addFindText(text);
}

void MainFrame::onFindComboSelect() {
    if (!m_view || !m_view->hasFindCombo()) return;
    const std::string text = m_view->findComboSelection();
    if (!text.empty()) addFindText(text);
}

// ---------------------------------------------------------------------------
// The open dialogs' filter

std::string MainFrame::buildFileFilter(bool excludeLibraries, bool withLinkerCommandFiles) {
    // The filter is a chain of label and pattern pairs, each part closed by a bar. The label shows
    // its patterns with commas or semicolons, while the pattern part needs semicolons.
    std::string filter = "Source Files (*.c,*.asm,*.s,*.src)|*.c;*.asm;*.s;*.src|";
    filter += "Include Files (*.h,*.inc)|*.h;*.inc|";
    filter += "Map Files (*.map)|*.map|";
    if (isDraxiFamily()) {
        AppOptions* options = appOptions();
        const std::string section = "FileTypes\\Web Files";
        int groups = 0;
        if (options) {
            // The user's own settings are asked first and the defaults file second. If neither
            // names a group, the extensions registered for web files make up a single entry.
            groups = options->getInt(section, "GroupCount", 0, !options->hasIniFile(), std::string());
            if (groups < 1) groups = options->getInt(section, "GroupCount", 0, false, options->getDefaultsFile());
        }
        if (groups < 1) {
            const std::set<std::string>& extensions = getFileTypeGroup(FILE_WEB);
            if (!extensions.empty()) {
                std::vector<std::string> listed;
                for (const std::string& e : extensions) listed.push_back("*" + e);
                filter += "Web Files (" + XuString::join(listed, ",") + ")|" + XuString::join(listed, ";") + "|";
            }
        } else {
            for (int i = 0; i < groups; ++i) {
                const std::string key = XuString::format("Group_%d", i);
                std::string text = options->getString(section, key, "", !options->hasIniFile(), std::string());
                // The fallback works key by key, so a group that is counted in the user's settings
                // but has no text there can still come from the defaults file.
                if (text.empty()) text = options->getString(section, key, "", false, options->getDefaultsFile());
                const std::size_t bar = text.find('|');
                if (bar == std::string::npos) continue;
                const std::string patterns = text.substr(bar + 1);
                // A text of "Scripts |*.js;*.vbs" becomes "Scripts (*.js,*.vbs)|*.js;*.vbs|". A
                // text without a bar has no patterns and was skipped above.
                filter += text.substr(0, bar) + "(" + XuString::replaced(patterns, ";", ",") + ")|" + patterns + "|";
            }
        }
    }
    if (withLinkerCommandFiles) filter += "Linker Command Files (*.linkcmd,*.lnk)|*.linkcmd;*.lnk|";
    if (!excludeLibraries) {
        filter += "Libraries (*.lib)|*.lib|";
        filter += "Object Files (*.obj;*.o)|*.obj;*.o|";
    }
    // The second bar at the end closes the whole list, so this entry must stay last.
    filter += "All Files (*.*)|*.*||";
    return filter;
}

// ---------------------------------------------------------------------------
// Go to Line and the incremental search

void MainFrame::onGotoLine() {
    GotoDlg dialog;
    dialog.doModal();
}

void MainFrame::activateIncrementalSearch() {
    if (m_view) m_view->showStatusBar(true);
    if (m_incSearch) m_incSearch->activate();
}

// ---------------------------------------------------------------------------
// The source editor's services

int MainFrame::messageBox(const std::string& text, int style) {
    return uiToolkit() ? uiToolkit()->messageBox(text, style) : IEditorFrame::messageBox(text, style);
}

// Without a toolkit this and endWaitCursor do nothing, so callers can pair them without a check.
void MainFrame::beginWaitCursor() {
    if (uiToolkit()) uiToolkit()->beginWaitCursor();
}

void MainFrame::endWaitCursor() {
    if (uiToolkit()) uiToolkit()->endWaitCursor();
}

// path works both ways: its file name and folder fill the dialog, and the chosen name replaces it.
// Cancel leaves it untouched and returns false.
bool MainFrame::promptSaveFileName(std::string& path, const std::string& title) {
    FileDialog dialog(false, std::string(), XuPath::fileNameOf(path),
                      OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                      "All Files (*.*)|*.*||");
    dialog.title = title;
    dialog.initialDirectory = XuPath::directoryOf(path);
    if (!dialog.doModal()) return false;
    path = dialog.getPathName();
    return !path.empty();
}

// Created at the first call and owned by the frame; callers must not delete the pointer.
WorkspaceManager* MainFrame::getWorkspaceManager() {
    if (!m_workspaceManager)
        m_workspaceManager = std::make_unique<WorkspaceManager>(*this, TargetConf::getUserDataFolder());
    return m_workspaceManager.get();
}
