// The Flash Loader's external flash on the test's virtual display, over the
// test driver's chips: the device tree holds the database's manufacturers
// with the stored device ticked and its Flash Base and Units shown; a click
// on another device ticks it in place of the first, and Enter in Flash Base
// commits it without pressing a button. The steps run in the
// window's own loop once it shows, each waiting for its effect. Pictures of
// the opened and the clicked state.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "driverflash_fixture.h"
#include "flashloaderdlg.h"
#include "flashloaderwx.h"
#include "guitest.h"

using namespace progtest;

namespace {

// The shown Flash Loader window, or null.
wxDialog* flashLoaderWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetTitle().StartsWith("Flash Loader"))
            return d;
    return nullptr;
}

template <class T>
T* childOf(wxWindow* parent, const std::function<bool(T*)>& wanted = nullptr) {
    for (wxWindow* w : parent->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(w); t && (!wanted || wanted(t))) return t;
        if (T* found = childOf<T>(w, wanted)) return found;
    }
    return nullptr;
}

// The device item by its manufacturer's and its own text.
wxTreeItemId deviceItem(wxTreeCtrl* tree, const wxString& maker, const wxString& device) {
    wxTreeItemIdValue a, b;
    const wxTreeItemId root = tree->GetRootItem();
    for (wxTreeItemId m = tree->GetFirstChild(root, a); m.IsOk(); m = tree->GetNextChild(root, a)) {
        if (tree->GetItemText(m) != maker) continue;
        for (wxTreeItemId d = tree->GetFirstChild(m, b); d.IsOk(); d = tree->GetNextChild(m, b))
            if (tree->GetItemText(d) == device) return d;
    }
    return {};
}

bool ticked(wxTreeCtrl* tree, const wxString& maker, const wxString& device) {
    const wxTreeItemId item = deviceItem(tree, maker, device);
    return item.IsOk() && tree->GetItemImage(item) == 0;
}

class FlashExternalWindowTest : public DriverFlash {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        externalFlashData();
        startVexa();
        useChips();
    }
};

TEST_F(FlashExternalWindowTest, TheTreeTicksTheStoredDeviceAndAClickTicksAnother) {
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    // Both units answer with the same identity: the status log says so once.
    {
        const std::string log = d.operations.log(), found = "Found Manuf 0x01 Device ID 0xA4 (Acme AX29)";
        const size_t at = log.find(found);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(found, at + 1), std::string::npos) << log;
    }
    bool opened = false, clicked = false, labelsWhole = false, committed = false, stillOpen = false, typed = false;
    std::string seen;  // what the window showed, for a failure's message
    wxString base, units;
    bool baseEnabled = false, unitsEnabled = false;
    wxTheApp->CallAfter([&] {
        wxDialog* window = nullptr;
        if (!guitest::waitFor([&] { return (window = flashLoaderWindow()) != nullptr; }, 20000)) return;
        if (guitest::findWindow("^Flash Loader", 20000).empty()) return;
        // The external-flash box holds the tree, the base edit and the units.
        auto* tree = childOf<wxTreeCtrl>(window);
        wxWindow* box = tree ? tree->GetParent() : nullptr;
        auto* baseEdit = box ? childOf<wxTextCtrl>(box) : nullptr;
        auto* unitsChoice = box ? childOf<wxChoice>(box) : nullptr;
        if (!tree || !baseEdit || !unitsChoice) seen = "no tree, base or units";
        if (tree && baseEdit && unitsChoice) {
            // Both labels whole, not cut off.
            labelsWhole = true;
            for (const char* label : {"Flash Base:", "Units:"}) {
                auto* text = childOf<wxStaticText>(box, [&](wxStaticText* t) { return t->GetLabel() == label; });
                labelsWhole = labelsWhole && text && text->GetSize().x >= text->GetBestSize().x;
            }
            wxTreeItemIdValue cookie;
            std::vector<wxString> makers;
            const wxTreeItemId root = tree->GetRootItem();
            for (wxTreeItemId m = tree->GetFirstChild(root, cookie); m.IsOk(); m = tree->GetNextChild(root, cookie))
                makers.push_back(tree->GetItemText(m));
            for (const wxString& m : makers) seen += m.utf8_string() + " ";
            seen += ticked(tree, "Acme", "AX29") ? "AX29 ticked" : "AX29 not ticked";
            opened = makers == std::vector<wxString>{"Zeta", "Acme"} && ticked(tree, "Acme", "AX29") &&
                     !ticked(tree, "Acme", "AX29J");
            base = baseEdit->GetValue();
            units = unitsChoice->GetStringSelection();
            baseEnabled = baseEdit->IsEnabled();
            unitsEnabled = unitsChoice->IsEnabled();
            guitest::saveScreenshot("flashexternal-01-opened");

            // A real click on AX29J, at its place on the screen.
            wxRect place;
            const wxTreeItemId other = deviceItem(tree, "Acme", "AX29J");
            if (other.IsOk() && tree->GetBoundingRect(other, place, true)) {
                const wxPoint at =
                    tree->ClientToScreen(place.GetPosition() + wxPoint(place.width / 2, place.height / 2));
                guitest::clickAt(at.x, at.y);
                clicked = guitest::waitFor(
                    [&] { return ticked(tree, "Acme", "AX29J") && !ticked(tree, "Acme", "AX29"); }, 20000);
                guitest::saveScreenshot("flashexternal-02-clicked");
            }

            // Enter in Flash Base commits the base and presses no button:
            // the window stays open.
            const wxPoint field = baseEdit->GetScreenRect().GetPosition() + wxPoint(10, baseEdit->GetSize().y / 2);
            guitest::clickAt(field.x, field.y);
            guitest::waitFor([&] { return baseEdit->HasFocus(); }, 20000);
            guitest::xdotool({"key", "ctrl+a"});
            guitest::waitFor([&] { return baseEdit->GetStringSelection() == baseEdit->GetValue(); }, 20000);
            // Typed as a user would, a letter in lower case: kept in order,
            // raised to upper case.
            guitest::xdotool({"type", "--delay", "20", "4a0000"});
            typed = guitest::waitFor([&] { return baseEdit->GetValue() == "4A0000"; }, 20000);
            if (!typed) seen = "Flash Base holds " + baseEdit->GetValue().utf8_string();
            guitest::xdotool({"key", "Return"});
            committed = guitest::waitFor([&] { return flash()->getExtFlashAddress() == 0x4A0000; }, 20000);
            stillOpen = window->IsShown() && window->IsModal();
        }
        if (window->IsModal()) window->EndModal(wxID_CANCEL);
    });
    runFlashLoaderWindow(nullptr, d);

    ASSERT_TRUE(opened) << seen;
    EXPECT_EQ(base, "400000");
    EXPECT_EQ(units, "2");
    EXPECT_TRUE(baseEnabled);
    EXPECT_TRUE(unitsEnabled);
    EXPECT_TRUE(labelsWhole);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(flash()->getExtFlashDevice(), "AX29J");
    EXPECT_TRUE(flash()->isUsingExternalFlash());
    EXPECT_TRUE(typed) << seen;
    EXPECT_TRUE(committed);
    EXPECT_TRUE(stillOpen);
}

}  // namespace
