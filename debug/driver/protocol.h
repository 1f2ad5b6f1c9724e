// The target protocol layer: between the device operations and the link.
//
// It owns the driver's one link (the factory makes it by link kind), frames
// request packets and decodes reply data, and turns each target operation
// into command texts exchanged over the link: cable and target set-up at
// connect, target initialisation, reset with the target's memory and
// chip-select set-up, run control, status and version queries, the
// debug-clock divider and memory transfers in chunks that fit the cable's
// packet. All of it is process-wide, like the link.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link.h"

namespace velmora::driver {

// The record the device builds at connect from the target settings and the
// layer keeps for resets (248 bytes).
struct ObInitRecord {
  uint8_t bytes[36];  // 0: ADL; 1, 2, 4: internal RAM; 8, 12, word 20: internal flash; words 24, 28, 32
  struct ChipSelect {
    uint8_t values[4];  // lower, upper, control, bus mode
    char name[16];      // "CS0" to "CS3"
  } chipSelects[10];
  uint32_t chipSelectCount;   // 236
  uint32_t cpuClock;          // 240
  uint32_t alternateDivider;  // 244
};
static_assert(sizeof(ObInitRecord) == 248);
static_assert(offsetof(ObInitRecord, chipSelectCount) == 236);

// Codes of this layer.
inline constexpr uint32_t kReplyMissingData = 0xE0000006;  // a read chunk without its bytes

// --- link ------------------------------------------------------------------

// Makes the link of a kind; registered by the driver library for the kinds
// it serves.
using LinkMaker = std::function<std::shared_ptr<ObLink>()>;
void registerLinkMaker(uint32_t kind, LinkMaker maker);
// Replaces any link by a new one of the record's kind and opens it;
// 0xE0000001 for a kind no maker serves. A link whose open failed stays
// current until closeLink.
uint32_t openLink(const ObLinkParams& params);
// Stops polling, closes and drops the link, closes the transfer log; waits
// for an open in progress on another thread to return first.
uint32_t closeLink();
bool linkBeingOpened();
// The link's firmware download, through a link of the record's kind made
// for it when none is current (0 at once for a kind without maker).
uint32_t startFirmwareDownload(const ObLinkParams& params, const uint8_t* image, uint32_t length, uint32_t* bytesDone,
                               const std::atomic<int32_t>* cancel, std::string& message);

// How a driver's target set-up treats network links. The Ethernet cable
// starts its target with 5 and computes the debug-clock divider from its
// base clock; the debug pod, also on a network link, starts it with 1 and
// takes the divider from the clock range table, as other links do.
struct NetworkTargetProfile {
  uint32_t initValue = 5;
  bool dividerFromTable = false;
};
// Set by a driver library when it loads; the Ethernet cable's by default.
void setNetworkTargetProfile(const NetworkTargetProfile& profile);

// The cable-to-target rate for a target clock, as the cable's links set it:
// 115200 above a clock of 921600 Hz, else 90% of an eighth of the clock,
// with the reset delay and communication wait of that rate. Sends the three
// commands in one request over link; 1 for a clock below 9 Hz or a missing
// script, nothing sent. rate (when given) gets the rate on success.
uint32_t sendTargetRate(ObLink& link, uint32_t clockHz, uint32_t* rate = nullptr);
// Sends the bus synchronisation script over link.
uint32_t sendSynchronize(ObLink& link);

// --- packets ---------------------------------------------------------------

std::string framePacket(const std::string& text);
// Byte 2 of the packet; 255 for an empty packet.
int packetKind(const std::string& packet);
// The packet from offset 3 on; empty for fewer than 4 bytes.
std::string replyData(const std::string& packet);
// The value of one character of a hex pair or reply status: 10-15 for a-f
// and A-F, otherwise its distance from '0' (so any byte has a value).
int hexCharValue(uint8_t c);
// Replaces data by the decoding of its bytes from index 6 on.
void decodeReplyData(std::string& data);

// --- target operations -------------------------------------------------------

uint32_t configureTarget();
uint32_t maxPacketLength();
uint32_t writeChunkLimit();
uint32_t readChunkLimit();
uint32_t initTarget(const ObInitRecord& record);
uint32_t resetTarget(bool hard);
uint32_t stepOne(uint32_t* newPc);
uint32_t stepRange(uint32_t pc, uint32_t end, uint32_t* newPc);
uint32_t goFromPc();
uint32_t stopTarget();
uint32_t queryHaltSleep(int32_t* halted);
uint32_t readTargetStatus(int32_t* status);
uint32_t readDeviceIdRev(uint16_t* id, uint16_t* revision);
uint32_t readFirmwareVersion(uint8_t* major, uint8_t* minor);
uint32_t readHardwareVersion(uint8_t* version, uint8_t* second);
uint32_t setDebugClock(uint32_t clockHz, uint32_t alternateDivider);
// The divider itself (at least 1), or 0xE0000002 without a link.
uint32_t clockDivider(uint32_t clockHz, uint32_t alternateDivider);
// The CPU clock the last initialisation or debug-clock set-up stored.
uint32_t targetCpuClock();

// Spaces: 0 and 1 memory, 2 external I/O, 3 internal I/O, 4 the internal
// flash's information page. count below 65536.
uint32_t readMemoryBlock(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer);
uint32_t writeMemoryBlock(uint32_t space, uint32_t address, uint32_t count, const uint8_t* data);

void startPolling();
void stopPolling();

// Forgets the packet length, init record and clock table (for tests).
void resetProtocolState();

}  // namespace velmora::driver
