// The trigger events of the in-circuit emulators. A trigger event is a pair
// of byte sequences laid over the bit layout of a trace frame, data and
// mask (a frame matches when every frame bit whose mask bit is 1 equals the
// data bit), with an action word.
//
// IIceEvent is the interface every event implements; the Tirra event (CPU
// family 0) covers bytes 2 to 7 of the 8-byte Tirra frame, the Pella event
// (family 2) the whole 16-byte Pella frame (traceframe.h). Events are owned
// by the trigger-event list (iceevents.h), stored in the project file
// through it, changed by the event dialogs and commands, and sent to the
// emulator by the debugger, which reads them only through this interface.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "persistable.h"
#include "traceframe.h"

using IceEventBytes = std::vector<std::uint8_t>;

class IIceEvent : public IXmlPersistable {
public:
    ~IIceEvent() override = default;
    // The element "ice-event"; reading never changes the modified flag.
    bool writeXml(std::string& out) const override = 0;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override = 0;

    // The event's own sequences, not copies.
    virtual const IceEventBytes& getData() const { return m_data; }
    // Replaces the data by the bytes, then marks the event modified.
    virtual void setData(const IceEventBytes& bytes);
    virtual const IceEventBytes& getMask() const { return m_mask; }
    virtual void setMask(const IceEventBytes& bytes);
    // The number of data and mask bytes.
    virtual int byteCount() const = 0;
    // Only the Pella event has a buffer limit: here both outputs are left
    // as they are, and the setter does nothing.
    virtual void getActionAndLimit(std::int16_t& /*action*/, std::uint16_t& /*limit*/) const {}
    virtual std::int16_t getAction() const { return m_action; }
    virtual void setActionAndLimit(std::int16_t /*action*/, std::uint16_t /*limit*/) {}
    // Stores the word, then marks the event modified.
    virtual void setAction(std::int16_t action);
    // Data and mask become byteCount zero bytes, the action word 0; the
    // modified flag stays.
    virtual void reset();
    // Adapts the event to the active CPU's ports before it is sent.
    virtual void applyCpuPorts() {}
    virtual bool isModified() const { return m_modified; }
    virtual void setModified(bool modified) { m_modified = modified; }
    // One text of the event's conditions and actions.
    virtual std::string describe() const = 0;

protected:
    // Stored text made exactly byteCount bytes: shorter zero-padded, longer
    // cut, an empty text all zeros.
    void storedBytes(const std::string& hex, IceEventBytes& into) const;
    // The children of an "ice-event" element (the name exactly so): each
    // child's name, its text and whether it has one; false for another
    // element or unreadable children.
    struct Child {
        std::string name;
        std::string text;
        bool hasText;
    };
    static bool readChildren(const std::string& xml, std::vector<Child>& children);

    IceEventBytes m_data;
    IceEventBytes m_mask;
    std::int16_t m_action = 0;
    bool m_modified = false;
};

// A field position (bit offset, width).
using IceFieldBits = std::pair<int, int>;

// The Tirra event: event bit n is bit n + 16 of the Tirra frame, so its six
// bytes are frame bytes 2 to 7. Field ids 1 to 14 name frame fields.
class TirraIceEvent : public IIceEvent {
public:
    static constexpr int kByteCount = 6;

    TirraIceEvent();
    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    int byteCount() const override { return kByteCount; }
    std::string describe() const override;

    // The frame position of the id; false, position untouched, for an id
    // that names no field.
    static bool fieldBits(std::int16_t id, IceFieldBits& position);
    // "%04X" of the field's value ("0000" for an id that names no field).
    // Id 1 lies outside the event: TraceUtils::Except (-2).
    std::string getDataFieldText(std::int16_t id) const;
    std::string getMaskFieldText(std::int16_t id) const;
    // Writes the hexadecimal text's value (as many low bits as the field is
    // wide); false for an id that names no field. The modified flag stays.
    bool setDataField(std::int16_t id, const std::string& hex);
    bool setMaskField(std::int16_t id, const std::string& hex);
    // Bit 4 (0x10) of the action word: the trigger input takes part.
    bool hasTriggerIn() const { return (m_action & 0x10) != 0; }
    void setTriggerIn(bool on);

    bool operator==(const TirraIceEvent& other) const;
    // Takes the other's data, mask, action and modified flag unless equal.
    TirraIceEvent& assign(const TirraIceEvent& other);

private:
    std::string fieldText(const IceEventBytes& bytes, std::int16_t id) const;
    bool setField(IceEventBytes& bytes, std::int16_t id, const std::string& hex);
};

// The event position of a Tirra frame position: 16 bits lower.
IceFieldBits& copyIceEventField(IceFieldBits& out, const IceFieldBits& framePosition);

// The Pella event: its positions are the Pella frame's own. Its action is
// 1 (stop when the condition matches) or 2 (stop at the buffer limit, in K).
class PellaIceEvent : public IIceEvent {
public:
    static constexpr int kByteCount = 16;

    PellaIceEvent();
    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;
    int byteCount() const override { return kByteCount; }
    void getActionAndLimit(std::int16_t& action, std::uint16_t& limit) const override;
    // Stores both, then marks the event modified.
    void setActionAndLimit(std::int16_t action, std::uint16_t limit) override;
    // Data and mask zero, the action 0; the limit and the flag stay.
    void reset() override;
    // Clears the mask of every port the active CPU lacks (marking the event
    // modified when a mask was not 0).
    void applyCpuPorts() override;
    std::string describe() const override;

    static bool fieldBits(std::int16_t id, IceFieldBits& position);
    std::string getDataFieldText(std::int16_t id) const;
    std::string getMaskFieldText(std::int16_t id) const;
    bool setDataField(std::int16_t id, const std::string& hex);
    bool setMaskField(std::int16_t id, const std::string& hex);
    std::uint16_t bufferLimit() const { return m_bufferLimit; }

private:
    std::string fieldText(const IceEventBytes& bytes, std::int16_t id) const;
    bool setField(IceEventBytes& bytes, std::int16_t id, const std::string& hex);

    std::uint16_t m_bufferLimit = 0;
    std::map<std::string, std::int16_t> m_portMap;
};

// The event position of a Pella frame position: the same.
IceFieldBits& copyPellaIceEventField(IceFieldBits& out, const IceFieldBits& framePosition);
