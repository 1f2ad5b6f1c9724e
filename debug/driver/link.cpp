// The current link; see link.h.
#include "link.h"
#include "immortal.h"

namespace velmora::driver {

namespace {

struct Current {
  std::mutex guard;
  std::shared_ptr<ObLink> link;
};

Current& current() {
  static Current* c = platform::makeImmortal<Current>();  // left alive: link threads may still ask during unload
  return *c;
}

}  // namespace

std::shared_ptr<ObLink> currentLink() {
  Current& c = current();
  std::lock_guard<std::mutex> g(c.guard);
  return c.link;
}

void setCurrentLink(std::shared_ptr<ObLink> link) {
  std::shared_ptr<ObLink> old;
  {
    Current& c = current();
    std::lock_guard<std::mutex> g(c.guard);
    old = std::move(c.link);
    c.link = std::move(link);
  }
  if (old) old->close();
}

uint32_t endCurrentLink() {
  std::shared_ptr<ObLink> old;
  {
    Current& c = current();
    std::lock_guard<std::mutex> g(c.guard);
    old = std::move(c.link);
  }
  return old ? old->close() : 0;
}

uint32_t sendCommand(const std::string& request, uint32_t extraMs) {
  auto link = currentLink();
  return link ? link->sendCommand(request, extraMs) : kLinkNotOpen;
}

uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) {
  auto link = currentLink();
  return link ? link->sendQuery(request, reply, extraMs) : kLinkNotOpen;
}

}  // namespace velmora::driver
