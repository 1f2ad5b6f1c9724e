// What target communication needs of the flash programmer: identifying the
// external flash and erasing and writing it with the device's command
// sequences. The programmer lives above target communication, so it reaches
// the link through this interface: it installs a factory that makes one
// loader per operation. Without a factory the external flash cannot be
// reached (the Vexa CPUs have none).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::target {

class XIFlashLoader {
public:
    virtual ~XIFlashLoader() = default;
    // Identifies the target's flash and the external device selection.
    virtual bool inspectFlash() = 0;
    // Erases the sectors (starts and inclusive ends, same count) and polls
    // them until erased.
    virtual bool eraseExternalRange(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& ends) = 0;
    virtual bool writeExternal(uint32_t address, const uint8_t* bytes, uint32_t count) = 0;
};

using XFlashLoaderFactory = std::function<std::unique_ptr<XIFlashLoader>()>;

// The process-wide factory; an empty one removes it.
void setFlashLoaderFactory(XFlashLoaderFactory factory);
// A new loader, or null without a factory.
std::unique_ptr<XIFlashLoader> makeFlashLoader();

}  // namespace velmora::target
