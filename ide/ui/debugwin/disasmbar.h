// The Disassembly window: 50 machine instructions from an address, with the
// source lines they come from, the program-counter arrow and the breakpoint
// marks in the margin, an address box, and the commands that drive the
// debugger by instruction (steps, run to cursor, set next instruction,
// breakpoints, saving a range to a text file).
//
// DisasmListing is the listing state, one per process (there is one
// disassembly window): the lines as the debugger core gave them, keyed by
// their address in upper-case hexadecimal without leading zeros.
// DisasmEditController builds it, fills the pane (DisasmPane, a plain model
// of the read-only text the view shows) and marks it. DisasmBar is the
// debug bar. Everything the window asks of the debugger goes through
// DisasmTarget, which a test replaces with a target of its own.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "debugbar.h"

// The facts of the current CPU the window needs.
struct DisasmCpu {
    int family = 99;
    std::string prefix = "C";       // the code space's prefix
    uint32_t lower = 0, upper = 0;  // the code space's range
    int unitBits = 8;
    int maxInstructionSize = 6;
    bool hasRam = false;
    uint32_t ramUpper = 0;
    bool hasPram = false;
    uint32_t pramLower = 0, pramUpper = 0;
};

// The source of an instruction: its module's path, the line it begins
// (line address equal to the instruction's when it begins one) and where
// its function starts.
struct DisasmSource {
    std::string path;
    uint32_t line = 0;
    uint32_t lineAddress = 0;
    uint32_t functionStart = 0;
    // First line shown before a function's start: 1 for the module's first
    // function, else the line after the preceding function.
    uint32_t firstLineOfFunction = 1;
    bool hasPreceding = false;
};

struct DisasmBreakpoint {
    int number = 0;
    std::string addressText;  // as the debugger formats the address
    bool enabled = false;
};

class DisasmTarget {
public:
    virtual ~DisasmTarget() = default;
    virtual bool cpu(DisasmCpu& cpu);
    virtual bool sessionActive();
    virtual bool sessionStarting();
    virtual bool sessionEnding();
    virtual bool targetRunning();
    virtual bool disassembleAt(const std::string& at, std::string& text, int count, uint32_t& first, uint32_t& end);
    virtual bool readPC(std::string& text);
    virtual std::string stopPcText();
    virtual bool readRegister(const std::string& name, std::string& text);
    // A code-space address as the debugger writes it ("C#000100").
    virtual std::string formatAddress(uint32_t address);
    virtual bool parseAddress(const std::string& text, uint32_t& address);
    virtual bool sourceOf(uint32_t address, DisasmSource& source);
    virtual bool readSourceLines(const std::string& path, std::vector<std::string>& lines);
    virtual bool annotation();
    virtual bool lineNumbers();
    virtual void setAnnotation(bool on);
    virtual void setLineNumbers(bool on);
    virtual std::vector<DisasmBreakpoint> breakpoints();
    virtual bool breakpointsActivated();
    virtual bool canUseBreakpoints();
    virtual bool isCommandsRunning();
    // Removes the breakpoint at the address, or adds one there.
    virtual void toggleBreakpointAt(uint32_t address);
    virtual bool breakpointEnabled(int number, bool& enabled);
    virtual void toggleBreakpointEnabled(int number);
    virtual void clearAllBreakpoints();
    virtual bool requestStep(int kind);
    virtual bool runToCursor(const std::string& addressText);
    virtual void setPC(const std::string& addressText);
    virtual bool go();
    virtual bool halt();
    virtual bool reset();
    virtual void stopDebugging();
    virtual bool saveDisassembly(uint32_t start, uint32_t end, const std::string& fileName, bool opcodes);
    virtual bool showSource(uint32_t address);
    // An error line (kind 3) to the output category "Debugger".
    virtual void postError(const std::string& text);

    static DisasmTarget& current();
    static void setCurrent(DisasmTarget* target);  // null: the debugger's
};

// Line flags of the pane.
enum : uint32_t {
    kDisasmAnnotation = 1u << 0,
    kDisasmProgramCounter = 1u << 1,
    kDisasmBreakpoint = 1u << 16,
};

struct DisasmPaneLine {
    std::string text;
    uint32_t flags = 0;
    uint32_t data = 0;
};

// The read-only text pane as the view shows it.
struct DisasmPane {
    std::vector<DisasmPaneLine> lines;
    int caretLine = 0;
    int firstVisible = 0;
    int linesPerPage = 20;
    uint32_t scrollPosition = 0, scrollMaximum = 0;
    // Counts text replacements, so the view resets its text only then.
    int textRevision = 0;
    int lineCount() const { return static_cast<int>(lines.size()); }
    int lastVisible() const { return std::min(lineCount(), firstVisible + linesPerPage) - 1; }
    std::string text() const;
};

