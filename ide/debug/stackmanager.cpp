// The call stack's frame list.
#include "stackmanager.h"

#include "debugcontext.h"

// Takes a reference to the context, which the destructor gives back only when one was obtained;
// the acquire and release calls must stay paired, one for each manager.
StackManager::StackManager() : contextInfo(DebugContextInfo::acquire()) {}

StackManager::~StackManager() {
    frames.clear();
    if (contextInfo) DebugContextInfo::release();
}

void StackManager::clear() {
    XuMutexLock lock(&m_mutex);
    frames.clear();
}

bool StackManager::isEmpty() {
    XuMutexLock lock(&m_mutex);
    return frames.empty();
}

std::vector<StackObject> StackManager::getFrames() {
    XuMutexLock lock(&m_mutex);
    return frames;
}

std::size_t StackManager::getFrameCount() {
    XuMutexLock lock(&m_mutex);
    return frames.size();
}
