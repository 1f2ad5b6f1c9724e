// EditHostCtrl: the editor's only doorway to the outside editor control of
// an editor window (bin/EditHost.so). One method per control message: each
// sends exactly one message synchronously and hands the answer back as it
// comes; nothing is kept, checked or cached.
//
// The messages travel through an endpoint: in the program the control
// window the editor view's wx window made through the library, in tests a
// fake control (FakeEditHost) that answers the same messages from a text
// held in memory. Without an endpoint (the control could not be made) every
// method answers 0.
#pragma once
#include <cstdint>
#include <string>

#include "edithostapi.h"

class IEditHostEndpoint {
public:
    virtual ~IEditHostEndpoint() = default;
    virtual intptr_t send(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Makes the control's window for a view; null when it cannot be made (the
// library is not loaded). The maker keeps the endpoint alive as long as the
// view's window.
class IEditHostMaker {
public:
    virtual ~IEditHostMaker() = default;
    virtual IEditHostEndpoint* createControl() = 0;
};

class EditHostCtrl {
public:
    EditHostCtrl() = default;

    // Makes the control's window; on success asks the direct-call function
    // and pointer (2184, 2185) once and keeps them.
    bool create(IEditHostMaker& maker);
    // Attaches an existing control (a second view of the same window).
    void attach(IEditHostEndpoint* endpoint) { m_endpoint = endpoint; }
    // The window is gone: nothing is sent any more.
    void detach() { m_endpoint = nullptr; }
    bool hasWindow() const { return m_endpoint != nullptr; }
    IEditHostEndpoint* endpoint() const { return m_endpoint; }
    intptr_t directFunction() const { return m_directFunction; }
    intptr_t directPointer() const { return m_directPointer; }

    // One message as it is.
    intptr_t send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    // The selected text (2145, 2143, 2161).
    std::string getSelectedText() const;
    // The text of a range (2162); end -1 is the end of the text.
    std::string getTextRange(long start, long end) const;
    intptr_t getTextRange(EditHostTextRange& range) const;
    // The whole text.
    std::string getText() const;

    // Scintilla-numbered messages.
    void addText(long length, const char* text) const;
    void clearAll() const;
    long getLength() const;
    long getCurrentPos() const;
    int getStyleAt(long position) const;
    void setUndoCollection(bool on) const;
    void selectAll() const;
    void setSavePoint() const;
    bool canRedo() const;
    int getViewWs() const;
    void setViewWs(int mode) const;
    void gotoLine(long line) const;
    void gotoPos(long position) const;
    void setAnchor(long position) const;
    long getCurLine(long length, char* buffer) const;
    void setTabWidth(int columns) const;
    void setCodePage(int codePage) const;
    void markerSetBack(int marker, uint32_t colour) const;
    int markerAdd(long line, int marker) const;
    void markerDelete(long line, int marker) const;
    void markerDeleteAll(int marker) const;
    unsigned markerGet(long line) const;
    int getMarginWidthN(int margin) const;
    void styleClearAll() const;
    void styleSetFore(int style, uint32_t colour) const;
    void styleSetBack(int style, uint32_t colour) const;
    void styleSetBold(int style, bool bold) const;
    void styleSetItalic(int style, bool italic) const;
    void styleSetSize(int style, int points) const;
    void styleSetFont(int style, const std::string& face) const;
    uint32_t styleGetFore(int style) const;
    void setSelFore(bool use, uint32_t colour) const;
    void setSelBack(bool use, uint32_t colour) const;
    void setCaretFore(uint32_t colour) const;
    void beginUndoAction() const;
    void endUndoAction() const;
    void indicSetStyle(int indicator, int style) const;
    void indicSetFore(int indicator, uint32_t colour) const;
    void autoCShow(long typed, const std::string& items) const;
    void setIndent(int columns) const;
    void setUseTabs(bool useTabs) const;
    long getColumn(long position) const;
    long getLineEndPosition(long line) const;
    bool getReadOnly() const;
    void setCurrentPos(long position) const;
    long getSelectionStart() const;
    long getSelectionEnd() const;
    long findText(int flags, EditHostTextToFind& find) const;
    long formatRange(bool draw, EditHostRangeToFormat& format) const;
    long getFirstVisibleLine() const;
    long getLine(long line, char* buffer) const;
    long getLineCount() const;
    bool getModify() const;
    void setSel(long anchor, long caret) const;
    long getSelText(char* buffer) const;
    void hideSelection(bool hide) const;
    int pointXFromPosition(long position) const;
    int pointYFromPosition(long position) const;
    long lineFromPosition(long position) const;
    void lineScroll(long columns, long lines) const;
    void scrollCaret() const;
    void replaceSel(const std::string& text) const;
    void setReadOnly(bool readOnly) const;
    bool canPaste() const;
    bool canUndo() const;
    void emptyUndoBuffer() const;
    void clear() const;
    long getTextLength() const;
    void setOvertype(bool overtype) const;
    bool getOvertype() const;
    long getTargetStart() const;
    long getTargetEnd() const;
    long replaceTargetRe(const std::string& text) const;
    long searchInTarget(const std::string& text) const;
    void setSearchFlags(int flags) const;
    void callTipShow(long position, const std::string& text) const;
    void callTipCancel() const;
    bool callTipActive() const;
    void callTipSetHlt(long start, long end) const;
    int getFoldLevel(long line) const;
    bool getFoldExpanded(long line) const;
    void toggleFold(long line) const;
    void ensureVisible(long line) const;
    long wordStartPosition(long position, bool onlyWordCharacters) const;
    long wordEndPosition(long position, bool onlyWordCharacters) const;
    void setWrapMode(int mode) const;
    int getWrapMode() const;
    void setWrapVisualFlags(int flags) const;
    void setWrapVisualFlagsLocation(int location) const;
    void setWrapStartIndent(int columns) const;
    void setLayoutCache(int mode) const;
    void targetFromSelection() const;
    void cancel() const;
    long lineLength(long line) const;
    intptr_t getDocPointer() const;
    void setDocPointer(intptr_t document) const;
    void setModEventMask(int mask) const;
    void setEdgeColumn(int column) const;
    void setEdgeMode(int mode) const;
    long linesOnScreen() const;
    int getModEventMask() const;
    void grabFocus() const;
    void copyText(long length, const char* text) const;
    void setCaretStyle(int style) const;
    int getCaretStyle() const;
    void setIndicatorCurrent(int indicator) const;
    void indicatorFillRange(long position, long length) const;
    void indicatorClearRange(long position, long length) const;
    void colourise(long start, long end) const;
    void setKeyWords(int keywordSet, const std::string& words) const;

    // The control's own messages.
    void undo() const;
    void redo() const;
    void cut() const;
    void copy() const;
    void paste() const;
    void deleteSelection() const;
    void nextBookmark() const;
    void toggleBookmark() const;
    void previousBookmark() const;
    void nextBookmarkSelect() const;
    void previousBookmarkSelect() const;
    void insertText(const std::string& text) const;
    void setLanguage(int lexer, bool ignoreBackslash) const;
    void setCallTips(bool on) const;
    void incrementalSearch(const std::string& text, bool next) const;
    void addCompletionFiles(const std::string& paths, int count) const;
    bool isCompletionCandidate(const std::string& path) const;
    void updateCompletionFile(const std::string& path) const;
    void updateCompletionFiles(const std::string& paths, int count) const;
    void clearCompletionDatabase() const;
    void setAutoInsertBraces(bool on) const;
    void setNumberMargin(bool on) const;
    void setFoldSettings(const EditHostFoldRecord& fold, bool html) const;
    void setAutoIndent(bool on) const;
    void setIndentationGuides(bool on) const;
    bool hasCompletionWork() const;
    void setAutoCompletion(bool on) const;
    void setStatementStartRule(int style, const std::string& words) const;
    void setStatementEndRule(int style, const std::string& words) const;
    void setBlockStartRule(int style, const std::string& words) const;
    void setBlockEndRule(int style, const std::string& words) const;
    void setIndentLookBack(int lines) const;
    int getCaretX() const;
    int getCaretY() const;
    long positionFromPoint(int x, int y) const;
    void setKernelCompletion(bool on) const;
    bool findDefinition(EditHostDefinitionRecord& record) const;
    void blockComment() const;
    void blockUncomment() const;
    void toggleLineComment() const;

private:
    IEditHostEndpoint* m_endpoint = nullptr;
    intptr_t m_directFunction = 0;
    intptr_t m_directPointer = 0;
};

// The message numbers.
namespace edithost {
enum : unsigned {
    RICHEDIT_GETTEXTRANGE = 1099,
    UNDO = 1901,
    REDO = 1902,
    CUT = 1903,
    COPY = 1904,
    PASTE = 1905,
    DELETE_SELECTION = 1906,
    NEXT_BOOKMARK = 1917,
    TOGGLE_BOOKMARK = 1918,
    PREVIOUS_BOOKMARK = 1919,
    NEXT_BOOKMARK_SELECT = 1921,
    PREVIOUS_BOOKMARK_SELECT = 1922,
    INSERT_TEXT = 1925,
    SET_LANGUAGE = 1926,
    SET_CALLTIPS = 1927,
    INCREMENTAL_SEARCH = 1930,
    ADD_COMPLETION_FILES = 1931,
    IS_COMPLETION_CANDIDATE = 1932,
    UPDATE_COMPLETION_FILE = 1933,
    UPDATE_COMPLETION_FILES = 1934,
    CLEAR_COMPLETION_DATABASE = 1935,
    SET_AUTO_INSERT_BRACES = 1937,
    SET_NUMBER_MARGIN = 1940,
    SET_FOLD_SETTINGS = 1941,
    SET_AUTO_INDENT = 1942,
    SET_INDENTATION_GUIDES = 1943,
    HAS_COMPLETION_WORK = 1944,
    SET_AUTO_COMPLETION = 1945,
    SET_STATEMENT_START_RULE = 1947,
    SET_STATEMENT_END_RULE = 1948,
    SET_BLOCK_START_RULE = 1949,
    SET_BLOCK_END_RULE = 1950,
    SET_INDENT_LOOKBACK = 1951,
    GET_CARET_X = 1952,
    GET_CARET_Y = 1953,
    POSITION_FROM_POINT = 1954,
    SET_KERNEL_COMPLETION = 1955,
    FIND_DEFINITION = 1957,
    BLOCK_COMMENT = 1958,
    BLOCK_UNCOMMENT = 1959,
    TOGGLE_LINE_COMMENT = 1960,

    ADDTEXT = 2001,
    CLEARALL = 2004,
    GETLENGTH = 2006,
    GETCURRENTPOS = 2008,
    GETSTYLEAT = 2010,
    SETUNDOCOLLECTION = 2012,
    SELECTALL = 2013,
    SETSAVEPOINT = 2014,
    CANREDO = 2016,
    GETVIEWWS = 2020,
    SETVIEWWS = 2021,
    GOTOLINE = 2024,
    GOTOPOS = 2025,
    SETANCHOR = 2026,
    GETCURLINE = 2027,
    SETTABWIDTH = 2036,
    SETCODEPAGE = 2037,
    MARKERSETBACK = 2042,
    MARKERADD = 2043,
    MARKERDELETE = 2044,
    MARKERDELETEALL = 2045,
    MARKERGET = 2046,
    STYLECLEARALL = 2050,
    STYLESETFORE = 2051,
    STYLESETBACK = 2052,
    STYLESETBOLD = 2053,
    STYLESETITALIC = 2054,
    STYLESETSIZE = 2055,
    STYLESETFONT = 2056,
    SETSELFORE = 2067,
    SETSELBACK = 2068,
    SETCARETFORE = 2069,
    BEGINUNDOACTION = 2078,
    ENDUNDOACTION = 2079,
    INDICSETSTYLE = 2080,
    INDICSETFORE = 2082,
    AUTOCSHOW = 2100,
    SETINDENT = 2122,
    SETUSETABS = 2124,
    GETCOLUMN = 2129,
    GETLINEENDPOSITION = 2136,
    GETREADONLY = 2140,
    SETCURRENTPOS = 2141,
    GETSELECTIONSTART = 2143,
    GETSELECTIONEND = 2145,
    FINDTEXT = 2150,
    FORMATRANGE = 2151,
    GETFIRSTVISIBLELINE = 2152,
    GETLINE = 2153,
    GETLINECOUNT = 2154,
    GETMODIFY = 2159,
    SETSEL = 2160,
    GETSELTEXT = 2161,
    GETTEXTRANGE = 2162,
    HIDESELECTION = 2163,
    POINTXFROMPOSITION = 2164,
    POINTYFROMPOSITION = 2165,
    LINEFROMPOSITION = 2166,
    LINESCROLL = 2168,
    SCROLLCARET = 2169,
    REPLACESEL = 2170,
    SETREADONLY = 2171,
    CANPASTE = 2173,
    CANUNDO = 2174,
    EMPTYUNDOBUFFER = 2175,
    CLEAR = 2180,
    GETTEXTLENGTH = 2183,
    GETDIRECTFUNCTION = 2184,
    GETDIRECTPOINTER = 2185,
    SETOVERTYPE = 2186,
    GETOVERTYPE = 2187,
    GETTARGETSTART = 2191,
    GETTARGETEND = 2193,
    REPLACETARGETRE = 2195,
    SEARCHINTARGET = 2197,
    SETSEARCHFLAGS = 2198,
    CALLTIPSHOW = 2200,
    CALLTIPCANCEL = 2201,
    CALLTIPACTIVE = 2202,
    CALLTIPSETHLT = 2204,
    GETFOLDLEVEL = 2223,
    GETFOLDEXPANDED = 2230,
    TOGGLEFOLD = 2231,
    ENSUREVISIBLE = 2232,
    GETMARGINWIDTHN = 2243,
    WORDSTARTPOSITION = 2266,
    WORDENDPOSITION = 2267,
    SETWRAPMODE = 2268,
    GETWRAPMODE = 2269,
    SETLAYOUTCACHE = 2272,
    TARGETFROMSELECTION = 2287,
    CANCEL = 2325,
    LINELENGTH = 2350,
    GETDOCPOINTER = 2357,
    SETDOCPOINTER = 2358,
    SETMODEVENTMASK = 2359,
    SETEDGECOLUMN = 2361,
    SETEDGEMODE = 2363,
    LINESONSCREEN = 2370,
    GETMODEVENTMASK = 2378,
    GRABFOCUS = 2400,
    COPYTEXT = 2420,
    SETWRAPVISUALFLAGS = 2460,
    SETWRAPVISUALFLAGSLOCATION = 2462,
    SETWRAPSTARTINDENT = 2464,
    STYLEGETFORE = 2481,
    SETINDICATORCURRENT = 2500,
    INDICATORFILLRANGE = 2504,
    INDICATORCLEARRANGE = 2505,
    SETCARETSTYLE = 2512,
    GETCARETSTYLE = 2513,
    COLOURISE = 4003,
    SETKEYWORDS = 4005,
};

// Notification codes.
enum : int {
    N_STYLENEEDED = 2000,
    N_CHARADDED = 2001,
    N_SAVEPOINTREACHED = 2002,
    N_SAVEPOINTLEFT = 2003,
    N_MODIFYATTEMPTRO = 2004,
    N_DOUBLECLICK = 2006,
    N_UPDATEUI = 2007,
    N_MODIFIED = 2008,
    N_MACRORECORD = 2009,
    N_MARGINCLICK = 2010,
    N_NEEDSHOWN = 2011,
    N_PAINTED = 2013,
    N_USERLISTSELECTION = 2014,
    N_DWELLSTART = 2016,
    N_DWELLEND = 2017,
    N_ZOOM = 2018,
    N_HOTSPOTCLICK = 2019,
    N_HOTSPOTDOUBLECLICK = 2020,
    N_CALLTIPCLICK = 2021,
    N_AUTOCSELECTION = 2022,
    N_CONTEXTCLICK = 2026,
    N_LANGUAGEREQUEST = 2027,
};
}  // namespace edithost
