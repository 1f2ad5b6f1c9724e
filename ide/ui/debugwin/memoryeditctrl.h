// The memory view of the Memory View dialog: a memory display on the CPU's
// ROM space only, with a table of its own, that remembers its space and row
// size for the next one in the run. The dialog's view (the masked edit
// window) calls redisplay's texts from the display base.
#pragma once
#include <string>

#include "memorydisplay.h"

class MemoryEditCtrl : public MemoryDisplayBase {
public:
    explicit MemoryEditCtrl(const std::string& cpuName);
    ~MemoryEditCtrl() override;

    // Chooses the space (the last one, else the CPU's ROM space) and the
    // row size (the last one, at first "16").
    void initDisplay();
    void loadSpacesFromLinker() override;
    void lockedFetch(bool redisplay) override;
    void redisplay() override {}
    // The address to show, taken as if typed and confirmed.
    void setAddressText(const std::string& text);
    // The address box's text (the dialog's answer).
    std::string getAddressText() const { return addressBoxText(); }
    void saveLastChoice();

    static std::string& lastSpace();
    static std::string& lastRowSize();

    // The CPU's ROM space name and its label; false without the CPU.
    virtual bool romFacts(std::string& romType, std::string& romLabel);

private:
    SpaceTable m_own;
    std::string m_cpu;
    bool m_saved = false;
};
