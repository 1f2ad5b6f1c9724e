// The programming models of obTestDriver.so, for the tests of the IDE's
// flash and OTP programming: an OTP programmer and external flash chips.
//
// The OTP programmer keeps the part in its socket (a device image, blank
// 0xFF, and an option word) beside its own memory, which is the scripted
// device's code space.
// Control 287 hands it the part's ROM size and algorithm; control 272 runs its operations on them (0 blank
// check, 1 copy the part into the memory, 2 program, 3 verify, 4 read the
// option word, 5 program the option word; programming only clears bits) and
// the long ones end with status events 263 (the failing address and the
// expected byte, or the byte sum of the part).
//
// A flash chip sits at a base address of the code space and keeps its own
// bytes: after its "Identify" command reads at its base give its maker and
// device codes until the read-array command; erases (control 264) set whole
// pages to 0xFF and writes (control 265) clear bits, and both are recorded.
//
// Writes into the register space (driver space 3: the internal I/O of the
// Vexa family, the FlashInfo space of the others) are recorded with their
// values, so that a test sees the flash controller's register sequence.
//
// Exports whose names begin with obTest_Otp and obTest_Chip set the models
// up; what they keep outlives sessions, as a part in a socket would. The
// code space is driver space 0 unless a test names another
// (obTest_CodeSpace: 1 for the Vexa family).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "device.h"

namespace velmora::driver {

class ObTestProgrammer : public ObDevice {
 public:
  int otpOperation(uint32_t subCode, uint32_t word) override;
  int extendedMemory(uint32_t optionWord, uint32_t optionSize, uint32_t romSize, uint32_t algorithm,
                     uint32_t length) override;
  int eraseExternalFlash(const void* record) override;
  int programExternalFlash(const void* record) override;
  // Internal flash (controls 262 and 263) and the in-circuit programmer's
  // option record (control 274, sub-code 17): recorded; a write stores its
  // bytes in the code space.
  int eraseInternalFlash(const void* record) override;
  int programInternalFlash(const void* record) override;
  int extendedOperation(const void* record) override;
  // The models' status events come first, then the device's own.
  int getEvent(ObEventRecord* out, bool wait, int32_t timeoutMs) override;
  void clearEvents() override;

 protected:
  // The scripted device's memory of a driver space.
  virtual std::map<uint32_t, uint8_t>& memory(uint32_t space) = 0;
  // The models' part of a memory access of the scripted device: true when
  // a model answered it (the device then leaves its memory alone). A write
  // the OTP programmer is told to refuse raises a device error.
  bool programmerWrite(uint32_t space, uint32_t address, uint32_t count, const void* buffer);
  bool programmerRead(uint32_t space, uint32_t address, uint32_t count, void* buffer);

 private:
  void postStatus(uint32_t status, uint32_t step, uint32_t expected, uint32_t checksum);
  bool takePending(ObEventRecord* out);

  struct Pending {
    ObEventRecord record{};
    std::unique_ptr<uint32_t[]> data;  // the event data: a word and the status token
    std::unique_ptr<ObDriverStatus> status;
  };
  std::mutex pendingGuard_;
  std::deque<Pending> pending_;
  std::deque<Pending> delivered_;  // kept until the session's events are cleared
};

}  // namespace velmora::driver
