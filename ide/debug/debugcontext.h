// DebugContextInfo: the evaluation scope of the debugger.
//
// The program-counter text and the frame-pointer text of the frame in whose
// terms expressions, watches and locals are evaluated. Normally the scope
// follows the target (autoFollow): each stop location the debugger reads
// from the target replaces both texts. The call stack pins it to a chosen
// frame for the length of one operation.
//
// One per process (XuSingleton<DebugContextInfo>). Every operation holds the
// object's mutex, so a pair of texts is always read and written whole.
#pragma once
#include <string>

#include "xumutex.h"

class DebugContextInfo : public XuSingleton<DebugContextInfo> {
public:
    virtual ~DebugContextInfo() = default;
    DebugContextInfo(const DebugContextInfo&) = delete;
    DebugContextInfo& operator=(const DebugContextInfo&) = delete;

    std::string getPcText() const;
    std::string getFramePointerText() const;
    void getContext(std::string& pcText, std::string& framePointerText) const;
    void setContext(const std::string& pcText, const std::string& framePointerText);
    void setFramePointerText(const std::string& framePointerText);
    void setAutoFollow(bool follow);
    bool isAutoFollow() const;
    // The stop-location update: replaces both texts only while the scope
    // follows the target; true when it did.
    bool followStop(const std::string& pcText, const std::string& framePointerText);

private:
    friend class XuSingleton<DebugContextInfo>;
    DebugContextInfo() = default;

    mutable XuMutex m_mutex;
    std::string m_pcText;
    std::string m_framePointerText;
    bool m_autoFollow = true;
};

// One reference on the debug context for the length of a use.
class DebugContextRef {
public:
    DebugContextRef() : m_context(DebugContextInfo::acquire()) {}
    ~DebugContextRef() { DebugContextInfo::release(); }
    DebugContextRef(const DebugContextRef&) = delete;
    DebugContextRef& operator=(const DebugContextRef&) = delete;
    DebugContextInfo* operator->() const { return m_context; }

private:
    DebugContextInfo* m_context;
};
