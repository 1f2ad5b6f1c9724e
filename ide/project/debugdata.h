// The debugger's data that a project stores with it: the watch list, the
// process-wide breakpoint list and the emulator trigger events, plus the two
// questions the project model asks about the CPU family.
//
// The debugger core and the trigger events are subsystems of their own; what
// the project needs of them is kept here in its least form. The stored
// elements are kept as their text and written back unchanged; entries added
// by the conversion of older projects are written in the same element
// form. Each list has a modified flag that the project reads and clears.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persistable.h"
#include "xumutex.h"

// True when the current CPU family group is the Draxi family (number 1).
bool isDraxiFamily();
// True when emulator trigger events and trace are available for the current
// family (with the flag, also for the active debug tool). No emulator of
// the installed families is described, so it answers false.
bool isIceSupported(bool includeDebugTool);

class WatchElementList;

class WatchElement {
public:
    WatchElement() = default;
    WatchElement(const WatchElement& other);
    WatchElement& operator=(const WatchElement& other);

    void setExpression(const std::string& text) {
        m_expression = text;
        m_needsEvaluation = true;
    }
    const std::string& getExpression() const { return m_expression; }
    void trimExpression();
    WatchElementList* getOrCreateChildren();
    WatchElementList* getChildren() const { return m_children.get(); }
    void writeXml(std::string& out) const;

    bool expanded = false;
    bool needsRedraw = true;

private:
    std::string m_expression;
    bool m_needsEvaluation = true;
    std::unique_ptr<WatchElementList> m_children;
};

class WatchElementList : public IXmlPersistable {
public:
    WatchElementList() = default;
    WatchElementList(const WatchElementList& other) { *this = other; }
    WatchElementList& operator=(const WatchElementList& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    void append(const WatchElement& element);
    std::size_t size() const { return m_elements.size(); }
    const WatchElement& at(std::size_t i) const { return *m_elements[i]; }

private:
    std::string m_storedText;  // the element as read
    std::vector<std::unique_ptr<WatchElement>> m_elements;
};

class Breakpoint {
public:
    // One record of an older project: source|line|address|text|flag|flag|n.
    bool readLegacy(const std::string& record);

    std::string source;
    int line = 0;
    int savedLine = 0;
    std::string address;
    std::string text;
    bool enabled = false;
    bool temporary = false;
    int number = 0;
};

class BreakpointManager : public XuSingleton<BreakpointManager>, public IXmlPersistable {
public:
    BreakpointManager() = default;
    ~BreakpointManager() override = default;

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    void addBreakpoint(const Breakpoint& breakpoint);
    void removeAll();
    const std::vector<Breakpoint>& breakpoints() const { return m_breakpoints; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

private:
    std::string m_storedText;
    std::vector<Breakpoint> m_breakpoints;
    bool m_modified = false;
};

class IIceEvent {
public:
    virtual ~IIceEvent() = default;
    virtual void setData(const std::vector<std::uint8_t>& bytes) { data = bytes; }
    virtual void setMask(const std::vector<std::uint8_t>& bytes) { mask = bytes; }
    virtual void setAction(std::uint16_t value) { action = value; }
    std::vector<std::uint8_t> data, mask;
    std::uint16_t action = 0;
    bool modified = false;
};

// The Pella emulator's event also limits the trace buffer.
class PellaIceEvent : public IIceEvent {
public:
    std::uint16_t bufferLimit = 0;
};

class IceEvents : public XuSingleton<IceEvents>, public IXmlPersistable {
public:
    IceEvents() = default;
    ~IceEvents() override = default;

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    void setCount(std::size_t count);
    IIceEvent* eventAt(std::size_t index) const;
    std::size_t count() const { return m_events.size(); }
    bool isModified() const;
    void setModified(bool modified);

private:
    std::string m_storedText;
    std::vector<std::unique_ptr<IIceEvent>> m_events;
    bool m_modified = false;
};

namespace IceEventText {
// Two hexadecimal digits per byte; reading stops at the first pair that is
// not hexadecimal.
void hexToBytes(const std::string& text, std::vector<std::uint8_t>& out);
}  // namespace IceEventText
