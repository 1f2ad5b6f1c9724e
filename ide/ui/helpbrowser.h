// HelpBrowser: the IDE's one front end to its help book. Every help request
// passes through it (Help Topics, F1 in dialogs, pages, bars and the hot-key
// window asking for a context number), and it checks that the book exists
// before it asks the viewer to open it: a missing book is reported with its
// name and folder at every request, and nothing opens.
//
// The viewer (the window toolkit's help window over the book) comes through
// a maker the program installs; it keeps one help session for every request
// and closes all its windows when the browser goes.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "uiseams.h"

class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    // Opens the book at its default page; false when nothing opened.
    virtual bool displayBook(const std::string& bookPath) = 0;
    // Opens the book at the page of a context number; false when the book
    // has no such number (or nothing opened).
    virtual bool displayContext(const std::string& bookPath, unsigned contextId) = 0;
    virtual void closeAll() = 0;
};

class HelpBrowser : public IHelpBrowser {
public:
    using ViewerMaker = std::function<std::unique_ptr<IHelpViewer>()>;
    static void setViewerMaker(ViewerMaker maker);

    HelpBrowser();
    ~HelpBrowser() override;
    HelpBrowser(const HelpBrowser&) = delete;
    HelpBrowser& operator=(const HelpBrowser&) = delete;

    // The book's file name and the folder that holds it (with its closing
    // separator).
    void setHelpFile(const std::string& fileName, const std::string& folder);
    const std::string& fileName() const { return m_fileName; }
    const std::string& folder() const { return m_folder; }
    std::string path() const { return m_folder + m_fileName; }

    // Whether the book exists; when not and report is set, the error "The
    // Help file %s could not be located in path %s".
    bool checkHelpFile(bool report);
    bool showTopic(const std::string& name);
    bool showHelpFile() override;
    bool showContext(unsigned contextId) override;

private:
    IHelpViewer* viewer();

    std::string m_fileName;
    std::string m_folder;
    std::unique_ptr<IHelpViewer> m_viewer;
};

// The application's help request, as F1 in the main window makes it. The
// frame's own request (its help id on the resource base) depends on where
// it was made: in print preview it opens the preview's topic; with another
// of the IDE's windows active, the docking windows' topic when that window
// is a floating docking window, else the main window's; in the main window
// it stays the frame's own.
enum : unsigned {
    kFrameHelpContext = 0x20000 + 128,
    kPrintPreviewHelpContext = 111111,
    kFloatingWindowHelpContext = 159754,
    kOtherWindowHelpContext = 159755,
};

struct HelpRequestPlace {
    bool printPreview = false;       // a print preview is up
    bool otherWindowActive = false;  // the active window is not the main window
    bool floatingWindow = false;     // ... and it is a floating docking window
};

unsigned mapFrameHelpContext(unsigned contextId, const HelpRequestPlace& place);

// Shows the request's (mapped) topic; when the book has none, the topic of
// the request as made; when neither, the book's front page. False when
// nothing could be shown (a missing book is reported once).
bool showApplicationHelp(IHelpBrowser& help, unsigned contextId, const HelpRequestPlace& place);
