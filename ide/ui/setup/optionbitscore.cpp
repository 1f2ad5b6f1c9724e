#include "optionbitscore.h"

#include <algorithm>

#include "xcoreconfig.h"
#include "xcpu.h"
#include "xflashloader.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xuint96.h"

namespace {

XtTarget* currentTarget() {
    CoreRef core;
    return core->getTargetRegistry()->getCurrentTarget();
}

}  // namespace

bool OptionbitsCore::descriptions(std::vector<std::string>& out) {
    out.clear();
    XtTarget* target = currentTarget();
    XCpu* cpu = target ? target->getCpu() : nullptr;
    XCpuUserOptions options;
    if (!cpu || !cpu->getUserOptions(options)) return false;
    std::vector<XCpuOptionBit> bits = options.bits;
    std::stable_sort(bits.begin(), bits.end(),
                     [](const XCpuOptionBit& a, const XCpuOptionBit& b) { return a.bitPosition < b.bitPosition; });
    for (const XCpuOptionBit& bit : bits) out.push_back(bit.description);
    return true;
}

bool OptionbitsCore::hasTarget() { return currentTarget() != nullptr; }

uint32_t OptionbitsCore::targetMask() {
    XtTarget* target = currentTarget();
    int value = 0;
    if (target) target->getIntValue(XVAL_OPTION_BITS_MASK, value);
    return static_cast<uint32_t>(value);
}

void OptionbitsCore::setTargetMask(uint32_t mask) {
    if (XtTarget* target = currentTarget()) target->setUnsignedValue(XVAL_OPTION_BITS_MASK, mask, true);
}

bool OptionbitsCore::programOptionBits(uint32_t mask) {
    XFlashLoader loader;
    return loader.programOptionBits(mask);
}

bool OptionbitsCore::readOptionBits(uint32_t& mask) {
    XFlashLoader loader;
    return loader.readOptionBits(mask);
}

bool OptionbitsCore::targetStatus(int& status) {
    XtTarget* target = currentTarget();
    auto* link = target ? velmora::target::XtTargetComm::of(target) : nullptr;
    std::int32_t value = 0;
    if (!link || !link->getTargetStatus(value)) return false;
    status = value;
    return true;
}
