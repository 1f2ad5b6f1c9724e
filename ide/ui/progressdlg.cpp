// The progress dialog.
#include "progressdlg.h"

#include "uitoolkit.h"

ProgressDlg::ProgressDlg(const std::string& title, bool cancellable) : m_title(title), m_cancellable(cancellable) {
    // Without a toolkit or a view the later display calls are skipped, getPos() answers the low
    // end and the cancel flag still works.
    if (uiToolkit()) m_view = uiToolkit()->createProgressView(*this);
    if (m_view) {
        m_view->setRange(m_low, m_high);
        m_view->setStep(m_step);
        layout();
    }
}

ProgressDlg::~ProgressDlg() {
    if (m_view) m_view->show(false);
}

void ProgressDlg::show(bool visible) {
    if (m_view) m_view->show(visible);
}

bool ProgressDlg::setRange(int low, int high) {
    // An empty or reversed range is refused, which also keeps the divisor in titleText() above
    // zero.
    if (low >= high) return false;
    m_low = low;
    m_high = high;
    if (m_view) m_view->setRange(low, high);
    return true;
}

void ProgressDlg::setStep(int step) {
    m_step = step;
    if (m_view) m_view->setStep(step);
}

int ProgressDlg::getPos() const { return m_view ? m_view->getPos() : m_low; }

bool ProgressDlg::setPos(int pos) {
    if (!m_view || pos < m_low || pos > m_high) return false;
    // An unchanged position succeeds without a refresh, so such a call lets no messages through.
    if (pos != m_view->getPos()) {
        m_view->setPos(pos);
        refresh();
    }
    return true;
}

// With the range 0 to 100 and step 5, position 98 goes to 103 and wraps to 3.
void ProgressDlg::stepIt() {
    if (!m_view) return;
    int pos = m_view->getPos() + m_step;
    // The bar wraps to its low end past the high end, as a progress bar does.
    if (pos > m_high) pos = m_low + (pos - m_high);
    m_view->setPos(pos);
    refresh();
}

void ProgressDlg::setText(const std::string& text) {
    if (!m_view) return;
    const std::string current = m_view->getText();
    // A text already shown needs no refresh; an empty current text is never taken as a match, so
    // setting empty over empty still refreshes.
    if (!current.empty() && current == text) return;
    m_view->setText(text);
    refresh();
}

bool ProgressDlg::isCancelled() {
    // The pump comes first because a press of Cancel may still be waiting as a message.
    dispatchMessages();
    return m_cancelled;
}

void ProgressDlg::onCancel() { m_cancelled = true; }

void ProgressDlg::onSize() { layout(); }

std::string ProgressDlg::titleText() const {
    if (m_cancelled) return m_title + " [cancelled]";
    const int p = getPos();
    // Integer division cuts the fraction: position 2 in a range 0 to 3 shows 66%. At the low end
    // no figure is shown.
    if (p > m_low) return m_title + " [" + std::to_string((p - m_low) * 100 / (m_high - m_low)) + "%]";
    return m_title;
}

void ProgressDlg::refresh() {
    if (m_view) m_view->setTitle(titleText());
    dispatchMessages();
}

// Once the flag is set nothing more is pumped here until resetCancel() clears it.
void ProgressDlg::dispatchMessages() {
    // Escape reaches onCancel through the window itself; each pending message
    // goes through until the flag is set or none is left.
    while (!m_cancelled && uiToolkit()) {
        const int n = uiToolkit()->pumpMessages(1);
        if (n <= 0) break;
    }
}

// A client of 200 by 60 with a 50 by 20 button gives the button (148, 38, 198, 58), the bar (2,
// 38, 146, 58) and the text (2, 2, 198, 36). Without Cancel the bar runs on to 198; the button's
// place is worked out all the same.
void ProgressDlg::computeLayout(const UiRect& client, int buttonWidth, int buttonHeight, bool cancellable, UiRect& text,
                                UiRect& bar, UiRect& button) {
    const UiRect r{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
    button = {r.right - buttonWidth, r.bottom - buttonHeight, r.right, r.bottom};
    bar = {r.left, button.top, cancellable ? button.left - 2 : r.right, button.bottom};
    text = {r.left, r.top, r.right, button.top - 2};
}

void ProgressDlg::layout() {
    if (!m_view) return;
    int w = 0, h = 0;
    m_view->buttonSize(w, h);
    UiRect text, bar, button;
    computeLayout(m_view->clientRect(), w, h, m_cancellable, text, bar, button);
    m_view->placeControls(text, bar, button, m_cancellable);
    refresh();
}
