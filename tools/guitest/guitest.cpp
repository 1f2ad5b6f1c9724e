// The desktop tests' helpers.
#include "guitest.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/thread.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace guitest {

namespace fs = std::filesystem;

std::string screenshotFolder() {
    // Copies of one case run side by side (to catch a rare fault) each give
    // a folder of their own, or their pictures would be each other's.
    const char* own = std::getenv("GUITEST_SCREENSHOTS");
    const std::string folder = own && *own ? std::string(own) : std::string(VELMORA_BUILD_DIR) + "/screenshots";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The window loop belongs to the main thread: a test's key thread, which
    // drives a modal window the main thread runs, only waits.
    const bool mainThread = wxThread::IsMain();
    do {
        if (wxTheApp && mainThread) {
            while (wxTheApp->Pending()) wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return condition();
        settle(20);
    }
}

bool doubleClickUntil(const std::function<bool(int& x, int& y)>& where, const std::function<bool()>& condition,
                      int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxUIActionSimulator sim;
    int patience = 3000;
    for (;;) {
        if (condition()) return true;
        int x = 0, y = 0;
        if (!where(x, y)) {
            if (std::chrono::steady_clock::now() >= end) return condition();
            settle(100);
            continue;
        }
        const wxPoint at(x, y);
        sim.MouseMove(at);
        waitFor([&] { return wxGetMousePosition() == at; }, 5000);
        settle(100);
        sim.MouseDblClick();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (waitFor(condition, static_cast<int>(std::clamp<long long>(left.count(), 0, patience)))) return true;
        if (std::chrono::steady_clock::now() >= end) return condition();
        patience = std::min(patience * 2, 12000);
    }
}

std::function<bool(int& x, int& y)> onWindow(wxWindow* window, int clientX, int clientY) {
    return [window, clientX, clientY](int& x, int& y) {
        const wxPoint at = window->ClientToScreen(wxPoint(clientX, clientY));
        x = at.x;
        y = at.y;
        return true;
    };
}

std::string clipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText().utf8_string();
        wxTheClipboard->Close();
    }
    return text;
}

namespace {

// The picture is taken by guishot, a process of its own: a screen device of
// the test's own process would keep showing its first picture of the screen.
bool shootTo(const std::string& path) {
    settle(150);
    // A window that goes while the screen is read makes the X server refuse
    // the read: the picture is taken again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Program shot;
        if (!shot.start(std::string(VELMORA_BUILD_DIR) + "/tests/guishot", {path})) return false;
        if (shot.wait(30000) == 0) return true;
    }
    return false;
}

// Whether the Command Processor box is at the row of the screen: its tool
// bar's blue run button stands just left of it, centred on the box's row.
bool commandBoxAt(int x, int y) {
    char pattern[] = "/tmp/guitest-box.XXXXXX.png";
    const int fd = mkstemps(pattern, 4);
    if (fd < 0) return false;
    close(fd);
    const std::string path = pattern;
    wxImage image;
    const bool shot = shootTo(path) && image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    ::unlink(path.c_str());
    if (!shot) return false;
    int first = -1, last = -1;
    // Half a tool-bar row each way: the rows above and below have blue
    // buttons of their own.
    for (int py = std::max(0, y - 13); py < std::min(image.GetHeight(), y + 14); ++py)
        for (int px = std::max(0, x - 185); px < std::min(image.GetWidth(), x - 165); ++px) {
            const int r = image.GetRed(px, py), g = image.GetGreen(px, py), b = image.GetBlue(px, py);
            if (r < 70 && g > 60 && g < 120 && b > 150) {
                if (first < 0) first = py;
                last = py;
            }
        }
    return first >= 0 && std::abs((first + last) / 2 - y) <= 4;
}

}  // namespace

std::string saveScreenshot(const std::string& name) {
    const std::string path = screenshotFolder() + "/" + name + ".png";
    return shootTo(path) ? path : std::string();
}

// The output file goes with the program: a test run starts hundreds.
Program::~Program() {
    kill();
    if (!m_outputPath.empty()) ::unlink(m_outputPath.c_str());
}

