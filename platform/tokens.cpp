// The process-wide token table; see tokens.h.
#include "tokens.h"

#include <mutex>
#include <unordered_map>

namespace velmora::platform {

namespace {

struct Table {
  std::mutex guard;
  std::unordered_map<Token, const void*> targets;
  std::unordered_map<const void*, Token> tokens;
  Token next = 1;
};

Table& table() {
  // Left alive at exit: libraries may still release tokens while the
  // process's static objects are being destroyed.
  static Table* t = new Table;
  return *t;
}

}  // namespace

Token issueToken(const void* p) {
  if (!p) return 0;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.guard);
  auto found = t.tokens.find(p);
  if (found != t.tokens.end()) return found->second;
  // Counting upwards keeps a released token out of use for as long as
  // possible, so a stale token finds nothing rather than some other object.
  while (t.next == 0 || t.targets.count(t.next)) ++t.next;
  Token token = t.next++;
  t.targets.emplace(token, p);
  t.tokens.emplace(p, token);
  return token;
}

void* tokenTarget(Token token) {
  if (token == 0) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.guard);
  auto found = t.targets.find(token);
  return found == t.targets.end() ? nullptr : const_cast<void*>(found->second);
}

bool releaseToken(Token token) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.guard);
  auto found = t.targets.find(token);
  if (found == t.targets.end()) return false;
  t.tokens.erase(found->second);
  t.targets.erase(found);
  return true;
}

bool releaseTokenOf(const void* p) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.guard);
  auto found = t.tokens.find(p);
  if (found == t.tokens.end()) return false;
  t.targets.erase(found->second);
  t.tokens.erase(found);
  return true;
}

}  // namespace velmora::platform
