// The memory window's context menu: Fill Memory, Save To File, Load From
// File, Show CRC and Print, the dialogs as thin views of their presenters.
#include "memorymenuwx.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "baseeditctrl.h"
#include "commandmenu.h"
#include "memorydialogs.h"
#include "memorydisplay.h"

namespace {

std::function<void(wxWindow*, int)>& crcDialog() {
    static std::function<void(wxWindow*, int)> dialog;
    return dialog;
}

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

enum { kFill = 32977, kSave = 32978, kLoad = 33016, kCrc = 33045 };

// A modal dialog of labelled rows with OK and Cancel; OK closes it only
// when accept() agrees.
class FormDialog : public wxDialog {
public:
    explicit FormDialog(wxWindow* parent, const char* title)
        : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        m_grid = new wxFlexGridSizer(3, 4, 8);
        m_grid->AddGrowableCol(1);
    }
    wxTextCtrl* addText(const char* label, const std::string& value, bool browse = false) {
        m_grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* box = new wxTextCtrl(this, wxID_ANY, wx(value), wxDefaultPosition, wxSize(220, -1));
        m_grid->Add(box, 1, wxEXPAND);
        if (browse) {
            auto* button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(32, -1));
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
                if (browsed) browsed();
            });
            m_grid->Add(button);
        } else {
            m_grid->AddSpacer(0);
        }
        return box;
    }
    wxRadioBox* addChoice(const char* label, const wxArrayString& items, int chosen) {
        auto* box =
            new wxRadioBox(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, items, 0, wxRA_SPECIFY_COLS);
        box->SetSelection(chosen);
        m_grid->AddSpacer(0);
        m_grid->Add(box, 1, wxEXPAND);
        m_grid->AddSpacer(0);
        return box;
    }
    int run(std::function<bool()> accept) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_grid, 1, wxEXPAND | wxALL, 10);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        Bind(
            wxEVT_BUTTON,
            [this, accept](wxCommandEvent&) {
                if (accept()) EndModal(wxID_OK);
            },
            wxID_OK);
        return ShowModal();
    }
    std::function<void()> browsed;

private:
    wxFlexGridSizer* m_grid;
};

std::string browseFile(wxWindow* parent, const std::string& title, const XPromptFileFilters& filters,
                       const std::string& current) {
    wxString wildcard;
    for (const XPromptFileFilter& f : filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wx(f.description) + "|" + wx(f.patterns);
    }
    wxFileDialog dialog(parent, wx(title), "", wx(current), wildcard, wxFD_OPEN);
    return dialog.ShowModal() == wxID_OK ? utf8(dialog.GetPath()) : current;
}

// The file name with its browse button, and the file format, as the save
// and load dialogs both ask for them.
template <class FileDialogPresenter>
wxTextCtrl* addFileField(FormDialog& dialog, FileDialogPresenter& d) {
    wxTextCtrl* file = dialog.addText("File Name:", d.fileName, true);
    dialog.browsed = [&dialog, &d, file] {
        d.setChosenFile(browseFile(&dialog, d.browseTitle(), d.browseFilters(), utf8(file->GetValue())));
        file->ChangeValue(wx(d.fileName));
    };
    return file;
}

wxRadioBox* addFormatChoice(FormDialog& dialog, int format) {
    wxArrayString formats;
    for (const char* f : {"Text", "Hex", "Binary"}) formats.Add(f);
    return dialog.addChoice("File Format", formats, format);
}

class WxMemoryDialogs : public MemoryDialogs {
public:
    explicit WxMemoryDialogs(wxWindow* parent) : m_parent(parent) {}

    bool askFill(FillMemoryRequest& r) override {
        FillMemoryDlg d;
        d.fillValue = r.value;
        d.startText = r.startText;
        d.endText = r.endText;
        d.valueDigits = r.valueDigits;
        d.lowLimit = r.lower;
        d.highLimit = r.upper;
        d.addressDigits = r.addressDigits;
        d.buildPresets();
        d.initDialog();
        FormDialog dialog(m_parent, "Fill Memory");
        const int ids[] = {FillMemoryDlg::kFF, FillMemoryDlg::k7F, FillMemoryDlg::k00, FillMemoryDlg::kOther};
        wxArrayString items;
        for (int id : ids) items.Add(id == FillMemoryDlg::kOther ? wxString("Other") : wx(d.presetValues[id]));
        int chosen = 3;
        for (int i = 0; i < 4; ++i)
            if (ids[i] == d.checkedButton()) chosen = i;
        wxRadioBox* value = dialog.addChoice("Fill Value", items, chosen);
        wxTextCtrl* other = dialog.addText("Other:", d.otherValueText);
        other->Enable(d.otherBoxEnabled());
        value->Bind(wxEVT_RADIOBOX, [&](wxCommandEvent&) {
            d.chooseButton(ids[value->GetSelection()]);
            other->Enable(d.otherBoxEnabled());
        });
        wxTextCtrl* start = dialog.addText("Start Address (Hex):", d.startText);
        wxTextCtrl* end = dialog.addText("End Address (Hex):", d.endText);
        if (dialog.run([&] {
                d.otherValueText = utf8(other->GetValue());
                d.startText = utf8(start->GetValue());
                d.endText = utf8(end->GetValue());
                return d.onOk();
            }) != wxID_OK)
            return false;
        r.value = d.fillValue;
        r.startText = d.startText;
        r.endText = d.endText;
        return true;
    }

