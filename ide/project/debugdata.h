// The debugger's data that a project stores with it: the watch list, the
// process-wide breakpoint list and the emulator trigger events, plus the two
// questions the project model asks about the CPU family. The watch elements
// and the breakpoints belong to the debugger core and the trigger events to
// the emulator-trace library, each reached through its interface (the watch
// list's in watchlist.h).
//
// The debugger core is a subsystem of its own; what the project needs of it
// is kept here in its least form. The stored elements are kept as their
// text and written back unchanged; entries added by the conversion of older
// projects are written in the same element form. Each list has a modified
// flag that the project reads and clears.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persistable.h"
#include "watchlist.h"
#include "xumutex.h"

// True when the current CPU family group is the Draxi family (number 1).
bool isDraxiFamily();
// True when emulator trigger events and trace are available: for the Tirra
// family (0) when the configuration folder holds "tirra_emulator.xml", for
// the Pella family (2) when the OTP device database is loaded; with the
// flag the current debug tool must also offer trace.
bool isIceSupported(bool includeDebugTool);

// The process-wide list of breakpoints as the project model reaches it: the
// project holds one reference on it while it is open, its file reader and
// writer read and write the "breakpoints" element, and the reader of older
// projects adds their breakpoint lines. The debugger core keeps the list and
// installs the way to it (registerDebuggerParts); without it a project keeps
// the element it read as its text and writes it back unchanged.
class XIBreakpointList : public IXmlPersistable {
public:
    ~XIBreakpointList() override = default;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual void removeAll() = 0;
    // One breakpoint line of an older project
    // ("path|line|address|command|temporary|enabled|type"); false for a
    // malformed one.
    virtual bool addLegacyBreakpoint(const std::string& line) = 0;
};

// One counted reference on the list, as XuSingleton's acquire and release
// give it.
struct XBreakpointListAccess {
    XIBreakpointList* (*acquire)() = nullptr;
    void (*release)() = nullptr;
};
void setBreakpointListAccess(const XBreakpointListAccess& access);
// A project's breakpoint list: one reference on the installed list, or,
// without one, a list of the project's own that keeps the stored element.
XIBreakpointList* acquireBreakpointList();
// Gives back what acquireBreakpointList gave.
void releaseBreakpointList(XIBreakpointList* list);

// The process-wide list of emulator trigger events as the project model
// reaches it: the project holds one reference on it while it is open, its
// file reader and writer read and write the "ice-events" element, and the
// reader of older projects fills its events. The emulator-trace library
// keeps the list and installs the way to it (registerTraceParts); without
// it a project holds no events.
class XIIceEventList : public IXmlPersistable {
public:
    ~XIIceEventList() override = default;
    // True when any event reports itself modified.
    virtual bool isModified() const = 0;
    // Sets the modified flag of every event.
    virtual void setModified(bool modified) = 0;
    // The number of event slots, new ones holding events of the current
    // CPU family.
    virtual void setCount(int count) = 0;
    // Event index's data, mask and action word; false for an empty slot.
    virtual bool setEvent(int index, const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& mask,
                          std::uint16_t action) = 0;
    // The Pella event's trace-buffer limit; false for any other slot.
    virtual bool setBufferLimit(int index, std::uint16_t limit) = 0;
    // Two hexadecimal digits per byte, as the events store their bytes.
    virtual void hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) const = 0;
};

// One counted reference on the list, as XuSingleton's acquire and release
// give it.
struct XIceEventListAccess {
    XIIceEventList* (*acquire)() = nullptr;
    void (*release)() = nullptr;
};
void setIceEventListAccess(const XIceEventListAccess& access);
// A reference on the list for the life of the object; null when no list is
// installed.
class IceEventListRef {
public:
    IceEventListRef();
    ~IceEventListRef();
    IceEventListRef(const IceEventListRef&) = delete;
    IceEventListRef& operator=(const IceEventListRef&) = delete;
    XIIceEventList* get() const { return m_list; }
    XIIceEventList* operator->() const { return m_list; }
    explicit operator bool() const { return m_list != nullptr; }
    // The reference moves to the caller, who releases it with
    // releaseIceEventList.
    XIIceEventList* take();

private:
    XIIceEventList* m_list;
};
void releaseIceEventList();
