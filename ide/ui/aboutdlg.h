// AboutDlg: the About box's presenter. It shows the product's version line
// and the installed target family, and lists the installed components with
// their versions: the version collector runs every tool of the family with
// its version switch and asks every driver library for its banner, and each
// piece of their output crosses from the pipe's reader thread to the
// user-interface thread as a posted message, where it is added to the list
// with the empty lines taken out.
#pragma once
#include <memory>
#include <string>

#include "uitoolkit.h"
#include "xpipedoutput.h"

class VersionInfo;
class AboutDlg;

class IAboutView {
public:
    virtual ~IAboutView() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setVersionLine(const std::string& text) = 0;
    // The component list's text (lines end in CR LF inside it).
    virtual void setComponentText(const std::string& text) = 0;
};

class AboutDlgPipedOutputListener final : public IPipedOutputListener {
public:
    explicit AboutDlgPipedOutputListener(AboutDlg* dialog) : m_dialog(dialog) {}
    // On the pipe's reader thread: a copy of the text is posted to the
    // dialog; the window is never touched here.
    void onOutput(const std::string& text) override;

private:
    AboutDlg* m_dialog;
};

class AboutDlg {
public:
    static constexpr int kTemplateId = 100;

    AboutDlg();
    ~AboutDlg();
    AboutDlg(const AboutDlg&) = delete;
    AboutDlg& operator=(const AboutDlg&) = delete;

    // The caption "Velmora - <display target>", the version line, then the
    // collection (which returns when every program has answered or its
    // wait ran out).
    bool onInitDialog(IAboutView* view);
    // On the user-interface thread: one piece of the collected text.
    void onVersionText(const std::string& text);
    // Posts a piece to the user-interface thread (any thread).
    void postVersionText(const std::string& text);
    // The dialog goes: the collector first, then the listener.
    void onClose();

    const std::string& caption() const { return m_caption; }
    const std::string& versionLine() const { return m_versionLine; }
    const std::string& componentText() const { return m_components; }

    // The list with a piece added: the piece and a line end appended, every
    // empty line taken out and the line ends at the end stripped.
    static std::string appendVersionText(const std::string& list, const std::string& piece);

private:
    IAboutView* m_view = nullptr;
    std::string m_caption, m_versionLine, m_components;
    std::unique_ptr<AboutDlgPipedOutputListener> m_listener;
    std::unique_ptr<VersionInfo> m_collector;
    UiQueue<std::string> m_posted;
};
