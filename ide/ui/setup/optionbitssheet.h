// The Optionbits sheet as presenters: a Configuration tab holding the
// option bits the target is to receive (stored in the target on OK, sent to
// the part by Program) and a Device tab showing the bits read back from the
// part, with the read-protection note. Item i stands for bit i modulo 32.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The CPU's option bits, the target and the part (the real ones over the
// core and the flash loader, or a test's).
class OptionbitsSource {
public:
    virtual ~OptionbitsSource() = default;
    // The descriptions in ascending bit position; false: no description.
    virtual bool descriptions(std::vector<std::string>& out) = 0;
    virtual bool hasTarget() = 0;
    virtual uint32_t targetMask() = 0;
    virtual void setTargetMask(uint32_t mask) = 0;
    virtual bool programOptionBits(uint32_t mask) = 0;
    virtual bool readOptionBits(uint32_t& mask) = 0;
    virtual bool targetStatus(int& status) = 0;
};

class OptionbitsPage {
public:
    enum Mode : int { Configuration = 0, Device = 1 };
    static constexpr int kReadProtected = 5;

    OptionbitsPage(OptionbitsSource& source, Mode mode) : m_source(source), m_mode(mode) {}

    void initDialog();
    // The sheet made another page than this one active before.
    void onSetActive(bool otherWasActive);
    void onOk();
    void onProgram();

    Mode mode() const { return m_mode; }
    bool programShown() const { return m_mode == Configuration; }
    bool noteShown() const { return m_mode == Device; }
    const std::string& note() const { return m_note; }
    const std::vector<std::string>& items() const { return m_items; }
    const std::vector<bool>& checks() const { return m_checks; }
    // A click on an item; the device tab's items do not change.
    void toggle(size_t index);
    uint32_t mask() const;

private:
    void check(uint32_t mask);

    OptionbitsSource& m_source;
    Mode m_mode;
    bool m_initialised = false;
    std::vector<std::string> m_items;
    std::vector<bool> m_checks;
    std::string m_note;
};

class OptionbitsSheet {
public:
    explicit OptionbitsSheet(OptionbitsSource& source);

    void initDialog();
    // OK stores the configuration tab (also when it was never opened).
    void onOk();
    void selectPage(int index);
    void onDestroy() { rememberedPage() = m_active; }
    int activePage() const { return m_active; }
    OptionbitsPage& page(int index) { return index == 0 ? m_configuration : m_device; }
    std::string caption() const { return "Optionbits"; }
    static std::string tabText(int index) { return index == 0 ? "Configuration" : "Device"; }
    // The page last active when a sheet closed, for the rest of the run.
    static int& rememberedPage();

private:
    OptionbitsPage m_configuration, m_device;
    int m_active = 0;
};
