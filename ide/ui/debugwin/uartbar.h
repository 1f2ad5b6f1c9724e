// The Simulated UART Output window: what the simulated program transmits on
// its UARTs, one channel shown at a time. Each channel keeps its last
// kUartKeepBytes characters, and a redisplay hands the pane only what
// arrived since the last one, so a chatty program does not stall the IDE.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "debugbar.h"

// The read-only text pane, as the presenter drives it.
class IUartPane {
public:
    virtual ~IUartPane() = default;
    virtual void setText(const std::string& text) = 0;
    virtual void appendText(const std::string& text) = 0;
    // Removes the first count characters.
    virtual void removeFront(std::size_t count) = 0;
};

class UartBarUartListener;

class UartBar : public BaseDebugBar {
public:
    static constexpr std::size_t kUartKeepBytes = 1u << 20;

    explicit UartBar(DebugBarManager& manager, const std::string& title = "Simulated UART Output");
    ~UartBar() override;

    void clearData() override;
    void invalidate() override;
    void fetchData(bool) override {}
    void redisplay() override;
    void resetData() override;
    void onCreated() override;

    // The channel chooser's entries (sorted) and the chosen one.
    static const std::vector<std::string>& uartNames();
    int selectedIndex() const;
    const std::string& selectedUart() const { return m_selectedUart; }
    void onUartSelected(const std::string& entry);
    // The pane's "Clear": empties the chosen channel.
    void clearChannel();

    // Text received, on the delivery thread (up to the first zero).
    static void receive(int uart, const char* data);
    bool listening() const { return m_listener != nullptr; }

    // The pane the view made; without one the bar keeps the text itself.
    void setPane(IUartPane* pane) { m_pane = pane; }
    const std::string& paneText() const { return m_paneText; }
    int paneReplacements() const { return m_replacements; }

    // Whether the session's debug tool is the simulator (or the VDB kind)
    // with a current target; tests put their own answer here.
    static std::function<bool()> simulatorSession;

private:
    void showText(const std::string& channelText, uint64_t total, uint64_t generation, int channel);

    std::unique_ptr<UartBarUartListener> m_listener;
    std::string m_selectedUart = "0";
    std::string m_section;
    IUartPane* m_pane = nullptr;
    // What the pane holds: its text (headless record), which channel and
    // how far into it.
    std::string m_paneText;
    std::size_t m_paneLength = 0;
    int m_shownChannel = -1;
    uint64_t m_shownTotal = 0, m_shownGeneration = UINT64_MAX;
    int m_replacements = 0;
    friend class UartBarUartListener;
};
