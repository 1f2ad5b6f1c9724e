// The debugger's evaluation scope.
#include "debugcontext.h"

// One mutex guards the two texts and the follow flag, and each method holds it for its whole body.
// Getters return copies, so no caller keeps a reference into the object. A matching pair needs
// getContext, because a setContext or followStop can fall between two separate getter calls.
std::string DebugContextInfo::getPcText() const {
    XuMutexLock lock(&m_mutex);
    return m_pcText;
}

std::string DebugContextInfo::getFramePointerText() const {
    XuMutexLock lock(&m_mutex);
    return m_framePointerText;
}

void DebugContextInfo::getContext(std::string& pcText, std::string& framePointerText) const {
    XuMutexLock lock(&m_mutex);
    pcText = m_pcText;
    framePointerText = m_framePointerText;
}

// Writes whatever the follow flag says, so the pair survives the next followStop only while
// following is off.
void DebugContextInfo::setContext(const std::string& pcText, const std::string& framePointerText) {
    XuMutexLock lock(&m_mutex);
    m_pcText = pcText;
    m_framePointerText = framePointerText;
}

void DebugContextInfo::setFramePointerText(const std::string& framePointerText) {
    XuMutexLock lock(&m_mutex);
    m_framePointerText = framePointerText;
}

void DebugContextInfo::setAutoFollow(bool follow) {
    XuMutexLock lock(&m_mutex);
    m_autoFollow = follow;
}

bool DebugContextInfo::isAutoFollow() const {
    XuMutexLock lock(&m_mutex);
    return m_autoFollow;
}

bool DebugContextInfo::followStop(const std::string& pcText, const std::string& framePointerText) {
    XuMutexLock lock(&m_mutex);
    if (!m_autoFollow) return false;
    m_pcText = pcText;
    m_framePointerText = framePointerText;
    return true;
}
