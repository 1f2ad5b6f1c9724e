// BaseEdit: the text model of the IDE's read-only text panes (the output
// pages, and the call-stack and disassembly windows that come later): lines
// with their stored line ends, a colour run array per line, the pane
// language's character classes and tokens, file loading that reports its
// failures on the "Notice" page, and the repair of line ends after loading.
//
// A line keeps its text and the terminator it had ("\r\n", "\n", a CR
// alone, or none for the last line), as the text control shows it. Text
// added at the end keeps a CR it ends with in the last line until the next
// text says whether an LF follows. Observers hear of every change.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The pane language: five character sets and the colour index of each
// category (0 plain text, 3 special characters).
struct EditLanguage {
    std::string name = "Default";
    std::bitset<256> sets[5];
    int categoryColour[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    bool inSet(int set, unsigned c) const { return c < 256 && sets[set].test(c); }
    // The pane's "Default" language: set 0 letters and "_" (a token's
    // start), set 1 letters, digits and "_" (its continuation), set 2 empty,
    // set 3 the delimiters, set 4 (specially coloured characters) empty.
    static EditLanguage defaultLanguage();
};

// One run of a line's colours: colour index in the high 16 bits, length in
// characters in the low 16 bits.
inline uint32_t colourRun(unsigned colour, unsigned length) { return (colour << 16) | (length & 0xFFFF); }
inline unsigned runColour(uint32_t run) { return run >> 16; }
inline unsigned runLength(uint32_t run) { return run & 0xFFFF; }
using LineColours = std::vector<uint32_t>;

enum : int {
    EDIT_CHANGED = 1,              // the text changed
    EDIT_INIT_CONTROLLER = 22582,  // "Initialize the controller": a file was read
};

class IEditObserver {
public:
    virtual ~IEditObserver() = default;
    virtual void editChanged(int message, const void* sender) = 0;
};

class BaseEdit {
public:
    struct Line {
        std::string text;
        std::string terminator;
    };

    BaseEdit();
    virtual ~BaseEdit();
    BaseEdit(const BaseEdit&) = delete;
    BaseEdit& operator=(const BaseEdit&) = delete;

    // Text.
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    const std::string& lineText(int line) const;
    // The line's length with its terminator.
    int storedLength(int line) const;
    std::string text() const;
    void setText(const std::string& text);
    // Inserts at the end of the text (the last line, after its last character).
    void insertAtEnd(const std::string& text);
    // Empties the text: one empty line, as a new model holds.
    void clear();
    // Replaces the text of one line (its terminator stays); the line's
    // colours are rebuilt when next asked for.
    void replaceLine(int line, const std::string& text);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isModified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    // Observers (a sender is not told of its own change).
    void addObserver(IEditObserver* observer);
    void removeObserver(IEditObserver* observer);
    void notify(int message, const void* sender = nullptr);

    // Language and colours.
    const EditLanguage* language() const { return m_language.get(); }
    void setLanguage(std::unique_ptr<EditLanguage> language) { m_language = std::move(language); }
    // Class of a character: 0 blank, 1 delimiter, 2 word character.
    int classifyChar(unsigned c, bool blanksSeparate) const;
    // The end of the token that starts at p (n bytes left); null for a null
    // position or no bytes.
    const char* findTokenEnd(const char* p, std::size_t n) const;
    // Colours one character in category 3 when it is in set 4; the bytes
    // consumed (0: not this colouring's).
    int colourSingleChar(int line, const char* lineText, const char* token, int tokenLength, int remaining,
                         uint32_t& pending, LineColours* colours) const;
    // Rebuilds the colour runs of a line from a column; null when it cannot.
    LineColours* colourLine(int line, int start);
    const LineColours* lineColours(int line) const;
    LineColours* lineColoursForUpdate(int line);
    int lineBeingColoured() const { return m_colouringLine; }

    // Per-line records (the control's small records per line, made on demand).
    void removeLineRecords(int first, int last);
    std::size_t lineRecordSlots() const { return m_lineRecords.size(); }

    // Files.
    bool openFile(const std::string& path);
    bool readFile(const std::string& path);
    bool lineEndsRepaired() const { return m_lineEndsRepaired; }
    void repairLineEnds();
    void reportOpenFailure(const std::string& path);

    // The size of the blocks read from a file.
    static constexpr std::size_t kReadBlock = 512000;

private:
    void appendBlock(const char* data, std::size_t size, std::string& pending);
    void finishText(std::string& pending);
    void resetLineTables();
    void growTables();

    std::vector<Line> m_lines;
    std::vector<std::unique_ptr<LineColours>> m_colours;  // one slot per line
    std::vector<uint8_t> m_lineRecords;                   // one slot per line
    std::unique_ptr<EditLanguage> m_language;
    std::vector<IEditObserver*> m_observers;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_lineEndsRepaired = false;
    int m_colouringLine = 0;
};
