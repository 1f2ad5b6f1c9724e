// Checks the desktop tests make of what a window shows: which of its
// controls do not get the room their text needs, which overlap, and what the
// window library wrote on standard error meanwhile.
#pragma once
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace guitest {

// A control and why it counts as cut.
struct Clipped {
    wxWindow* window = nullptr;
    std::string what;
};

inline std::string describe(wxWindow* w) {
    std::ostringstream out;
    out << wxString(w->GetClassInfo()->GetClassName()).utf8_string() << " \"" << w->GetLabel().utf8_string() << "\" id "
        << w->GetId() << " at " << w->GetPosition().x << "," << w->GetPosition().y << " size " << w->GetSize().x << "x"
        << w->GetSize().y << " best " << w->GetBestSize().x << "x" << w->GetBestSize().y;
    return out.str();
}

// The controls with a text of their own (labels, check boxes, radio buttons,
// buttons, lists to choose from, one-line fields) shown under the window
// whose place is smaller than their best size, or empty, or not inside the
// window that holds them. Labels that cut their text on purpose (ellipsized
// or of a fixed size) are left out, as are fields, whose best width is only
// a default: they count when their height is short or their width is under
// their smallest size.
//
// A window a group box shows in its caption is placed by the box itself
// (where the window library says it stands means nothing): give those as
// placedByTheirBox.
inline std::vector<Clipped> clippedControls(wxWindow* top, const std::vector<wxWindow*>& placedByTheirBox = {}) {
    std::vector<Clipped> found;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren()) {
            if (!child->IsShown() || child->IsTopLevel()) continue;
            if (std::find(placedByTheirBox.begin(), placedByTheirBox.end(), child) != placedByTheirBox.end()) continue;
            walk(child);
            const wxSize size = child->GetSize();
            const wxSize best = child->GetBestSize();
            std::string why;
            const bool fixedLabel = dynamic_cast<wxStaticText*>(child) &&
                                    (child->HasFlag(wxST_ELLIPSIZE_END) || child->HasFlag(wxST_ELLIPSIZE_MIDDLE) ||
                                     child->HasFlag(wxST_ELLIPSIZE_START) || child->HasFlag(wxST_NO_AUTORESIZE));
            if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && !field->IsMultiLine()) {
                const wxSize least = child->GetMinSize();
                if (size.y < best.y || (least.x > 0 && size.x < least.x) || size.x <= 0) why = "field cut";
            } else if (!fixedLabel && (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                                       dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxButton*>(child) ||
                                       dynamic_cast<wxChoice*>(child))) {
                if (!child->GetLabel().empty() || dynamic_cast<wxChoice*>(child))
                    if (size.x < best.x || size.y < best.y) why = "smaller than its text";
            }
            // Inside the window that holds it.
            const wxSize room = w->GetClientSize();
            const wxRect place = child->GetRect();
            if (why.empty() && (place.GetLeft() < 0 || place.GetTop() < 0 || place.GetRight() >= room.x + 1 ||
                                place.GetBottom() >= room.y + 1))
                why = "outside its parent";
            if (!why.empty()) found.push_back({child, why + ": " + describe(child)});
        }
    };
    walk(top);
    return found;
}

// The first window under top, shown or not, for which the test holds.
inline wxWindow* findUnder(wxWindow* top, const std::function<bool(wxWindow*)>& test) {
    for (wxWindow* child : top->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (test(child)) return child;
        if (wxWindow* inner = findUnder(child, test)) return inner;
    }
    return nullptr;
}

inline std::string listed(const std::vector<Clipped>& clipped) {
    std::string text;
    for (const Clipped& c : clipped) text += "  " + c.what + "\n";
    return text;
}

// Passes when clippedControls() finds no control under top that is cut; a
// failure lists each one and why.
inline ::testing::AssertionResult nothingClipped(wxWindow* top, const std::vector<wxWindow*>& placedByTheirBox = {}) {
    const std::vector<Clipped> clipped = clippedControls(top, placedByTheirBox);
    if (clipped.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cut controls:\n" << listed(clipped);
}

// The pairs of the windows given whose rectangles overlap.
inline std::string overlapping(const std::vector<wxWindow*>& windows) {
    std::string text;
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (std::size_t j = i + 1; j < windows.size(); ++j)
            if (windows[i]->IsShown() && windows[j]->IsShown() &&
                windows[i]->GetRect().Intersects(windows[j]->GetRect()))
                text += "  " + describe(windows[i]) + "\n  overlaps " + describe(windows[j]) + "\n";
    return text;
}

// Standard error, taken into a file while the object lives (and copied back
// to the real one at the end, so a failing case still shows it).
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        std::string name = (std::filesystem::temp_directory_path() / "guicheck-stderr.XXXXXX").string();
        m_fd = ::mkstemp(name.data());
        if (m_fd < 0) return;
        m_path = name;
        m_saved = ::dup(2);
        ::dup2(m_fd, 2);
    }
    ~StderrCapture() {
        const std::string seen = text();
        restore();
        if (!seen.empty()) std::fputs(seen.c_str(), stderr);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // What was written so far.
    std::string text() const {
        std::fflush(stderr);
        if (m_path.empty()) return {};
        std::ifstream in(m_path);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The lines of the window library's complaints: GTK, GLib and GDK
    // warnings and criticals, and pixman's reports.
    std::string warnings() const {
        std::istringstream lines(text());
        std::string line, found;
        while (std::getline(lines, line))
            if (line.find("-WARNING") != std::string::npos || line.find("-CRITICAL") != std::string::npos ||
                line.find("pixman") != std::string::npos)
                found += line + "\n";
        return found;
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_fd);
        m_saved = -1;
    }
    int m_fd = -1;
    int m_saved = -1;
    std::string m_path;
};

}  // namespace guitest
