// The headless IDE that projtool's and cmdrun's commands run in.
//
// A Session is what the desktop gives a command script: the core
// configuration with the project model (HeadlessIde), the application state
// "commands running" held for the whole run (so unforced questions keep
// their preset answers), and a Console on the output broker and the prompt
// router that prints what the user would see. The IDE's services object
// brings the state and the project model up and takes them down in their
// order. A project that becomes active gets its target, debug tool and
// dependencies as in the IDE; finish() saves a project still modified.
#pragma once
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "ideservices.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"

class HeadlessIde;
class Project;
class XProjectRegistry;

namespace projtool {

// Prints what the broker receives and what the router is asked, as the
// Command page shows them while scripts run; questions keep their preset
// answers and prompts for texts and files go unanswered. Programs that show
// lines their own way override printLine (and printPiece).
class Console : public XIOutputBrokerListener, public XPromptQuietHandler {
public:
    explicit Console(std::ostream& out) : m_out(out) {}
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool messagePosted(const std::string& category, const XOutputMessage& m) override;
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    bool showMessage(const std::string& text, int) override;
    bool askQuestion(const std::string& text, int, int*, bool) override;

    // The status line of the last build that ended.
    std::string lastStatus();
    // The failures seen so far: the errors posted (broker kinds 3 and 8)
    // and the builds that failed or were cancelled. A caller compares the
    // count before and after what it ran.
    unsigned failureCount();

protected:
    // A message that does not end in CR LF (a build's output arrives in
    // pieces as the tools write it): written as it comes.
    virtual void printPiece(const std::string& category, const XOutputMessage& m);
    // A message that ends in CR LF, given without it. The status bar's
    // "Notice" copies of a build's last line and of its errors never arrive
    // here.
    virtual void printLine(const std::string& category, const std::string& text, const XOutputMessage& m);
    // Writes the text as one line (line ends at its end dropped).
    void print(std::string text);
    std::ostream& stream() { return m_out; }
    // Held while writing: build output arrives on the build's threads.
    std::mutex& mutex() { return m_mutex; }

private:
    std::ostream& m_out;
    std::mutex m_mutex;
    std::string m_lastStatus;
    // The last whole line of the "Build" page: an error the build posts there
    // and, as the same line, to the status bar is printed once.
    std::string m_lastBuildLine;
    unsigned m_failures = 0;
};

// The path made absolute against the current folder, with "/" separators.
std::string absolutePath(const std::string& path);

// The session of one command: the headless IDE with a console attached.
class Session {
public:
    // With a console of its own that prints to out.
    explicit Session(std::ostream& out);
    // With the caller's console, which must outlive the session.
    explicit Session(Console& console);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HeadlessIde& ide() const { return *m_services.ide(); }
    XProjectRegistry* projects() const;
    Project* active() const;
    Project* open(const std::string& path);
    std::string lastBuildStatus() { return m_console->lastStatus(); }
    Console& console() { return *m_console; }
    // A project still modified is saved before the tool ends.
    bool finish();

private:
    void start();
    static IdeServices::Options servicesOptions();

    std::unique_ptr<Console> m_ownConsole;
    Console* m_console;
    // Up: "commands running" with the state registry, then the core
    // configuration with the project model; down in the reverse order.
    IdeServices m_services{servicesOptions()};
};

}  // namespace projtool
