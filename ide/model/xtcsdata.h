// Chip-select data: working copies of one chip select's settings as a target
// holds them. XtCsDataDraxi serves the 24-bit flash family (four chip
// selects programmed by a control-register value), XtCsDataMorva the 16-bit
// family (six chip selects programmed by individual settings).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class XtTarget;

class XtCsData {
public:
    XtCsData() = default;
    XtCsData(const XtCsData&) = default;
    XtCsData& operator=(const XtCsData&) = default;
    virtual ~XtCsData() = default;
    virtual bool isEnabled() const = 0;
    virtual bool load(XtTarget* /*target*/, int /*index*/) { return false; }
    virtual bool store(XtTarget* /*target*/) { return false; }
    std::string getName() const { return m_name; }
    std::uint32_t getLower() const { return m_lower; }
    std::uint32_t getUpper() const { return m_upper; }
    int getIndex() const { return m_index; }

protected:
    std::string m_name;
    std::uint32_t m_lower = 0;
    std::uint32_t m_upper = 0;
    int m_index = -1;
};

class XtCsDataDraxi : public XtCsData {
public:
    bool isEnabled() const override { return (controlRegister & 0x08) != 0; }
    bool load(XtTarget* target, int index) override;
    bool store(XtTarget* target) override;

    std::uint32_t controlRegister = 0;
    std::uint32_t busMode = 2;
    bool hasBusMode = true;
};

class XtCsDataMorva : public XtCsData {
public:
    bool isEnabled() const override { return enabled; }
    bool load(XtTarget* target, int index) override;
    bool store(XtTarget* target) override;
    void getControlValue(int& value, std::string& name) const;

    bool enabled = false;
    bool polarityHigh = false;
    bool isaModeEnabled = false;
    bool wordMode = false;
    std::string port;
    std::vector<std::string> portsAvailable;
    int waitStates = 0;
    int postReadWaitStates = 0;
    std::vector<std::string> validWaitStates;
};
