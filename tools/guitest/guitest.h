// The desktop tests' helpers. Each gui test case runs on a virtual display
// of its own (xvfb-test); these let a test keep pictures of what the user
// would see, wait for the windows to settle, and drive the real program.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace guitest {

// <build>/screenshots (or the folder GUITEST_SCREENSHOTS names): where the
// pictures go, made when it is missing.
std::string screenshotFolder();
// Saves the whole virtual screen as <build>/screenshots/<name>.png and
// returns the file's path ("" when it could not be written). Pending
// window work is done first, so the picture shows the settled windows.
std::string saveScreenshot(const std::string& name);
// Lets the test process's windows do their pending work for a while; on a
// thread other than the main one (a key thread driving a modal window) it
// only waits. Everything below may be called from such a thread.
void settle(int milliseconds = 200);
// Runs the window loop until the condition holds or the time is up; the
// condition's last answer.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);
// In the test process's own windows: double-clicks at a point of the screen
// until the condition holds or the time is up; the condition's last answer.
// On a loaded machine the windows may still move after the test found its
// point (a tree's rows one row lower once the frame's bars are laid out), and
// two clicks may reach the program too far apart to be a double click. So
// `where` gives the point afresh for every try (false: not to be found now),
// each try waits for the pointer to be there, and a try without effect is
// made again after a while: the clicks must be harmless to repeat (opening
// what is open already).
bool doubleClickUntil(const std::function<bool(int& x, int& y)>& where, const std::function<bool()>& condition,
                      int timeoutMs);
// A point of a window (in its client coordinates) as doubleClickUntil asks
// for it: on the screen where the window is at the time of asking.
std::function<bool(int& x, int& y)> onWindow(wxWindow* window, int clientX, int clientY);
// The text on the display's clipboard ("" when there is none). Call on the
// user-interface thread.
std::string clipboardText();

// A program the test starts on the same display (the IDE), and xdotool
// commands against its windows.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program with the arguments and extra environment entries
    // ("NAME=value"); false when it cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
    bool running();
    // Waits for the program to end; its exit status, or -1 on time-out.
    int wait(int timeoutMs);
    void kill();
    int pid() const { return m_pid; }
    // The output the program wrote (standard output and error together).
    std::string output() const;

private:
    int m_pid = -1;
    int m_status = -1;
    std::string m_outputPath;
};

// Runs xdotool with the arguments; its standard output ("" on failure).
std::string xdotool(const std::vector<std::string>& arguments);
// The id of the first visible window whose title matches the pattern (an
// xdotool search), waiting up to the time-out; "" when none appeared.
std::string findWindow(const std::string& titlePattern, int timeoutMs);
// True once no visible window's title matches the pattern, waiting up to
// the time-out: a dialog or menu closed before the next key goes out.
bool windowGone(const std::string& titlePattern, int timeoutMs);
// The window's title.
std::string windowTitle(const std::string& window);
// Gives the window the keyboard focus and types the keys ("F7", "alt+f").
void sendKeys(const std::string& window, const std::vector<std::string>& keys);
// The window's geometry on the screen.
bool windowGeometry(const std::string& window, int& x, int& y, int& width, int& height);
// Asks the window to close as a window manager's close box does (the
// WM_DELETE_WINDOW message); false when the message could not be sent.
bool closeWindow(const std::string& window);
// A click of a mouse button at a place of the screen (a double click with
// two), then the windows' pending work.
void clickAt(int x, int y, int clicks = 1, int button = 1);

// The IDE's Command Processor box at a place of the screen: the command
// typed into it, and what that added to the session log the test asked for
// (empty when nothing came within the time). The time is only an upper
// bound: the answer is taken as soon as its line is complete, so give a
// command that answers a generous one. The keys go only once the screen
// shows the box there (its tool bar's run button at its left, x - 175):
// while the tool bars move, the place may hold another window.
std::string typeCommand(const std::string& logPath, int x, int y, const std::string& text, int timeoutMs = 15000);
// The session log as it stands ("" before it exists).
std::string readLog(const std::string& logPath);
// The value a command's answer gives a name ("&PC*000218" gives 000218;
// for a symbol "&D#FFA000*00000004" the value after its address).
std::string commandValue(const std::string& answer);

}  // namespace guitest
