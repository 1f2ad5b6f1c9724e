// BreakpointManager: the one collection of the IDE's breakpoints.
//
// It numbers them (numbers come from one process-wide counter and are never
// given twice in a run, also across projects), owns them, finds them by
// number, line, address or symbol, enters all of them into the target or
// takes them out, keeps their lines in step with saving or discarding an
// edited file, writes and reads the project file's "breakpoints" element,
// lists them on the Command page and tells the user interface whenever the
// set changes. It is the project model's XIBreakpointList: every open
// project holds one reference for its life (registerDebuggerParts installs
// the way to it).
//
// Every member holds the manager's re-entrant mutex for its whole run; the
// change notifications run under it on the caller's thread. The free command
// functions below give the command language and the main frame one call per
// breakpoint command; each holds its own reference for its run.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "breakpoint.h"
#include "debugdata.h"
#include "xumutex.h"

class BreakpointManager : public XuSingleton<BreakpointManager>, public XIBreakpointList {
public:
    ~BreakpointManager() override;
    BreakpointManager(const BreakpointManager&) = delete;
    BreakpointManager& operator=(const BreakpointManager&) = delete;

    // Stores a copy under a new number, activates it (a breakpoint that
    // cannot be activated is stored all the same), reports the change.
    int addBreakpoint(const Breakpoint& breakpoint);
    bool removeBreakpoint(int number, bool notify);
    // The first stored breakpoint equal to the given one.
    bool removeMatching(const Breakpoint& breakpoint, bool notify);
    void removeAll() override;
    // Valid until that breakpoint is removed; null when there is none.
    Breakpoint* getBreakpoint(int number);
    // Paths compared as the same file (folder and name ignoring case).
    Breakpoint* findAtLine(const std::string& path, int32_t line);
    Breakpoint* findByAddress(uint32_t address);
    // With a file, the path must equal it exactly.
    Breakpoint* findBySymbol(const std::string& symbol, const std::string& file);
    std::vector<int> getAll();
    void activateAll();
    void deactivateAll();
    void saveLineNumbers(const std::string& path);
    void restoreLineNumbers(const std::string& path);
    void getNumbersInFile(const std::string& path, std::vector<int>& numbers);
    // One line per breakpoint on the Command page, each activated first.
    void listBreakpoints();

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    bool readXml(const std::string& xml) { return readXml(xml, std::string(), std::string()); }
    bool addLegacyBreakpoint(const std::string& line) override;
    bool isModified() const override;
    void setModified(bool modified) override;

    // The next number of the process-wide counter (the first is 1).
    static int nextNumber();
    // Tells the user interface; marks the breakpoints modified when asked.
    void onChanged(bool setModified);

private:
    friend class XuSingleton<BreakpointManager>;
    BreakpointManager() = default;

    std::map<int, std::unique_ptr<Breakpoint>> m_breakpoints;
    mutable XuMutex m_mutex;
    bool m_modified = false;
};

// Hands the breakpoint list to the project model (and whatever else the
// debugger core installs below itself). Hosts call it once at start-up.
void registerDebuggerParts();

// Reports a change of the set through the manager singleton.
void notifyBreakpointsChanged(bool setModified);

// --- command functions ---
bool deleteBreakpoint(int number);
bool deleteBreakpointAtLine(int32_t line, const std::string& path);
bool deleteBreakpointAtSymbol(const std::string& symbol, const std::string* file);
bool enableBreakpoint(int number);
void enableAllBreakpoints();
bool disableBreakpoint(int number);
void disableAllBreakpoints();
void clearAllBreakpoints();
void showBreakpointList();
// condition and command may be absent. Result 1.
int setBreakpointAtAddress(uint32_t address, int temporary, int passCount, const std::string* condition,
                           const std::string* command, bool removeWhenPresent);
// An absent or empty symbol: nothing, 0. A symbol that does not resolve adds
// nothing and reports nothing. Otherwise 1.
int setBreakpointAtSymbol(const std::string* symbol, const std::string* file, int temporary, int passCount,
                          const std::string* condition, const std::string* command, bool removeWhenPresent);
