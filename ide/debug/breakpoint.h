// Breakpoint: the user's request to stop the target at a source line, at an
// address or at the entry of a named function.
//
// The record keeps what the user asked for, the target address the request
// resolves to, and whether it is entered in the target right now. A
// breakpoint exists with or without a debug session: the breakpoint manager
// (breakpointmanager.h) owns every stored one and the project file keeps
// them. While a session is active an enabled breakpoint is resolved against
// the loaded debug information and entered into the target's breakpoint
// table through the debugger; when the session ends it is taken out again.
//
// Its two stored forms: the "breakpoint" element of the project file (texts
// escaped, and decoded when read, so that a path or command with markup
// characters survives; elements written without escaping read as before)
// and the line of the older text format.
//
// A breakpoint has no lock of its own: the manager's operations hold the
// manager's mutex around it.
#pragma once
#include <cstdint>
#include <string>

#include "persistable.h"

class Breakpoint : public IXmlPersistable {
public:
    enum PreserveType : int32_t { kSourceLine = 0, kAddress = 1, kSymbol = 2 };

    Breakpoint();
    // A source-line breakpoint (the path in canonical form).
    Breakpoint(const std::string& path, int32_t line);
    // An address breakpoint (a debug address: space tag in bits 28-31).
    explicit Breakpoint(uint32_t address);
    // A symbol breakpoint, resolved at once; valid only when it resolved.
    Breakpoint(const std::string& symbol, const std::string& file);
    // Every field but the address text; a copy is not in the target (the
    // original's target breakpoint stays the original's).
    Breakpoint(const Breakpoint& other);
    Breakpoint& operator=(const Breakpoint& other);
    // Takes the breakpoint out of the target first.
    ~Breakpoint() override;

    // Address, line, path, symbol, command and preserve type.
    bool operator==(const Breakpoint& other) const;

    // Sets enabled and activates; during a session a breakpoint that did
    // not become active is disabled again. Reports the change; the result
    // is enabled.
    bool enable();
    bool disable();
    void toggleEnabled();
    void setCommand(const std::string& text);
    void setPathName(const std::string& path);
    void setLine(int32_t line);
    // Resolves the breakpoint and enters it in the target; the result is
    // whether it is active.
    bool activate();
    // Takes it out of the target; always true.
    bool deactivate();
    // With a text: that text. Without: during a session the address's text,
    // outside one "%04x" of the address when formatWhenIdle.
    void setAddressText(const std::string* text, bool formatWhenIdle);
    // The code address of the line or of one of the two lines after it
    // (moving the line there); see the implementation for the cases.
    bool moveToValidLine(const std::string& path, int32_t& line, uint32_t& address);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    bool readXml(const std::string& xml) { return readXml(xml, std::string(), std::string()); }
    // "path|line|address|command|temporary|enabled|preserve type", the path
    // relative to the active project's folder.
    bool readLegacy(const std::string& line);

    std::string pathName;
    int32_t lineNumber = 0;
    int32_t savedLineNumber = 0;
    uint32_t address = 0;
    std::string addressText;
    std::string symbol;
    std::string command;
    std::string condition;
    int32_t passCount = 1;
    int32_t preserveType = kSourceLine;
    bool active = false;
    bool enabled = true;
    bool temporary = false;
    bool valid = true;
};

// Looks a function symbol up in the loaded debug information: its module
// by the path (else the active document's), the function there or in any
// module; fills the path, line and address. False, nothing changed, when
// the symbol is empty or not found.
bool resolveBreakpointSymbol(const std::string& symbol, std::string& pathName, int32_t& lineNumber, uint32_t& address);
