// ProgressDlg: the small modeless window of a long operation's progress: a
// text line, a progress bar and an optional Cancel button. The operation
// runs on the user-interface thread while it shows, so every change of the
// display also lets the pending window messages through, and the operation
// asks the dialog whether the user cancelled (Cancel or Escape, which never
// close the window).
#pragma once
#include <memory>
#include <string>

struct UiRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const UiRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void show(bool visible) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setRange(int low, int high) = 0;
    virtual void setStep(int step) = 0;
    virtual void setPos(int pos) = 0;
    virtual int getPos() = 0;
    virtual void setText(const std::string& text) = 0;
    virtual std::string getText() = 0;
    // The client area and the Cancel button's size.
    virtual UiRect clientRect() = 0;
    virtual void buttonSize(int& width, int& height) = 0;
    virtual void placeControls(const UiRect& text, const UiRect& bar, const UiRect& button, bool showButton) = 0;
};

class ProgressDlg {
public:
    // Range 0 to 100, step 1; the window is made through the toolkit.
    ProgressDlg(const std::string& title, bool cancellable);
    ~ProgressDlg();
    ProgressDlg(const ProgressDlg&) = delete;
    ProgressDlg& operator=(const ProgressDlg&) = delete;

    void show(bool visible);
    bool setRange(int low, int high);
    void setStep(int step);
    int getPos() const;
    bool setPos(int pos);
    void stepIt();
    void setText(const std::string& text);
    // Lets the pending messages through, then answers the flag.
    bool isCancelled();
    void resetCancel() { m_cancelled = false; }
    // Cancel button and Escape: the flag, the dialog stays.
    void onCancel();
    // After the window's size changed.
    void onSize();

    // The title the window shows now: the base title and " [cancelled]" or
    // " [n%]".
    std::string titleText() const;
    // The controls' places in a client area (the client shrunk by 2 pixels;
    // Cancel in the bottom right corner, the bar in its row, the text above).
    static void computeLayout(const UiRect& client, int buttonWidth, int buttonHeight, bool cancellable, UiRect& text,
                              UiRect& bar, UiRect& button);

    IProgressView* view() const { return m_view.get(); }
    bool cancellable() const { return m_cancellable; }
    const std::string& baseTitle() const { return m_title; }

private:
    void refresh();
    void dispatchMessages();
    void layout();

    std::string m_title;
    bool m_cancellable;
    int m_low = 0, m_high = 100;
    int m_step = 1;
    bool m_cancelled = false;
    std::unique_ptr<IProgressView> m_view;
};
