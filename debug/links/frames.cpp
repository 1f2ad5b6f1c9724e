// Frame assembly; see frames.h.
#include "frames.h"

#include <algorithm>

#include "protocol.h"
#include "usblink.h"

namespace velmora::links {

bool FrameAssembler::next(std::string& frame) {
  for (;;) {
    if (skipping_ > 0) {
      size_t n = std::min(skipping_, pending_.size());
      pending_.erase(0, n);
      skipping_ -= n;
      if (skipping_ > 0) return false;
    }
    if (pending_.size() < 2) return false;
    size_t length = static_cast<uint8_t>(pending_[0]) | size_t{static_cast<uint8_t>(pending_[1])} << 8;
    // A length that does not even cover itself would never end: its two
    // bytes are dropped and the stream read on from there.
    if (length < 2) {
      pending_.erase(0, 2);
      continue;
    }
    if (length > maxFrame_) {
      skipping_ = length;
      continue;
    }
    if (pending_.size() < length) return false;
    if (length < 5) {
      pending_.erase(0, length);
      continue;
    }
    frame.assign(pending_, 0, length);
    pending_.erase(0, length);
    return true;
  }
}

void FrameAssembler::clear() {
  pending_.clear();
  skipping_ = 0;
}

uint32_t readReplyFrame(const std::string& frame, std::string& data) {
  uint32_t status = driver::replyStatusOf(frame);
  if (status == 0) {
    data = driver::replyData(frame);
    driver::decodeReplyData(data);
  }
  return status;
}

}  // namespace velmora::links
