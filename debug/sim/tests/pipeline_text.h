// The engine's pipeline as text, for tests that compare two engines at a
// boundary: the hold and fetch counters and each occupied slot's stage
// position, address and stage.
#pragma once
#include <sstream>
#include <string>

#include "engine.h"

inline std::string pipelineText() {
  using namespace vexa;
  std::ostringstream o;
  o << "hold " << engine.holdCount << " cd " << engine.fetchCountdown;
  const PipelineSlot* s = engine.head;
  for (int i = 0; i < kStageCount; ++i, s = s->next)
    if (!s->bubble) o << " [" << i << ' ' << std::hex << s->address << std::dec << '@' << s->stage << ']';
  return o.str();
}