    bool askSave(SaveMemoryRequest& r) override {
        MemoryToFileDlg d;
        d.fileFormat = r.format;
        d.startText = r.startText;
        d.endText = r.endText;
        d.lowLimit = r.lower;
        d.highLimit = r.upper;
        d.addressDigits = r.addressDigits;
        d.bytesPerLine = r.valuesPerLine;
        d.prepare();
        d.initDialog();
        FormDialog dialog(m_parent, "Save To File");
        wxTextCtrl* file = addFileField(dialog, d);
        wxRadioBox* format = addFormatChoice(dialog, d.fileFormat);
        wxTextCtrl* start = dialog.addText("Start Address (Hex):", d.startText);
        wxTextCtrl* end = dialog.addText("End Address (Hex):", d.endText);
        const int counts[] = {8, 16, 32, 64, 0};
        wxArrayString perLine;
        for (const char* f : {"8", "16", "32", "64", "Other"}) perLine.Add(f);
        int chosen = 4;
        for (int i = 0; i < 4; ++i)
            if (counts[i] == d.checkedPerLine()) chosen = i;
        wxRadioBox* bytes = dialog.addChoice("Bytes Per Line", perLine, chosen);
        wxTextCtrl* other = dialog.addText("Other:", d.otherBytesText);
        auto apply = [&] {
            start->Enable(d.startBoxEnabled());
            start->ChangeValue(wx(d.startText));
            bytes->Enable(d.bytesGroupEnabled());
            other->Enable(d.bytesGroupEnabled() && d.otherBoxEnabled());
            other->ChangeValue(wx(d.otherBytesText));
        };
        apply();
        auto take = [&] {
            d.fileName = utf8(file->GetValue());
            d.startText = utf8(start->GetValue());
            d.endText = utf8(end->GetValue());
            d.otherBytesText = utf8(other->GetValue());
        };
        format->Bind(wxEVT_RADIOBOX, [&](wxCommandEvent&) {
            take();
            d.chooseFormat(format->GetSelection());
            apply();
        });
        bytes->Bind(wxEVT_RADIOBOX, [&](wxCommandEvent&) {
            take();
            d.choosePerLine(counts[bytes->GetSelection()]);
            apply();
        });
        if (dialog.run([&] {
                take();
                return d.onOk();
            }) != wxID_OK)
            return false;
        r.format = d.fileFormat;
        r.fileName = d.fileName;
        r.startText = d.startText;
        r.endText = d.endText;
        r.valuesPerLine = d.bytesPerLine;
        return true;
    }

    bool askLoad(LoadMemoryRequest& r) override {
        FileToMemoryDlg d;
        d.fileFormat = r.format;
        d.startText = r.startText;
        d.lowLimit = r.lower;
        d.highLimit = r.upper;
        d.addressDigits = r.addressDigits;
        d.computeLimit();
        d.initDialog();
        FormDialog dialog(m_parent, "Load From File");
        wxTextCtrl* file = addFileField(dialog, d);
        wxRadioBox* format = addFormatChoice(dialog, d.fileFormat);
        wxTextCtrl* start = dialog.addText("Start Address (Hex):", d.startText);
        start->Enable(d.startBoxEnabled());
        format->Bind(wxEVT_RADIOBOX, [&](wxCommandEvent&) {
            d.startText = utf8(start->GetValue());
            d.chooseFormat(format->GetSelection());
            start->ChangeValue(wx(d.startText));
            start->Enable(d.startBoxEnabled());
        });
        if (dialog.run([&] {
                d.fileName = utf8(file->GetValue());
                d.startText = utf8(start->GetValue());
                return d.onOk();
            }) != wxID_OK)
            return false;
        r.format = d.fileFormat;
        r.fileName = d.fileName;
        r.startText = d.startText;
        return true;
    }

    void showCrc(int blockSize) override {
        if (crcDialog()) crcDialog()(m_parent, blockSize);
    }

    void setStatus(const std::string&) override {}

private:
    wxWindow* m_parent;
};

}  // namespace

void setMemoryCrcDialog(std::function<void(wxWindow*, int)> dialog) { crcDialog() = std::move(dialog); }

void showMemoryContextMenu(wxWindow* window, MemoryBar& bar) {
    const MemoryMenuState state = bar.contextMenu();
    if (!state.shown) return;
    CommandMenu menu;
    menu.append(kFill, "&Fill Memory")->Enable(state.fill);
    menu.append(kSave, "&Save To File")->Enable(state.save);
    menu.append(kLoad, "&Load From File")->Enable(state.load);
    if (state.crc) menu.append(kCrc, "Show CRC");
    menu.append(wxID_PRINT, "&Print");
    const int chosen = menu.popup(window);
    WxMemoryDialogs dialogs(window);
    switch (chosen) {
        case kFill: bar.fillMemory(dialogs); break;
        case kSave: bar.saveMemoryToFile(dialogs); break;
        case kLoad: bar.loadMemoryFromFile(dialogs); break;
        case kCrc: bar.showCrc(dialogs); break;
        case wxID_PRINT: {
            RichEditPrintout printout(wx(bar.title()), bar.edit().text(), window->GetFont());
            wxPrinter printer;
            printer.Print(window, &printout, true);
            break;
        }
        default: break;
    }
}
