// The editor control wrapper: one message per method.
#include "edithostctrl.h"

#include <vector>

using namespace edithost;

namespace {

uintptr_t w(long v) { return static_cast<uintptr_t>(v); }
intptr_t l(long v) { return static_cast<intptr_t>(v); }
uintptr_t flag(bool on) { return on ? 1 : 0; }
intptr_t text(const std::string& s) { return reinterpret_cast<intptr_t>(s.c_str()); }
uintptr_t wtext(const std::string& s) { return reinterpret_cast<uintptr_t>(s.c_str()); }

}  // namespace

bool EditHostCtrl::create(IEditHostMaker& maker) {
    m_endpoint = maker.createControl();
    if (!m_endpoint) return false;
    m_directFunction = send(GETDIRECTFUNCTION);
    m_directPointer = send(GETDIRECTPOINTER);
    return true;
}

intptr_t EditHostCtrl::send(unsigned message, uintptr_t wParam, intptr_t lParam) const {
    return m_endpoint ? m_endpoint->send(message, wParam, lParam) : 0;
}

std::string EditHostCtrl::getSelectedText() const {
    const long length = getSelectionEnd() - getSelectionStart();
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    getSelText(buffer.data());
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string EditHostCtrl::getTextRange(long start, long end) const {
    if (end < 0) end = getLength();
    if (end <= start) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(end - start) + 1, '\0');
    EditHostTextRange range{{start, end}, buffer.data()};
    const intptr_t n = getTextRange(range);
    return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

intptr_t EditHostCtrl::getTextRange(EditHostTextRange& range) const {
    return send(GETTEXTRANGE, 0, reinterpret_cast<intptr_t>(&range));
}

std::string EditHostCtrl::getText() const { return getTextRange(0, getLength()); }

void EditHostCtrl::addText(long length, const char* t) const {
    send(ADDTEXT, w(length), reinterpret_cast<intptr_t>(t));
}
void EditHostCtrl::clearAll() const { send(CLEARALL); }
long EditHostCtrl::getLength() const { return static_cast<long>(send(GETLENGTH)); }
long EditHostCtrl::getCurrentPos() const { return static_cast<long>(send(GETCURRENTPOS)); }
int EditHostCtrl::getStyleAt(long position) const { return static_cast<int>(send(GETSTYLEAT, w(position))); }
void EditHostCtrl::setUndoCollection(bool on) const { send(SETUNDOCOLLECTION, flag(on)); }
void EditHostCtrl::selectAll() const { send(SELECTALL); }
void EditHostCtrl::setSavePoint() const { send(SETSAVEPOINT); }
bool EditHostCtrl::canRedo() const { return send(CANREDO) != 0; }
int EditHostCtrl::getViewWs() const { return static_cast<int>(send(GETVIEWWS)); }
void EditHostCtrl::setViewWs(int mode) const { send(SETVIEWWS, w(mode)); }
void EditHostCtrl::gotoLine(long line) const { send(GOTOLINE, w(line)); }
void EditHostCtrl::gotoPos(long position) const { send(GOTOPOS, w(position)); }
void EditHostCtrl::setAnchor(long position) const { send(SETANCHOR, w(position)); }
long EditHostCtrl::getCurLine(long length, char* buffer) const {
    return static_cast<long>(send(GETCURLINE, w(length), reinterpret_cast<intptr_t>(buffer)));
}
void EditHostCtrl::setTabWidth(int columns) const { send(SETTABWIDTH, w(columns)); }
void EditHostCtrl::setCodePage(int codePage) const { send(SETCODEPAGE, w(codePage)); }
void EditHostCtrl::markerSetBack(int marker, uint32_t colour) const { send(MARKERSETBACK, w(marker), l(colour)); }
int EditHostCtrl::markerAdd(long line, int marker) const {
    return static_cast<int>(send(MARKERADD, w(line), l(marker)));
}
void EditHostCtrl::markerDelete(long line, int marker) const { send(MARKERDELETE, w(line), l(marker)); }
void EditHostCtrl::markerDeleteAll(int marker) const { send(MARKERDELETEALL, w(marker)); }
unsigned EditHostCtrl::markerGet(long line) const { return static_cast<unsigned>(send(MARKERGET, w(line))); }
int EditHostCtrl::getMarginWidthN(int margin) const { return static_cast<int>(send(GETMARGINWIDTHN, w(margin))); }
void EditHostCtrl::styleClearAll() const { send(STYLECLEARALL); }
void EditHostCtrl::styleSetFore(int style, uint32_t colour) const { send(STYLESETFORE, w(style), l(colour)); }
void EditHostCtrl::styleSetBack(int style, uint32_t colour) const { send(STYLESETBACK, w(style), l(colour)); }
void EditHostCtrl::styleSetBold(int style, bool bold) const { send(STYLESETBOLD, w(style), l(bold ? 1 : 0)); }
void EditHostCtrl::styleSetItalic(int style, bool italic) const { send(STYLESETITALIC, w(style), l(italic ? 1 : 0)); }
void EditHostCtrl::styleSetSize(int style, int points) const { send(STYLESETSIZE, w(style), l(points)); }
void EditHostCtrl::styleSetFont(int style, const std::string& face) const { send(STYLESETFONT, w(style), text(face)); }
uint32_t EditHostCtrl::styleGetFore(int style) const { return static_cast<uint32_t>(send(STYLEGETFORE, w(style))); }
void EditHostCtrl::setSelFore(bool use, uint32_t colour) const { send(SETSELFORE, flag(use), l(colour)); }
void EditHostCtrl::setSelBack(bool use, uint32_t colour) const { send(SETSELBACK, flag(use), l(colour)); }
void EditHostCtrl::setCaretFore(uint32_t colour) const { send(SETCARETFORE, w(colour)); }
void EditHostCtrl::beginUndoAction() const { send(BEGINUNDOACTION); }
void EditHostCtrl::endUndoAction() const { send(ENDUNDOACTION); }
void EditHostCtrl::indicSetStyle(int indicator, int style) const { send(INDICSETSTYLE, w(indicator), l(style)); }
void EditHostCtrl::indicSetFore(int indicator, uint32_t colour) const { send(INDICSETFORE, w(indicator), l(colour)); }
void EditHostCtrl::autoCShow(long typed, const std::string& items) const { send(AUTOCSHOW, w(typed), text(items)); }
void EditHostCtrl::setIndent(int columns) const { send(SETINDENT, w(columns)); }
void EditHostCtrl::setUseTabs(bool useTabs) const { send(SETUSETABS, flag(useTabs)); }
long EditHostCtrl::getColumn(long position) const { return static_cast<long>(send(GETCOLUMN, w(position))); }
long EditHostCtrl::getLineEndPosition(long line) const { return static_cast<long>(send(GETLINEENDPOSITION, w(line))); }
bool EditHostCtrl::getReadOnly() const { return send(GETREADONLY) == 1; }
void EditHostCtrl::setCurrentPos(long position) const { send(SETCURRENTPOS, w(position)); }
long EditHostCtrl::getSelectionStart() const { return static_cast<long>(send(GETSELECTIONSTART)); }
long EditHostCtrl::getSelectionEnd() const { return static_cast<long>(send(GETSELECTIONEND)); }
long EditHostCtrl::findText(int flags, EditHostTextToFind& find) const {
    return static_cast<long>(send(FINDTEXT, w(flags), reinterpret_cast<intptr_t>(&find)));
}
long EditHostCtrl::formatRange(bool draw, EditHostRangeToFormat& format) const {
    return static_cast<long>(send(FORMATRANGE, flag(draw), reinterpret_cast<intptr_t>(&format)));
}
long EditHostCtrl::getFirstVisibleLine() const { return static_cast<long>(send(GETFIRSTVISIBLELINE)); }
long EditHostCtrl::getLine(long line, char* buffer) const {
    return static_cast<long>(send(GETLINE, w(line), reinterpret_cast<intptr_t>(buffer)));
}
long EditHostCtrl::getLineCount() const { return static_cast<long>(send(GETLINECOUNT)); }
bool EditHostCtrl::getModify() const { return send(GETMODIFY) != 0; }
void EditHostCtrl::setSel(long anchor, long caret) const { send(SETSEL, w(anchor), l(caret)); }
long EditHostCtrl::getSelText(char* buffer) const {
    return static_cast<long>(send(GETSELTEXT, 0, reinterpret_cast<intptr_t>(buffer)));
}
void EditHostCtrl::hideSelection(bool hide) const { send(HIDESELECTION, flag(hide)); }
int EditHostCtrl::pointXFromPosition(long position) const {
    return static_cast<int>(send(POINTXFROMPOSITION, 0, l(position)));
}
int EditHostCtrl::pointYFromPosition(long position) const {
    return static_cast<int>(send(POINTYFROMPOSITION, 0, l(position)));
}
long EditHostCtrl::lineFromPosition(long position) const {
    return static_cast<long>(send(LINEFROMPOSITION, w(position)));
}
void EditHostCtrl::lineScroll(long columns, long lines) const { send(LINESCROLL, w(columns), l(lines)); }
void EditHostCtrl::scrollCaret() const { send(SCROLLCARET); }
void EditHostCtrl::replaceSel(const std::string& t) const { send(REPLACESEL, 0, text(t)); }
void EditHostCtrl::setReadOnly(bool readOnly) const { send(SETREADONLY, flag(readOnly)); }
bool EditHostCtrl::canPaste() const { return send(CANPASTE) != 0; }
bool EditHostCtrl::canUndo() const { return send(CANUNDO) != 0; }
void EditHostCtrl::emptyUndoBuffer() const { send(EMPTYUNDOBUFFER); }
void EditHostCtrl::clear() const { send(CLEAR); }
long EditHostCtrl::getTextLength() const { return static_cast<long>(send(GETTEXTLENGTH)); }
void EditHostCtrl::setOvertype(bool overtype) const { send(SETOVERTYPE, flag(overtype)); }
bool EditHostCtrl::getOvertype() const { return send(GETOVERTYPE) == 1; }
long EditHostCtrl::getTargetStart() const { return static_cast<long>(send(GETTARGETSTART)); }
long EditHostCtrl::getTargetEnd() const { return static_cast<long>(send(GETTARGETEND)); }
long EditHostCtrl::replaceTargetRe(const std::string& t) const {
    return static_cast<long>(send(REPLACETARGETRE, w(static_cast<long>(t.size())), text(t)));
}
long EditHostCtrl::searchInTarget(const std::string& t) const {
    return static_cast<long>(send(SEARCHINTARGET, w(static_cast<long>(t.size())), text(t)));
}
void EditHostCtrl::setSearchFlags(int flags) const { send(SETSEARCHFLAGS, w(flags)); }
void EditHostCtrl::callTipShow(long position, const std::string& t) const { send(CALLTIPSHOW, w(position), text(t)); }
void EditHostCtrl::callTipCancel() const { send(CALLTIPCANCEL); }
bool EditHostCtrl::callTipActive() const { return send(CALLTIPACTIVE) != 0; }
void EditHostCtrl::callTipSetHlt(long start, long end) const { send(CALLTIPSETHLT, w(start), l(end)); }
int EditHostCtrl::getFoldLevel(long line) const { return static_cast<int>(send(GETFOLDLEVEL, w(line))); }
bool EditHostCtrl::getFoldExpanded(long line) const { return send(GETFOLDEXPANDED, w(line)) != 0; }
void EditHostCtrl::toggleFold(long line) const { send(TOGGLEFOLD, w(line)); }
void EditHostCtrl::ensureVisible(long line) const { send(ENSUREVISIBLE, w(line)); }
long EditHostCtrl::wordStartPosition(long position, bool only) const {
    return static_cast<long>(send(WORDSTARTPOSITION, w(position), only ? 1 : 0));
}
long EditHostCtrl::wordEndPosition(long position, bool only) const {
    return static_cast<long>(send(WORDENDPOSITION, w(position), only ? 1 : 0));
}
void EditHostCtrl::setWrapMode(int mode) const { send(SETWRAPMODE, w(mode)); }
int EditHostCtrl::getWrapMode() const { return static_cast<int>(send(GETWRAPMODE)); }
void EditHostCtrl::setWrapVisualFlags(int flags) const { send(SETWRAPVISUALFLAGS, w(flags)); }
void EditHostCtrl::setWrapVisualFlagsLocation(int location) const { send(SETWRAPVISUALFLAGSLOCATION, w(location)); }
void EditHostCtrl::setWrapStartIndent(int columns) const { send(SETWRAPSTARTINDENT, w(columns)); }
void EditHostCtrl::setLayoutCache(int mode) const { send(SETLAYOUTCACHE, w(mode)); }
void EditHostCtrl::targetFromSelection() const { send(TARGETFROMSELECTION); }
void EditHostCtrl::cancel() const { send(CANCEL); }
long EditHostCtrl::lineLength(long line) const { return static_cast<long>(send(LINELENGTH, w(line))); }
intptr_t EditHostCtrl::getDocPointer() const { return send(GETDOCPOINTER); }
void EditHostCtrl::setDocPointer(intptr_t document) const { send(SETDOCPOINTER, 0, document); }
void EditHostCtrl::setModEventMask(int mask) const { send(SETMODEVENTMASK, w(mask)); }
void EditHostCtrl::setEdgeColumn(int column) const { send(SETEDGECOLUMN, w(column)); }
void EditHostCtrl::setEdgeMode(int mode) const { send(SETEDGEMODE, w(mode)); }
long EditHostCtrl::linesOnScreen() const { return static_cast<long>(send(LINESONSCREEN)); }
int EditHostCtrl::getModEventMask() const { return static_cast<int>(send(GETMODEVENTMASK)); }
void EditHostCtrl::grabFocus() const { send(GRABFOCUS); }
void EditHostCtrl::copyText(long length, const char* t) const {
    send(COPYTEXT, w(length), reinterpret_cast<intptr_t>(t));
}
void EditHostCtrl::setCaretStyle(int style) const { send(SETCARETSTYLE, w(style)); }
int EditHostCtrl::getCaretStyle() const { return static_cast<int>(send(GETCARETSTYLE)); }
void EditHostCtrl::setIndicatorCurrent(int indicator) const { send(SETINDICATORCURRENT, w(indicator)); }
void EditHostCtrl::indicatorFillRange(long position, long length) const {
    send(INDICATORFILLRANGE, w(position), l(length));
}
void EditHostCtrl::indicatorClearRange(long position, long length) const {
    send(INDICATORCLEARRANGE, w(position), l(length));
}
void EditHostCtrl::colourise(long start, long end) const { send(COLOURISE, w(start), l(end)); }
void EditHostCtrl::setKeyWords(int keywordSet, const std::string& words) const {
    send(SETKEYWORDS, w(keywordSet), text(words));
}

void EditHostCtrl::undo() const { send(UNDO); }
void EditHostCtrl::redo() const { send(REDO); }
void EditHostCtrl::cut() const { send(CUT); }
void EditHostCtrl::copy() const { send(COPY); }
void EditHostCtrl::paste() const { send(PASTE); }
void EditHostCtrl::deleteSelection() const { send(DELETE_SELECTION); }
void EditHostCtrl::nextBookmark() const { send(NEXT_BOOKMARK); }
void EditHostCtrl::toggleBookmark() const { send(TOGGLE_BOOKMARK); }
void EditHostCtrl::previousBookmark() const { send(PREVIOUS_BOOKMARK); }
void EditHostCtrl::nextBookmarkSelect() const { send(NEXT_BOOKMARK_SELECT); }
void EditHostCtrl::previousBookmarkSelect() const { send(PREVIOUS_BOOKMARK_SELECT); }
void EditHostCtrl::insertText(const std::string& t) const { send(INSERT_TEXT, wtext(t)); }
void EditHostCtrl::setLanguage(int lexer, bool ignoreBackslash) const {
    send(SET_LANGUAGE, w(lexer), ignoreBackslash ? 1 : 0);
}
void EditHostCtrl::setCallTips(bool on) const { send(SET_CALLTIPS, flag(on)); }
void EditHostCtrl::incrementalSearch(const std::string& t, bool next) const {
    send(INCREMENTAL_SEARCH, wtext(t), next ? 1 : 0);
}
void EditHostCtrl::addCompletionFiles(const std::string& paths, int count) const {
    send(ADD_COMPLETION_FILES, wtext(paths), count);
}
bool EditHostCtrl::isCompletionCandidate(const std::string& path) const {
    return send(IS_COMPLETION_CANDIDATE, wtext(path)) != 0;
}
void EditHostCtrl::updateCompletionFile(const std::string& path) const { send(UPDATE_COMPLETION_FILE, 0, text(path)); }
void EditHostCtrl::updateCompletionFiles(const std::string& paths, int count) const {
    send(UPDATE_COMPLETION_FILES, wtext(paths), count);
}
void EditHostCtrl::clearCompletionDatabase() const { send(CLEAR_COMPLETION_DATABASE); }
void EditHostCtrl::setAutoInsertBraces(bool on) const { send(SET_AUTO_INSERT_BRACES, flag(on)); }
void EditHostCtrl::setNumberMargin(bool on) const { send(SET_NUMBER_MARGIN, flag(on)); }
void EditHostCtrl::setFoldSettings(const EditHostFoldRecord& fold, bool html) const {
    send(SET_FOLD_SETTINGS, reinterpret_cast<uintptr_t>(&fold), html ? 1 : 0);
}
void EditHostCtrl::setAutoIndent(bool on) const { send(SET_AUTO_INDENT, flag(on)); }
void EditHostCtrl::setIndentationGuides(bool on) const { send(SET_INDENTATION_GUIDES, flag(on)); }
bool EditHostCtrl::hasCompletionWork() const { return send(HAS_COMPLETION_WORK) != 0; }
void EditHostCtrl::setAutoCompletion(bool on) const { send(SET_AUTO_COMPLETION, flag(on)); }
void EditHostCtrl::setStatementStartRule(int style, const std::string& words) const {
    send(SET_STATEMENT_START_RULE, w(style), text(words));
}
void EditHostCtrl::setStatementEndRule(int style, const std::string& words) const {
    send(SET_STATEMENT_END_RULE, w(style), text(words));
}
void EditHostCtrl::setBlockStartRule(int style, const std::string& words) const {
    send(SET_BLOCK_START_RULE, w(style), text(words));
}
void EditHostCtrl::setBlockEndRule(int style, const std::string& words) const {
    send(SET_BLOCK_END_RULE, w(style), text(words));
}
void EditHostCtrl::setIndentLookBack(int lines) const { send(SET_INDENT_LOOKBACK, w(lines)); }
int EditHostCtrl::getCaretX() const { return static_cast<int>(send(GET_CARET_X)); }
int EditHostCtrl::getCaretY() const { return static_cast<int>(send(GET_CARET_Y)); }
long EditHostCtrl::positionFromPoint(int x, int y) const {
    return static_cast<long>(send(POSITION_FROM_POINT, w(x), l(y)));
}
void EditHostCtrl::setKernelCompletion(bool on) const { send(SET_KERNEL_COMPLETION, flag(on)); }
bool EditHostCtrl::findDefinition(EditHostDefinitionRecord& record) const {
    return send(FIND_DEFINITION, 0, reinterpret_cast<intptr_t>(&record)) != 0;
}
void EditHostCtrl::blockComment() const { send(BLOCK_COMMENT); }
void EditHostCtrl::blockUncomment() const { send(BLOCK_UNCOMMENT); }
void EditHostCtrl::toggleLineComment() const { send(TOGGLE_LINE_COMMENT); }
