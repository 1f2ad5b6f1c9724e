// The memory windows: MemoryDisplayBase is the logic of a hex memory view
// (the table of spaces the user can choose, the start address and row
// width, reading target memory as hexadecimal text, the cells with their
// changed and edited marks, the mask and text of the rows, writing edits
// back, paging and address entry); MemoryBar is the docking window around
// it, up to ten of them sharing one table of spaces.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "debugbar.h"
#include "maskededit.h"

struct DisplaySpace {
    std::map<int, std::string> members;
    std::string displayPrefix;  // ends in "#"
    std::string workingPrefix;  // ends in "#"
    uint32_t lower = 0, upper = 0;
    int addressBits = 0;
    int unitBits = 8;
    bool flashStorage = false;
    bool visible = true;
};

struct MemoryCell {
    std::string text = "?";
    bool changed = false;
    bool edited = false;
    int start = 0, end = 0;  // in the shown text, end exclusive
};

using SpaceTable = std::map<std::string, DisplaySpace>;

// What the memory actions ask the user; the dialog fills the fields in on
// OK. Addresses and values are hexadecimal texts without a prefix; the file
// format is 0 text, 1 Intel hex, 2 binary.
struct FillMemoryRequest {
    std::string value, startText, endText;
    int addressDigits = 0, valueDigits = 2;
    uint32_t lower = 0, upper = 0;
};
struct SaveMemoryRequest {
    int format = 1;
    std::string fileName, startText, endText;
    int addressDigits = 0, valuesPerLine = 16;
    uint32_t lower = 0, upper = 0;
};
struct LoadMemoryRequest {
    int format = 1;
    std::string fileName, startText;
    int addressDigits = 0;
    uint32_t lower = 0, upper = 0;
};

// The dialogs of the memory actions (the window's view supplies them).
class MemoryDialogs {
public:
    virtual ~MemoryDialogs() = default;
    virtual bool askFill(FillMemoryRequest& request) = 0;
    virtual bool askSave(SaveMemoryRequest& request) = 0;
    virtual bool askLoad(LoadMemoryRequest& request) = 0;
    virtual void showCrc(int blockSize) = 0;
    // The main frame's status line (empty: cleared).
    virtual void setStatus(const std::string&) {}
};

// The items of the edit control's context menu: whether it opens at all,
// which commands are enabled and whether Show CRC is in it (Print always
// is, enabled).
struct MemoryMenuState {
    bool shown = true;
    bool fill = true, save = true, load = true;
    bool crc = true;
};

class MemoryDisplayBase {
public:
    MemoryDisplayBase();
    virtual ~MemoryDisplayBase() = default;

    // --- what the owner supplies ---
    virtual void lockedFetch(bool redisplay) = 0;
    virtual void redisplay() = 0;

    // --- the space table ---
    // Builds the table from the CPU's memory-space groups and the active
    // configuration's linker ranges; nothing when the table is not empty.
    virtual void loadSpacesFromLinker();
    SpaceTable& spaces() { return *m_table; }
    // The shared table of the memory windows.
    static SpaceTable& sharedSpaces();
    void useTable(SpaceTable* table) { m_table = table ? table : &sharedSpaces(); }
    const DisplaySpace* currentSpace() const;
    const std::string& currentSpaceName() const { return m_spaceName; }
    void setCpuName(const std::string& name) { m_cpuName = name; }
    int addressDigits() const;
    int digitsPerUnit() const;
    int bytesPerUnit() const { return std::max(1, digitsPerUnit() / 2); }
    int charsPerUnit() const { return digitsPerUnit() + 1 + bytesPerUnit(); }

