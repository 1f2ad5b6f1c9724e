// The Simulated UART Output window.
#include "uartbar.h"

#include <algorithm>
#include <map>

#include "obrinapi.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace {

struct Channel {
    std::string text;    // the last kUartKeepBytes characters at most
    uint64_t total = 0;  // characters received since the last empty
};

// Shared by every UART window: what each channel received this session.
std::mutex g_bufferLock;
std::map<int, Channel> g_received;
// Bumped whenever a channel is emptied, so a window re-shows it whole.
uint64_t g_generation = 0;
// The listening window, and whether a redisplay is already on its way
// (one post stands for any number of characters).
UartBar* g_owner = nullptr;
std::atomic<bool> g_redisplayPosted{false};

int channelNumber(const std::string& entry) {
    const std::string digits = XuString::trimmed(entry, "UART ");
    return digits.empty() ? 0 : XuString::toInt(digits);
}

bool realSimulatorSession() {
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XDebugToolRegistry* tools = core->getDebugToolRegistry();
    XDebugTool* tool = tools ? tools->getCurrentTool() : nullptr;
    XtTargetRegistry* targets = core->getTargetRegistry();
    return tool && tool->isSimulator(true) && targets && targets->getCurrentTarget();
}

}  // namespace

class UartBarUartListener : public velmora::target::XtIUartListener {
public:
    void onUartData(int uart, const char* data, int) override { UartBar::receive(uart, data); }
};

std::function<bool()> UartBar::simulatorSession = realSimulatorSession;

UartBar::UartBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "UartBar") {}

UartBar::~UartBar() {
    if (m_listener) velmora::target::removeUartListener(m_listener.get());
    {
        std::lock_guard<std::mutex> lock(g_bufferLock);
        if (g_owner == this) g_owner = nullptr;
    }
    if (!m_section.empty() && XuSingleton<Core>::exists()) {
        Core* core = Core::acquire();
        if (AppOptions* options = core->getAppOptions())
            options->setString(m_section, "Uart", m_selectedUart, !options->hasIniFile(), std::string());
        Core::release();
    }
}

const std::vector<std::string>& UartBar::uartNames() {
    static const std::vector<std::string> names{"UART0", "UART1"};
    return names;
}

void UartBar::onCreated() {
    if (!XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        m_section = registry ? "Debugger\\UartBar" : "UartBar";
        m_selectedUart = options->getString(m_section, "Uart", "", registry, std::string());
    }
    Core::release();
}

int UartBar::selectedIndex() const {
    const auto& names = uartNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == m_selectedUart) return static_cast<int>(i);
    return 0;
}

void UartBar::onUartSelected(const std::string& entry) {
    m_selectedUart = entry;
    redisplay();
}

void UartBar::clearData() {
    {
        std::lock_guard<std::mutex> lock(g_bufferLock);
        g_received.clear();
        ++g_generation;
    }
    if (simulatorSession && simulatorSession()) {
        if (!m_listener) m_listener = std::make_unique<UartBarUartListener>();
        {
            std::lock_guard<std::mutex> lock(g_bufferLock);
            g_owner = this;
        }
        velmora::target::addUartListener(m_listener.get());
    }
}

void UartBar::invalidate() { std::lock_guard<std::mutex> lock(g_bufferLock); }

void UartBar::resetData() {
    if (m_listener) {
        velmora::target::removeUartListener(m_listener.get());
        m_listener.reset();
    }
    std::lock_guard<std::mutex> lock(g_bufferLock);
    if (g_owner == this) g_owner = nullptr;
}

void UartBar::receive(int uart, const char* data) {
    if (!data || !*data) return;  // a transmitted zero byte adds nothing
    {
        std::lock_guard<std::mutex> lock(g_bufferLock);
        Channel& channel = g_received[uart];
        const std::size_t length = std::char_traits<char>::length(data);
        channel.total += length;
        if (length >= kUartKeepBytes) {
            channel.text.assign(data + (length - kUartKeepBytes), kUartKeepBytes);
        } else {
            channel.text.append(data, length);
            // Dropping in slices keeps the cost per character constant.
            if (channel.text.size() > kUartKeepBytes + kUartKeepBytes / 8)
                channel.text.erase(0, channel.text.size() - kUartKeepBytes);
        }
        // Posted under the lock, so that the window cannot go away meanwhile.
        if (g_owner && !g_redisplayPosted.exchange(true)) g_owner->postRedisplay();
    }
}

void UartBar::redisplay() {
    g_redisplayPosted = false;
    std::lock_guard<std::mutex> lock(g_bufferLock);
    if (!m_listener) {
        m_shownChannel = -1;
        showText("UART output unavailable.", 0, UINT64_MAX, -1);
        return;
    }
    const int number = channelNumber(m_selectedUart);
    Channel& channel = g_received[number];
    showText(channel.text, channel.total, g_generation, number);
}

void UartBar::showText(const std::string& buffer, uint64_t total, uint64_t generation, int channel) {
    // The pane shows the buffer's last kUartKeepBytes characters.
    const std::size_t keep = std::min(buffer.size(), kUartKeepBytes);
    const uint64_t fresh = total - m_shownTotal;
    const bool sameStream = channel >= 0 && channel == m_shownChannel && generation == m_shownGeneration &&
                            total >= m_shownTotal && fresh <= keep;
    if (sameStream) {
        if (fresh == 0) return;
        const std::string added = buffer.substr(buffer.size() - fresh);
        const std::size_t over = m_paneLength + fresh > kUartKeepBytes ? m_paneLength + fresh - kUartKeepBytes : 0;
        if (over) {
            if (m_pane) m_pane->removeFront(over);
            else m_paneText.erase(0, over);
        }
        if (m_pane) m_pane->appendText(added);
        else m_paneText += added;
        m_paneLength += fresh - over;
    } else {
        const std::string text = buffer.substr(buffer.size() - keep);
        if (m_pane) m_pane->setText(text);
        else m_paneText = text;
        m_paneLength = text.size();
        ++m_replacements;
    }
    m_shownChannel = channel;
    m_shownTotal = total;
    m_shownGeneration = generation;
    invalidateWindow();
}

void UartBar::clearChannel() {
    {
        std::lock_guard<std::mutex> lock(g_bufferLock);
        Channel& channel = g_received[channelNumber(m_selectedUart)];
        channel = Channel();
        ++g_generation;
    }
    redisplay();
}
