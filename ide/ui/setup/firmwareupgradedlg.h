// The Firmware Upgrade dialog as a presenter: checks the configuration and
// the image, reads a DFU file's release number, compares it with the tool's
// firmware, then runs the transfer on a worker while a timer moves the
// progress bar, and posts the outcome to "Notice". The file path and the
// link are taken on the user-interface thread before the worker starts;
// the worker only posts its outcome back, and Cancel waits for that event
// instead of blocking the dialog.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "xpromptrouter.h"

// What the dialog shows and how it runs work (the wx view, or a test's).
class FirmwareUpgradeView {
public:
    virtual ~FirmwareUpgradeView() = default;
    virtual void showError(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& text) = 0;
    // A line to the output category "Notice" (1 plain, 2 warning, 3 error).
    virtual void postNotice(const std::string& text, int kind) = 0;
    virtual void setControlsEnabled(bool upgrade, bool browse, bool fileEdit, bool cancel) = 0;
    virtual void setProgress(int position) = 0;
    virtual void startTimer(int periodMs) = 0;
    virtual void stopTimer() = 0;
    // Ends the modal run (1 OK, 2 Cancel).
    virtual void close(int result) = 0;
    // Runs work on a thread of its own; false when none could be started.
    virtual bool startWorker(std::function<void()> work) = 0;
    // Runs work on the user-interface thread later.
    virtual void post(std::function<void()> work) = 0;
};

// The debug tool and its link, as the dialog needs them. Everything but
// runUpgrade is called on the user-interface thread.
class FirmwareLink {
public:
    virtual ~FirmwareLink() = default;
    // A current target and debug tool.
    virtual bool hasConfiguration() = 0;
    virtual bool upgradeAvailable() = 0;
    virtual int toolKind() = 0;
    // 0 connected.
    virtual int connect() = 0;
    virtual void disconnect() = 0;
    // The tool's firmware version text ("1.05"); empty when unknown.
    virtual std::string toolFirmware() = 0;
    // On the worker: connects, transfers the file, disconnects.
    virtual bool runUpgrade(const std::string& path) = 0;
    // Asks the driver to stop the transfer under way.
    virtual void cancel() = 0;

    // The link of the current target and tool.
    static std::unique_ptr<FirmwareLink> current();
};

class FirmwareUpgradeDlg {
public:
    enum State : int { Idle = 0, Running = 1, Succeeded = 2, Cancelled = 3, Failed = 4 };
    static constexpr uint16_t kUnknownVersion = 0xFFFF;
    static constexpr int kTimerPeriodMs = 450;
    static constexpr size_t kMaxPath = 259;

    FirmwareUpgradeDlg(FirmwareUpgradeView& view, FirmwareLink& link);

    // The file edit's text.
    std::string fileText;

    void onOk();
    void onCancel();
    void onTimer();
    // The worker's end, on the user-interface thread.
    void onWorkerEnd(bool success);

    State state() const { return m_state; }
    bool cancelPending() const { return m_cancelPending; }
    int progress() const { return m_progress; }
    uint16_t version() const { return m_version; }

    std::string browseTitle() const { return "Select Firmware File"; }
    XPromptFileFilters browseFilters() const;
    void setChosenFile(const std::string& path) { fileText = path; }

    // The tool's name in the messages ("USB Veyl" for kind 2).
    static std::string toolName(int kind);
    enum VersionResult : int { VersionRead = 0, NotDfu = 1, Unopenable = 2, Unreadable = 3 };
    // The release number of a DFU file's suffix (little-endian, 16 bytes
    // before the end); NotDfu leaves kUnknownVersion.
    static VersionResult readVersion(const std::string& path, uint16_t& version);
    // A tool's version text with its dots removed, read as hexadecimal.
    static uint16_t parseToolVersion(const std::string& text);

private:
    void start();
    void reportAndClose();

    FirmwareUpgradeView& m_view;
    FirmwareLink& m_link;
    State m_state = Idle;
    bool m_cancelPending = false;
    bool m_timer = false;
    int m_progress = 0;
    uint16_t m_version = kUnknownVersion;
};
