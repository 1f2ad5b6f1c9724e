// Debugger: the IDE's debugger facade.
//
// One object per process, made on the first call of Debugger::instance()
// and destroyed by its owner (the IDE at exit, each test fixture) through
// Debugger::destroyInstance() before the core configuration goes. Other
// parts reach its operations by name; the free functions beside it are the
// accessors every debugger operation starts with.
//
// This file holds what the texts of target addresses and values, the basic
// type sizes and the posting of window messages need; the session, run
// control, breakpoints and the call stack add their members to the same
// object.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basictypes.h"

class XtTarget;
class XDebugTool;
class XCpu;

// The current target and debug tool of their registries, or null; each
// holds a reference on the core configuration for the look-up only.
XtTarget* getActiveTarget();
XDebugTool* getActiveDebugTool();
// True when a target is given and its link is connected (state not 0).
bool isTargetConnected(XtTarget* target);

// Whether emulator events and trace are offered (the project model's
// answer, which the emulator support refines).
bool isIceSupported(bool checkTool);

class Debugger {
public:
    // The one object, made on first use.
    static Debugger& instance();
    // Destroys the object when it exists; the next instance() makes a new one.
    static void destroyInstance();
    static bool exists();

    virtual ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // --- address texts ---
    // "C#0100", "c#100" (the one character before the first '#' is the
    // space's prefix, case ignored) or bare hexadecimal digits (space -1).
    bool parseAddressText(const std::string& text, uint32_t& address, int& spaceId) const;
    // The text of an address in a space ("%X" for space -1, else the
    // prefix, '#' and addressSize / 4 digits); false for an unknown space
    // or without a CPU, the output then untouched.
    bool formatAddressText(std::string& text, uint32_t address, int spaceId) const;
    // parseAddressText for callers outside the debugger: fails without a
    // connected target.
    bool parseAddress(const std::string& text, uint32_t& address, int& spaceId) const;

    // --- typed values ---
    // Size in bits of a basic type kind (0 for a kind above 10).
    int getTypeSizeBits(int kind) const;
    // Value text to target bytes: bytes is resized to the kind's byte size
    // times the number of values converted (at most count).
    bool parseValues(const std::string& valueText, std::vector<uint8_t>& bytes, unsigned count, int kind,
                     unsigned* converted = nullptr) const;
    bool formatValues(std::string& valueText, const uint8_t* bytes, unsigned count, int kind) const;
    // Typed target access by address text.
    bool readMemory(const std::string& addressText, std::string& valueText, unsigned count, int kind);
    bool writeMemory(const std::string& addressText, const std::string& valueText, unsigned count, int kind);

    // --- expressions ---
    // The print command's answer for the expression, classified: true with
    // the value text, false with the reason.
    bool evaluateExpressionText(const std::string& expression, std::string& text);

    // --- basic type sizes ---
    // Fills the evaluator's sizes from the target's values and the family.
    bool setupBasicTypeSizes();

    // --- user interface ---
    // Posts a window message to the user interface's thread through the
    // listeners; whether one posted it.
    bool postToUi(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    // Shows the current stop location again; false while no run control
    // has a stop to show.
    bool showStopLocation(bool readTarget, bool post);

    // --- tear-down ---
    // Work that the end of a session runs, in the order added (the
    // evaluator frees its record of unknown registers there).
    void addTearDownHook(std::function<void()> hook);
    void runTearDownHooks();

    // True while a session ends and from the start of the destructor: the
    // configuration-changed and command-text broadcasts stay silent.
    static std::atomic<bool>& tearingDown();

private:
    Debugger();

    std::mutex m_hookMutex;
    std::vector<std::function<void()>> m_tearDownHooks;
};

// The CPU of the current family group, or null.
XCpu* currentCpu();
// The current CPU family number (1 Vexa Draxi, ...), 99 without a
// configuration.
int currentFamilyNumber();
