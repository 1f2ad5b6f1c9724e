// VersionInfo: the texts by which the IDE names the installed product and
// its tools.
//
// getVersionText is the product line that generated files, the log and the
// title bar carry; getIdeVersionLine the IDE's own line; and
// collectToolVersions gathers, for the About box, the IDE line, the version
// output of each command-line tool and of make, and the banner of every
// driver and simulator library the tools INI names.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "event.h"
#include "xpipedoutput.h"

namespace velmora::platform {
class ChildProcess;
}

class VersionInfo;

// Passes each piece of output on to the caller's listener, then lets the
// collection move on to the next component.
class VersionPipedOutputListener final : public IPipedOutputListener {
public:
    VersionPipedOutputListener(VersionInfo* owner, IPipedOutputListener* listener)
        : m_owner(owner), m_listener(listener) {}
    void onOutput(const std::string& text) override;
    void setListener(IPipedOutputListener* listener) { m_listener = listener; }

private:
    VersionInfo* m_owner;
    IPipedOutputListener* m_listener;
};

class VersionInfo {
public:
    static const char* const IDE_VERSION;  // "5.3.0"
    static const char* const IDE_BUILD;    // "23020901"

    VersionInfo();
    virtual ~VersionInfo();
    VersionInfo(const VersionInfo&) = delete;
    VersionInfo& operator=(const VersionInfo&) = delete;

    // name + " - " + display target, then " " + version and " (Build " +
    // build + ")" as far as "velmora.version" gives them.
    static std::string getVersionText(const std::string& name);
    // "Tarvane IDE version 5.3.0 (23020901)".
    static std::string getIdeVersionLine();
    // Hands every piece of text to the listener (on the reader thread);
    // false for a null listener or when the output channel cannot be made.
    bool collectToolVersions(IPipedOutputListener* listener);

    // How long one component may take to answer before the next one goes.
    static constexpr int kStepWaitMs = 3000;

private:
    friend class VersionPipedOutputListener;
    void signal() { m_event.set(); }
    bool writeToChannel(const std::string& text);
    void runTool(const std::string& folder, const std::string& program, const std::string& option);
    // make says more than its version: only the first line of its answer.
    void runMakeVersion(const std::string& path);
    void collectLibraryBanners(const std::string& folder);

    std::unique_ptr<PipedOutput> m_channel;
    velmora::platform::Event m_event{velmora::platform::Event::Reset::Manual, true};
    std::unique_ptr<VersionPipedOutputListener> m_listener;
    // Tools still printing are left to finish; those still running when
    // this object goes are ended with it.
    std::vector<std::unique_ptr<velmora::platform::ChildProcess>> m_children;
};