bool Program::start(const std::string& path, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
    char pattern[] = "/tmp/guitest-output.XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return false;
    if (!m_outputPath.empty()) ::unlink(m_outputPath.c_str());
    m_outputPath = pattern;
    std::vector<std::string> args = {path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& e : environment) {
        const std::string name = e.substr(0, e.find('=') + 1);
        for (auto it = env.begin(); it != env.end();) it = it->rfind(name, 0) == 0 ? env.erase(it) : it + 1;
        env.push_back(e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    if (rc != 0) return false;
    m_pid = pid;
    m_status = -1;
    return true;
}

bool Program::running() {
    if (m_pid <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == m_pid) m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_pid = -1;
    return false;
}

int Program::wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return -1;
        settle(20);
    }
    return m_status;
}

void Program::kill() {
    if (m_pid > 0 && running()) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

std::string Program::output() const {
    std::ifstream in(m_outputPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string xdotool(const std::vector<std::string>& arguments) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return std::string();
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(pipefd[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string findWindow(const std::string& titlePattern, int timeoutMs) {
    std::string found;
    waitFor(
        [&] {
            const std::string ids = xdotool({"search", "--onlyvisible", "--name", titlePattern});
            found = ids.substr(0, ids.find('\n'));
            return !found.empty();
        },
        timeoutMs);
    return found;
}

bool windowGone(const std::string& titlePattern, int timeoutMs) {
    return waitFor([&] { return xdotool({"search", "--onlyvisible", "--name", titlePattern}).empty(); }, timeoutMs);
}

std::string windowTitle(const std::string& window) { return xdotool({"getwindowname", window}); }

void sendKeys(const std::string& window, const std::vector<std::string>& keys) {
    xdotool({"windowfocus", "--sync", window});
    for (const std::string& key : keys) {
        xdotool({"key", "--clearmodifiers", key});
        settle(50);
    }
}

bool windowGeometry(const std::string& window, int& x, int& y, int& width, int& height) {
    const std::string text = xdotool({"getwindowgeometry", "--shell", window});
    if (text.empty()) return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") x = value;
        else if (key == "Y") y = value;
        else if (key == "WIDTH") width = value;
        else if (key == "HEIGHT") height = value;
    }
    return true;
}

bool closeWindow(const std::string& window) {
    // The X library is in the process already (the window library runs on
    // it): its few functions are looked up there rather than linked.
    const auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    const auto intern = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(RTLD_DEFAULT, "XInternAtom"));
    const auto send =
        reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(RTLD_DEFAULT, "XSendEvent"));
    const auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(RTLD_DEFAULT, "XFlush"));
    const auto close = reinterpret_cast<int (*)(Display*)>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    const unsigned long id = std::strtoul(window.c_str(), nullptr, 10);
    if (!open || !intern || !send || !flush || !close || id == 0) return false;
    Display* display = open(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = intern(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = send(display, id, False, NoEventMask, &event) != 0;
    flush(display);
    close(display);
    return sent;
}

void clickAt(int x, int y, int clicks, int button) {
    xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", std::to_string(button)});
    settle(400);
}

std::string readLog(const std::string& logPath) {
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string typeCommand(const std::string& logPath, int x, int y, const std::string& text, int timeoutMs) {
    // An earlier command's answer may still be on its way on a loaded
    // machine; what it adds must not be taken for this one's, so the
    // command goes once the log has stopped growing.
    std::size_t before = readLog(logPath).size();
    waitFor(
        [&] {
            settle(250);
            const std::size_t now = readLog(logPath).size();
            const bool still = now == before;
            before = now;
            return still;
        },
        10000);
    // While the tool bars still move (a session starting or ending adds or
    // takes a row) the place may show another window, the source say, which
    // the keys below would overwrite: they go only once the box is there.
    // A short time for the answer does not shorten this wait: the program
    // may still be drawing its window on a loaded machine.
    if (!waitFor([&] { return commandBoxAt(x, y); }, std::max(timeoutMs, 30000))) return std::string();
    clickAt(x, y);
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "30", text});
    xdotool({"key", "Return"});
    std::string added;
    waitFor(
        [&] {
            const std::string now = readLog(logPath);
            if (now.size() <= before) return false;
            added = now.substr(before);
            return added.back() == '\n';
        },
        timeoutMs);
    settle(300);
    return added;
}

std::string commandValue(const std::string& answer) {
    std::smatch m;
    if (std::regex_search(answer, m, std::regex("\\n&[^*\\n]*\\*([0-9A-Fa-f]+)"))) return m[1];
    return std::string();
}

}  // namespace guitest
