// IceEvents: the process-wide list of the emulator's trigger events with
// the event system's two switches, enable (the events take effect on the
// emulator) and break-on-full (the emulator stops the target when its trace
// buffer is full). It is an XuSingleton, and the project model's
// XIIceEventList: the project file stores it as the element "ice-events".
//
// The number of events follows the emulator of the CPU family: 4 Tirra
// events for family 0, 1 Pella event for family 2, none otherwise (the
// trace configuration's event count). Users take an event through a
// checked cast (getTirraEvent, getPellaEvent): an event of the other
// emulator's kind, left from an earlier family, counts as an empty slot.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "debugdata.h"
#include "iceevent.h"
#include "xumutex.h"

// A new event of the current CPU family's emulator, or none.
IIceEvent* createIceEvent();

class IceEvents : public XuSingleton<IceEvents>, public XIIceEventList {
public:
    // -1: the index is outside the list; -2: the slot is empty.
    struct Exception {
        int code;
        int index;
    };

    ~IceEvents() override;
    IceEvents(const IceEvents&) = delete;
    IceEvents& operator=(const IceEvents&) = delete;

    // Empties the list, then fills as many slots as the trace configuration
    // has events.
    void reset();
    void clear();
    // New slots get events of the current family.
    void setCount(int count) override;
    int count() const { return static_cast<int>(m_events.size()); }

    // Throws Exception {-1, index} or {-2, index}.
    IIceEvent* getEvent(int index) const;
    // Throws {-1, index} for an index outside the list; an empty slot is none.
    IIceEvent* eventAt(int index) const;
    // The event of that kind; an event of the other kind counts as an empty
    // slot ({-2, index}).
    TirraIceEvent* getTirraEvent(int index) const;
    PellaIceEvent* getPellaEvent(int index) const;

    bool isEnabled() const { return m_enable; }
    bool isBreakOnFull() const { return m_breakOnFull; }
    // A change marks every event modified.
    void setEnabled(bool on);
    void setBreakOnFull(bool on);

    bool isModified() const override;
    void setModified(bool modified) override;
    bool writeXml(std::string& out) const override;
    // False for another element, unreadable attributes or children, a count
    // below 0 or above 255, or an event that does not read.
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    // The reader of older projects.
    bool setEvent(int index, const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& mask,
                  std::uint16_t action) override;
    bool setBufferLimit(int index, std::uint16_t limit) override;
    void hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) const override;

    // The most events a stored list may hold.
    static constexpr int kMaxStoredCount = 255;

private:
    friend class XuSingleton<IceEvents>;
    IceEvents();
    // Whether the event is of the current family's kind (any kind when the
    // family has no emulator).
    static bool ofCurrentFamily(const IIceEvent* event);

    bool m_enable = false;
    bool m_breakOnFull = false;
    std::vector<std::unique_ptr<IIceEvent>> m_events;
};