    // --- the header ---
    // The space list: the visible entries, sorted; the current one chosen.
    void fillSpaceList();
    const std::vector<std::string>& spaceList() const { return m_spaceList; }
    virtual void selectSpace(const std::string& name);
    virtual void setRowSize(const std::string& text);
    const std::string& rowSizeText() const { return m_rowSize; }
    const std::string& addressText() const { return m_addressText; }
    const std::string& statusText() const { return m_statusText; }
    // Called when the address under the mouse (the status text) changed,
    // so that the view repaints it.
    std::function<void()> statusChanged;
    // The mouse moved over the window outside its rows: no address.
    void mouseOverWindow();
    // The text typed in the address box (Enter then calls parseAddressEntry).
    void setAddressBoxText(const std::string& text) { m_addressBox = text; }
    const std::string& addressBoxText() const { return m_addressBox; }
    bool parseAddressEntry();
    uint32_t parseAddressText(const std::string& text) const;
    std::string formatAddress(uint32_t address, bool working) const;
    std::string addressFormat() const;
    void setVisibleSize(int columns, int rows) {
        m_columns = columns;
        m_rows = rows;
    }

    // --- reading, editing, writing ---
    void fetch(bool redisplay);
    void fetchRows(uint32_t address);
    void writeEdits();
    void commitEdits() { writeEdits(); }
    void clearCells();
    // A field of the text changed at the position (the owner's edit).
    void onCellEdited(int position);
    void onAddressMessage(int kind, int position);
    void pageUp();
    void pageDown();

    std::string buildMaskText();
    std::string buildDataText() const;
    int asciiPosition(int cellIndex) const;
    uint32_t addressOfPosition(int position) const;
    void colourAddressColumns();
    void colourChangedRuns();

    const std::vector<MemoryCell>& cells() const { return m_cells; }
    uint32_t startAddress() const { return m_start; }
    void setStartAddress(uint32_t address) { m_start = address; }
    int unitsPerRow() const { return m_unitsPerRow; }
    bool editsPending() const { return m_pending; }
    MaskedEdit& edit() { return m_edit; }
    // --- the context menu and its actions ---
    // The debugger's id of the current space (its first member); -1 when
    // there is none.
    int currentSpaceId() const;
    // No current space, or one that cannot be filled or loaded.
    bool isSpaceProtected() const;
    MemoryMenuState contextMenu() const;
    // Each answers whether it ran to the end (false also when cancelled).
    bool fillMemory(MemoryDialogs& dialogs);
    bool saveMemoryToFile(MemoryDialogs& dialogs);
    bool loadMemoryFromFile(MemoryDialogs& dialogs);
    // The dialogs' answers are kept for the program's run; this goes back to
    // the first run's (a fill of FF, saves and loads in the second format).
    static void forgetDialogAnswers();
    void showCrc(MemoryDialogs& dialogs);

    // Messages for the user ("Invalid address prefix", ...): the prompt
    // router's error kind.
    virtual void showError(const std::string& text);

    static constexpr uint32_t kBlue = 0x0000FF;
    uint32_t changedColour = 0xFF0000;

protected:
    SpaceTable* m_table;
    std::vector<MemoryCell> m_cells;
    std::string m_spaceName, m_cpuName, m_rowSize;
    bool m_pending = false;
    int m_unitsPerRow = 0;
    uint32_t m_start = 0;
    std::string m_addressText, m_statusText, m_addressBox;
    std::vector<std::string> m_spaceList;
    int m_columns = 0, m_rows = 0;
    mutable std::recursive_mutex m_cellMutex;
    MaskedEdit m_edit;
};

class MemoryBar : public BaseDebugBar, public MemoryDisplayBase {
public:
    MemoryBar(DebugBarManager& manager, const std::string& title);
    ~MemoryBar() override;

    void clearData() override;
    void invalidate() override;
    void fetchData(bool flag) override;
    void redisplay() override;
    void resetData() override;
    void resize(int width, int height) override;
    void lockedFetch(bool redisplay) override;
    void loadSpacesFromLinker() override;
    void onCreated() override { loadSettings(); }

    // The per-window settings ("MemoryBar-<id>": Space, StartAddress,
    // ColumnSize), read when the window gets its id.
    void loadSettings();
    void saveSettings();
    const std::string& savedSpace() const { return m_savedSpace; }

    // The windows that loaded the shared table.
    static int spaceListUsers();

private:
    std::string m_savedSpace, m_savedStartAddress, m_savedColumnSize, m_section;
};
