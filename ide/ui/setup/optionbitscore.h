// The Optionbits sheet's source over the current target: the CPU's user
// option bits, the target's stored mask, and the part read and programmed
// through the flash loader.
#pragma once
#include "optionbitssheet.h"

class OptionbitsCore : public OptionbitsSource {
public:
    bool descriptions(std::vector<std::string>& out) override;
    bool hasTarget() override;
    uint32_t targetMask() override;
    void setTargetMask(uint32_t mask) override;
    bool programOptionBits(uint32_t mask) override;
    bool readOptionBits(uint32_t& mask) override;
    bool targetStatus(int& status) override;
};