struct DisasmListing {
    struct Line {
        int number = 0;
        uint32_t address = 0;
    };
    std::string pcText;
    std::string lastAddressText;
    uint32_t first = 0xFFFFFFFF, end = 0xFFFFFFFF;
    std::map<std::string, std::string> lineText;
    std::map<std::string, Line> lines;
    std::map<int, std::string> order;
    int hexDigitsPerUnit = 1;
    bool adl = false;
    bool changed = true;

    static DisasmListing& instance();
    void reset();
    // "%X" of the address without leading zeros ("0" for 0).
    static std::string keyOf(uint32_t address);
    static std::string keyOfText(const std::string& addressText);
};

class DisasmEditController {
public:
    static constexpr int kListingSize = 50;

    DisasmEditController();
    DisasmPane& pane() { return m_pane; }
    DisasmListing& listing() { return DisasmListing::instance(); }
    uint32_t topAddress() const { return m_top; }
    const std::string& codePrefix() const { return m_codePrefix; }
    bool caretFollows = true;

    void initCodeSpace();
    void loadListing(const std::string& addressText, bool force);
    void fillPane();
    void refresh();
    void showAddress(uint32_t address);
    bool lineAddress(int line, uint32_t& address);
    bool caretAddress(uint32_t& address) { return lineAddress(m_pane.caretLine, address); }
    void markBreakpoints();
    void markProgramCounter();
    void scrollToProgramCounter();
    // The listing line (from 1) of the program counter, read from the
    // target once a stop; 0 when the listing does not hold it.
    int programCounterLine();
    // The address box's text.
    void addressEntered(const std::string& text);
    // Scroll requests of the scroll bar and keys.
    void lineUp();
    void lineDown();
    void pageUp();
    void pageDown();
    void thumb(uint32_t position);
    uint32_t scrollPositionOf(uint32_t address) const;

    // --- commands (menu ids) ---
    struct MenuItem {
        int command = 0;  // 0: separator
        std::string caption;
        bool enabled = true;
        bool checked = false;
    };
    // The context menu of the caret's line.
    std::vector<MenuItem> contextMenu();
    // True when the command is the pane's (it ran or was refused here).
    bool onCommand(int command);
    // Edit Breakpoints: runs the dialog; Save to File: runs the dialog
    // with the proposed values and answers whether it ended with OK.
    std::function<void()> editBreakpoints;
    // Edit > Copy (Ctrl+C) while the window has the focus: the view puts
    // the pane's selected text on the clipboard.
    std::function<void()> copySelection;
    struct SaveChoice {
        std::string start, end, fileName;
        bool opcodes = false;
    };
    std::function<bool(SaveChoice&)> askSaveRange;
    // The process-wide saving choices.
    static uint32_t s_saveStart, s_saveEnd;
    static std::string s_saveFile;
    static bool s_saveOpcodes;
    // The margin click (double-click in the margin) on a pane line.
    void marginDoubleClick(int line);

private:
    int addSourceAnnotation(uint32_t address, uint32_t& lastShown);
    void showLine(int n, bool moveCaret);
    void gotoLine(int line);
    void appendLine(const std::string& text, uint32_t flags, uint32_t data);
    void toggleBreakpointAtCaret();
    bool cpu(DisasmCpu& c) const;

    DisasmPane m_pane;
    std::string m_codePrefix;
    uint32_t m_top = 0;
};

class DisasmBar : public BaseDebugBar {
public:
    explicit DisasmBar(DebugBarManager& manager, const std::string& title = "Disassembly");

    void clearData() override;
    void fetchData(bool force) override;
    void redisplay() override;

    DisasmEditController& controller() { return m_controller; }
    void showAddress(uint32_t address) { m_controller.showAddress(address); }
    bool getCaretAddress(uint32_t& address) { return m_controller.caretAddress(address); }
    // The focus is in the window, or the caret follows the program counter.
    bool ownsFocus();
    // A menu command of the main frame while the window has the focus.
    bool sendCommandToView(int command) { return m_controller.onCommand(command); }
    void repaint() { invalidateWindow(); }
    // The breakpoints changed elsewhere (the editor, the Breakpoints
    // dialog, a command): the marks again, the listing and its place kept.
    void breakpointsChanged();
    bool focusOnShow = false;
    std::function<void()> focusView;

private:
    DisasmEditController m_controller;
};
