// Frames of the network and serial cables, as their links read them.
//
// Both cables send frames that start with their 16-bit little-endian total
// length. Bytes arrive in pieces of any size; FrameAssembler keeps the frame
// boundaries: the bytes after a frame start the next one, a frame longer
// than the link takes is consumed whole and dropped, and a frame too short
// to carry a kind and status (under 5 bytes) is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::links {

class FrameAssembler {
 public:
  // maxFrame: the longest frame kept (at most 65535).
  explicit FrameAssembler(size_t maxFrame = 65535) : maxFrame_(maxFrame) {}
  void append(const char* data, size_t size) { pending_.append(data, size); }
  void append(const std::string& data) { pending_ += data; }
  // Takes the next whole frame; false when none is complete yet.
  bool next(std::string& frame);
  void clear();
  // Bytes received toward a frame not yet complete.
  size_t pendingBytes() const { return pending_.size(); }

 private:
  size_t maxFrame_;
  std::string pending_;
  size_t skipping_ = 0;  // bytes still to drop of an oversize frame
};

// A reply frame of the cable: its status as a link code (0, or the
// status error) and, for status 0, its data as the core decodes it.
uint32_t readReplyFrame(const std::string& frame, std::string& data);

}  // namespace velmora::links
