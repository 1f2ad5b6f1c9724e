// A token of the process-wide table for the life of a scope: how a command
// block carries the address of a caller's variable or buffer to a driver.
#pragma once
#include "tokens.h"

namespace velmora::target {

class ScopedToken {
public:
    explicit ScopedToken(const void* p) : m_token(velmora::platform::issueToken(p)) {}
    ~ScopedToken() {
        if (m_token != 0) velmora::platform::releaseToken(m_token);
    }
    ScopedToken(const ScopedToken&) = delete;
    ScopedToken& operator=(const ScopedToken&) = delete;
    operator velmora::platform::Token() const { return m_token; }

private:
    velmora::platform::Token m_token;
};

}  // namespace velmora::target
