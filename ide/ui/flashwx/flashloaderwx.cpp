// The Flash Loader window, a thin view of FlashLoaderDlg: the programming
// file, the internal-flash item, the block list, the options, the operation
// buttons and the status log.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/treectrl.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <map>

#include "commandtable.h"
#include "flashloaderdlg.h"
#include "flashloaderwx.h"
#include "upperedit.h"
#include "flashtoolswx.h"
#include "mainframe.h"
#include "memoryviewwx.h"
#include "optionbitswx.h"
#include "outputbar.h"
#include "statuslog.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "xappoptions.h"
#include "xcore.h"

namespace {

// Lays out the Flash Loader dialog and keeps its controls in step with FlashLoaderDlg, which holds
// the state and does the work. Most handlers follow one cycle: take() copies the controls into the
// presenter, a presenter method changes its data, and show() writes the data back. While show()
// runs, m_showing keeps the events it causes from starting another cycle. Text fields commit on
// Enter, and most of them on losing the focus too. The command at the end opens and initialises
// the presenter before the window runs, then saves one option and calls finish().
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// Ids for the popup menu of the block list. They must differ from each other and from wxID_NONE,
// which stands for a dismissed menu.
enum { kSelectAll = 1051, kDeselectAll = 1052 };

// Works on a presenter owned by the caller, which must outlive the window. The constructor leaves
// the controls without the presenter's values, so show() has to run once before ShowModal().
class FlashLoaderWindow : public wxDialog {
public:
    FlashLoaderWindow(wxWindow* parent, FlashLoaderDlg& d)
        : wxDialog(parent, wxID_ANY, "Flash Loader", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_d(d) {
        // Both callbacks capture this window and use it as parent, so the presenter can call them
        // only while the window exists.
        d.showMemory = [this](std::string& address) { return runMemoryView(this, address); };
        d.ask = [this](const std::string& question) {
            wxMessageDialog box(this, wx(question), "Flash Loader", wxYES_NO | wxICON_WARNING);
            return box.ShowModal() == wxID_YES;
        };
        auto* sizer = new wxBoxSizer(wxVERTICAL);

        // The programming file.
        auto* fileBox = new wxStaticBoxSizer(wxVERTICAL, this, "Flash File");
        auto* fileGrid = new wxFlexGridSizer(3, 4, 6);
        fileGrid->AddGrowableCol(1);
        m_file = new wxTextCtrl(fileBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(360, -1),
                                wxTE_PROCESS_ENTER);
        m_folder = new wxTextCtrl(fileBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(360, -1),
                                  wxTE_PROCESS_ENTER);
        auto* browse = new wxButton(fileBox->GetStaticBox(), wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
        m_offset = new wxTextCtrl(fileBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(90, -1),
                                  wxTE_PROCESS_ENTER);
        m_offset->SetMaxLength(6);
        m_fileLabel = new wxStaticText(fileBox->GetStaticBox(), wxID_ANY, "File:");
        fileGrid->Add(m_fileLabel, 0, wxALIGN_CENTER_VERTICAL);
        fileGrid->Add(m_file, 1, wxEXPAND);
        fileGrid->Add(browse);
        fileGrid->Add(new wxStaticText(fileBox->GetStaticBox(), wxID_ANY, "Path:"), 0, wxALIGN_CENTER_VERTICAL);
        fileGrid->Add(m_folder, 1, wxEXPAND);
        // An empty third cell completes the row. Without it the next label would slip into the
        // button column and shift the cells after it.
        fileGrid->AddSpacer(0);
        m_offsetLabel = new wxStaticText(fileBox->GetStaticBox(), wxID_ANY, "File Offset");
        fileGrid->Add(m_offsetLabel, 0, wxALIGN_CENTER_VERTICAL);
        fileGrid->Add(m_offset);
        fileGrid->AddSpacer(0);
        fileBox->Add(fileGrid, 1, wxEXPAND | wxALL, 4);
        sizer->Add(fileBox, 0, wxEXPAND | wxALL, 8);

        // The flash in use and its blocks.
        auto* middle = new wxBoxSizer(wxHORIZONTAL);
        auto* flashBox = new wxStaticBoxSizer(wxVERTICAL, this, "Flash Configuration");
        const wxString internalItem[] = {"Internal Flash"};
        // A check list with a single line, so index 0 means the internal flash wherever this
        // control is used.
        m_internal =
            new wxCheckListBox(flashBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(180, 34), 1, internalItem);
        m_crc = new wxButton(flashBox->GetStaticBox(), wxID_ANY, "CRC");
        flashBox->Add(m_internal, 0, wxEXPAND | wxALL, 4);
        flashBox->Add(m_crc, 0, wxALL, 4);
        m_optionBits = new wxButton(flashBox->GetStaticBox(), wxID_ANY, "&Optionbits");
        flashBox->Add(m_optionBits, 0, wxALL, 4);
        middle->Add(flashBox, 0, wxEXPAND | wxRIGHT, 8);
        // The external flash: the device database as a tree, the device in
        // use ticked, with its base address and units.
        m_externalBox = new wxStaticBoxSizer(wxVERTICAL, this, "External Flash");
        wxWindow* eb = m_externalBox->GetStaticBox();
        m_tree = new wxTreeCtrl(eb, wxID_ANY, wxDefaultPosition, wxSize(200, 120),
                                wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
        m_images = new wxImageList(16, 16, true, 3);
        // The order fixes the image numbers: 0 is the ticked box and 1 the empty one.
        // showExternal() passes these numbers when it adds the devices.
        for (int ticked : {1, 0}) {
            wxBitmap mark(16, 16);
            {
                // The inner block ends the life of the device context before the bitmap is added
                // to the image list. A bitmap still selected into a wxMemoryDC must not be used
                // elsewhere.
                wxMemoryDC dc(mark);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(1, 1, 14, 14),
                                                     ticked ? int(wxCONTROL_CHECKED) : 0);
            }
            m_images->Add(mark);
        }
        // Assigning, unlike setting, makes the tree the owner of the list, so this class must not
        // delete m_images.
        m_tree->AssignImageList(m_images);
        m_externalBox->Add(m_tree, 1, wxEXPAND | wxALL, 4);
        m_autoDetect = new wxCheckBox(eb, wxID_ANY, "Automatically Detect Device");
        m_externalBox->Add(m_autoDetect, 0, wxALL, 4);
        auto* baseRow = new wxBoxSizer(wxHORIZONTAL);
        m_baseLabel = new wxStaticText(eb, wxID_ANY, "Flash Base:");
        m_base = new wxTextCtrl(eb, wxID_ANY, "", wxDefaultPosition, wxSize(80, -1), wxTE_PROCESS_ENTER);
        m_base->SetMaxLength(6);
        keepUpperCase(m_base);
        m_unitsLabel = new wxStaticText(eb, wxID_ANY, "Units:");
        const wxString counts[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        // The entry for n units has index n - 1: three units are selection 2. Reading the control
        // adds one and writing it subtracts one; the serial size below works the same way.
        m_units = new wxChoice(eb, wxID_ANY, wxDefaultPosition, wxDefaultSize, 8, counts);
        baseRow->Add(m_baseLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        baseRow->Add(m_base, 0, wxRIGHT, 8);
        baseRow->Add(m_unitsLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        baseRow->Add(m_units);
        m_externalBox->Add(baseRow, 0, wxALL, 4);
        middle->Add(m_externalBox, 0, wxEXPAND | wxRIGHT, 8);
        // Several lines can be selected at once. Line i of this list is entry i of m_d.blocks, and
        // show() and blocksChanged() depend on that.
        m_blocks = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(360, 140), 0, nullptr, wxLB_MULTIPLE);
        middle->Add(m_blocks, 1, wxEXPAND);
        sizer->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

        // Serialization.
        auto* serialBox = new wxStaticBoxSizer(wxVERTICAL, this, "Serialization Controls");
        wxWindow* sb = serialBox->GetStaticBox();
        auto* placeRow = new wxBoxSizer(wxHORIZONTAL);
        m_serialEnable = new wxCheckBox(sb, wxID_ANY, "E&nable");
        m_infoPage = new wxCheckBox(sb, wxID_ANY, "Place in Info Page");
        m_nvds = new wxCheckBox(sb, wxID_ANY, "Place in NVDS");
        m_includeSerial = new wxCheckBox(sb, wxID_ANY, "Include Serial in Programming");
        for (wxCheckBox* box : {m_serialEnable, m_infoPage, m_nvds, m_includeSerial})
            placeRow->Add(box, 0, wxRIGHT, 12);
        serialBox->Add(placeRow, 0, wxALL, 4);
        auto* fieldRow = new wxBoxSizer(wxHORIZONTAL);
        auto* valueBox = new wxStaticBoxSizer(wxHORIZONTAL, sb, "Serial Value");
        m_serial = new wxTextCtrl(valueBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(190, -1),
                                  wxTE_PROCESS_ENTER);
        m_serial->SetMaxLength(20);
        keepUpperCase(m_serial);
        // wxRB_GROUP starts a group that the next radio button joins, so setting one of the two
        // clears the other. showSerial() relies on this and sets just the button that applies.
        m_decimal =
            new wxRadioButton(valueBox->GetStaticBox(), wxID_ANY, "Dec", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_hex = new wxRadioButton(valueBox->GetStaticBox(), wxID_ANY, "Hex");
        valueBox->Add(m_serial, 0, wxALL, 2);
        valueBox->Add(m_decimal, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
        valueBox->Add(m_hex, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
        auto* sizeLabel = new wxStaticText(valueBox->GetStaticBox(), wxID_ANY, "# Bytes");
        const wxString sizes[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        m_serialSize = new wxChoice(valueBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 8, sizes);
        valueBox->Add(sizeLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
        valueBox->Add(m_serialSize, 0, wxALL, 2);
        fieldRow->Add(valueBox, 0, wxRIGHT, 6);
        auto* addressBox = new wxStaticBoxSizer(wxHORIZONTAL, sb, "Address Hex");
        m_serialAddress = new wxTextCtrl(addressBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(90, -1),
                                         wxTE_PROCESS_ENTER);
        // Six hexadecimal digits reach up to FFFFFF.
        m_serialAddress->SetMaxLength(6);
        keepUpperCase(m_serialAddress);
        addressBox->Add(m_serialAddress, 0, wxALL, 2);
        fieldRow->Add(addressBox, 0, wxRIGHT, 6);
        auto* stepBox = new wxStaticBoxSizer(wxHORIZONTAL, sb, "Increment Dec (+/-)");
        m_serialStep = new wxTextCtrl(stepBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(130, -1),
                                      wxTE_PROCESS_ENTER);
        stepBox->Add(m_serialStep, 0, wxALL, 2);
        fieldRow->Add(stepBox, 0, wxRIGHT, 6);
        m_readSerial = new wxButton(sb, wxID_ANY, "Read Se&rial");
        m_burnSerial = new wxButton(sb, wxID_ANY, "&Burn Serial");
        fieldRow->Add(m_readSerial, 0, wxALIGN_BOTTOM | wxRIGHT, 4);
        fieldRow->Add(m_burnSerial, 0, wxALIGN_BOTTOM);
        serialBox->Add(fieldRow, 0, wxALL, 4);
        sizer->Add(serialBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

        // The options and the operations.
        auto* controls = new wxStaticBoxSizer(wxVERTICAL, this, "Flash File Controls");
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // Mnemonics, so that the keyboard reaches every operation.
        const std::pair<int, const char*> operations[] = {{FlashOperations::Erase, "&Erase"},
                                                          {FlashOperations::Program, "&Program"},
                                                          {FlashOperations::ProgramVerify, "Program and &Verify"},
                                                          {FlashOperations::Verify, "Ver&ify"},
                                                          {FlashOperations::Checksum, "Chec&ksum"},
                                                          {FlashOperations::Memory, "&Memory"}};
        for (const auto& [id, text] : operations) {
            auto* button = new wxButton(controls->GetStaticBox(), wxID_ANY, text);
            // The capture is written id = id because a structured binding cannot be captured by
            // its plain name before C++20.
            button->Bind(wxEVT_BUTTON, [this, id = id](wxCommandEvent&) { press(id); });
            buttons->Add(button, 0, wxRIGHT, 4);
            // The map lets show() find a button by its operation. CRC and the two serial buttons
            // have members of their own but go through press() as well.
            m_buttons[id] = button;
        }
        controls->Add(buttons, 0, wxALL, 4);
        auto* options = new wxBoxSizer(wxHORIZONTAL);
        m_eraseBefore = new wxCheckBox(controls->GetStaticBox(), wxID_ANY, "Erase Before Flashing");
        m_pageErase = new wxCheckBox(controls->GetStaticBox(), wxID_ANY, "Use Page Erase");
        m_closeWhenComplete = new wxCheckBox(controls->GetStaticBox(), wxID_ANY, "Close &Dialog when Complete");
        m_eraseInfoPage = new wxCheckBox(controls->GetStaticBox(), wxID_ANY, "Do Not Erase Info Page");
        for (wxCheckBox* box : {m_eraseBefore, m_pageErase, m_eraseInfoPage, m_closeWhenComplete})
            options->Add(box, 0, wxRIGHT, 12);
        controls->Add(options, 0, wxALL, 4);
        sizer->Add(controls, 0, wxEXPAND | wxALL, 8);

        auto* statusBox = new wxStaticBoxSizer(wxVERTICAL, this, "Status");
        m_log = new wxTextCtrl(statusBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(-1, 110),
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        statusBox->Add(m_log, 1, wxEXPAND | wxALL, 4);
        sizer->Add(statusBox, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        bottom->AddStretchSpacer();
        // There is no cancel button in this dialog, so wxWidgets sends Escape and the title bar's
        // close box to the button with wxID_OK.
        auto* close = new wxButton(this, wxID_OK, "Close");
        bottom->Add(close);
        sizer->Add(bottom, 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        // No default button: Enter in a field commits the field only.
        SetDefaultItem(nullptr);

        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseFile(); });
        // File and folder belong together: leaving either field reports both through fileLeft().
        for (wxTextCtrl* field : {m_file, m_folder}) {
            field->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
                // Skip() lets the control finish its own focus handling, which wxWidgets needs.
                // The commit waits in CallAfter() until the focus change is over, because show()
                // rewrites, hides and disables controls. The other fields below use the same
                // pattern.
                e.Skip();
                CallAfter([this] { fileLeft(); });
            });
            field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { fileLeft(); });
        }
        m_offset->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            CallAfter([this] { offsetLeft(); });
        });
        m_offset->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { offsetLeft(); });
        // A click on the box itself arrives here; a click on the text arrives as a selection in
        // the next handler, which removes the highlight and treats it the same. The whole line
        // thus works as a switch.
        m_internal->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { internalClicked(); });
        m_internal->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
            m_internal->Deselect(0);
            internalClicked();
        });
        m_blocks->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { blocksChanged(); });
        m_blocks->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
            wxMenu menu;
            menu.Append(kSelectAll, "&Select All");
            menu.Append(kDeselectAll, "&Deselect All");
            // A menu closed without a choice returns wxID_NONE, which matches neither id, so the
            // selection stays as it is.
            const int chosen = GetPopupMenuSelectionFromUser(menu);
            if (chosen == kSelectAll || chosen == kDeselectAll) {
                m_d.selectAll(chosen == kSelectAll);
                show();
            }
        });
        m_crc->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(FlashOperations::Crc); });
        // These options are stored directly, without take() and show(), because no other control
        // has to follow them.
        m_eraseBefore->Bind(wxEVT_CHECKBOX,
                            [this](wxCommandEvent&) { m_d.eraseBeforeBurn = m_eraseBefore->GetValue(); });
        m_pageErase->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_d.usePageErase = m_pageErase->GetValue(); });
        m_closeWhenComplete->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_d.operations.closeWhenComplete = m_closeWhenComplete->GetValue();
        });
        close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });

        m_optionBits->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // While an operation is running the button does nothing, so the sheet cannot open in
            // the middle of it.
            if (m_d.operations.busy()) return;
            runOptionbitsSheet(this);
            // What Program added to the result list shows now.
            m_d.operations.flushMessages(false);
            show();
        });
        m_readSerial->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(FlashOperations::ReadSerial); });
        m_burnSerial->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(FlashOperations::BurnSerial); });
        m_serialEnable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            serialChange([this] { m_d.serialEnableClicked(m_serialEnable->GetValue()); });
        });
        m_infoPage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            serialChange([this] { m_d.infoPageClicked(m_infoPage->GetValue()); });
        });
        m_nvds->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { serialChange([this] { m_d.nvdsClicked(m_nvds->GetValue()); }); });
        m_includeSerial->Bind(wxEVT_CHECKBOX,
                              [this](wxCommandEvent&) { m_d.includeSerialClicked(m_includeSerial->GetValue()); });
        m_eraseInfoPage->Bind(wxEVT_CHECKBOX,
                              [this](wxCommandEvent&) { m_d.eraseInfoPage = m_eraseInfoPage->GetValue(); });
        // Both radio buttons report through one method: true stands for decimal and false for
        // hexadecimal.
        m_decimal->Bind(wxEVT_RADIOBUTTON,
                        [this](wxCommandEvent&) { serialChange([this] { m_d.serialFormatClicked(true); }); });
        m_hex->Bind(wxEVT_RADIOBUTTON,
                    [this](wxCommandEvent&) { serialChange([this] { m_d.serialFormatClicked(false); }); });
        // Selection 0 is one byte and selection 7 is eight. take() has already stored the same
        // number in m_d.serialSize when serialSizeChosen() runs.
        m_serialSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            serialChange([this] { m_d.serialSizeChosen(m_serialSize->GetSelection() + 1); });
        });
        // Enter commits its field only: the dialog has no default button.
        m_serial->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { serialChange([this] { m_d.serialCommitted(); }); });
        m_serialAddress->Bind(wxEVT_TEXT_ENTER,
                              [this](wxCommandEvent&) { serialChange([this] { m_d.serialAddressLeft(); }); });
        m_serialAddress->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            CallAfter([this] { serialChange([this] { m_d.serialAddressLeft(); }); });
        });
        // Enter commits the increment as leaving it does.
        m_serialStep->Bind(wxEVT_TEXT_ENTER,
                           [this](wxCommandEvent&) { serialChange([this] { m_d.serialStepLeft(); }); });
        m_serialStep->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            CallAfter([this] { serialChange([this] { m_d.serialStepLeft(); }); });
        });
        m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
            // Rebuilding the tree can move its selection and raise this event; the flag tells that
            // from a click by the user.
            if (m_showing) return;
            // An item without an entry in the map has no maker or device behind it and is ignored.
            const auto found = m_treeItems.find(e.GetItem().GetID());
            if (found == m_treeItems.end()) return;
            const auto [maker, device] = found->second;
            // The tree is rebuilt after the click, outside its own event.
            CallAfter([this, maker = maker, device = device] {
                if (m_showing) return;
                take();
                m_d.deviceClicked(maker, device);
                show();
            });
        });
        m_autoDetect->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (m_showing) return;
            take();
            m_d.autoDetectClicked(m_autoDetect->GetValue());
            show();
        });
        m_base->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { baseLeft(); });
        m_base->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            CallAfter([this] { baseLeft(); });
        });
        // Unlike the serial size, the number of units is not part of take(), so it is handed over
        // here.
        m_units->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            if (m_showing) return;
            take();
            m_d.unitsChosen(m_units->GetSelection() + 1);
            show();
        });
    }

    // Writes the presenter's state into the controls. Texts are set with ChangeValue(), which
    // raises no event, and m_showing covers controls that do raise one. A return added between the
    // two assignments of the flag would leave it set, and the guarded handlers would then ignore
    // the user.
    void show() {
        m_showing = true;
        SetTitle(wx(m_d.title));
        m_file->ChangeValue(wx(m_d.fileName));
        m_folder->ChangeValue(wx(m_d.folder));
        m_offset->ChangeValue(wx(m_d.offsetText));
        // An offset has a meaning only while a flash is in use, internal or external, so the field
        // and its label come and go together.
        m_offset->Show(m_d.internalInUse || m_d.externalInUse);
        m_offsetLabel->Show(m_d.internalInUse || m_d.externalInUse);
        m_internal->Show(m_d.internalAvailable);
        m_internal->Check(0, m_d.internalInUse);
        m_crc->Show(m_d.crcShown);
        m_crc->Enable(m_d.internalInUse);
        showExternal();
        m_blocks->Clear();
        // A block that cannot be chosen is set off by two leading blanks: "Block 3" appears as "
        // Block 3". Clear() has also dropped the selection, so the next loop sets it again from
        // the presenter.
        for (const FlashBlockLine& line : m_d.blocks) m_blocks->Append(wx(line.enabled ? line.text : "  " + line.text));
        for (size_t i = 0; i < m_d.blocks.size(); ++i)
            if (m_d.blocks[i].selected) m_blocks->SetSelection(static_cast<int>(i));
        // operator[] would add a null pointer for an unknown id, so an operation named here must
        // also stand in the constructor's table of buttons.
        m_buttons[FlashOperations::Erase]->Enable(m_d.eraseEnabled);
        m_buttons[FlashOperations::Memory]->Enable(m_d.memoryEnabled);
        for (int id : {FlashOperations::Program, FlashOperations::ProgramVerify, FlashOperations::Verify})
            m_buttons[id]->Enable(m_d.programEnabled);
        // Checksum is shown or hidden as a whole, while the other operations stay visible and are
        // greyed.
        m_buttons[FlashOperations::Checksum]->Show(m_d.checksumShown);
        m_eraseBefore->SetValue(m_d.eraseBeforeBurn);
        m_pageErase->SetValue(m_d.usePageErase);
        m_closeWhenComplete->SetValue(m_d.operations.closeWhenComplete);
        m_eraseInfoPage->Show(m_d.eraseInfoPageShown);
        m_eraseInfoPage->SetValue(m_d.eraseInfoPage);
        m_optionBits->Show(m_d.optionBitsShown);
        m_optionBits->Enable(m_d.optionBitsShown);
        showSerial();
        // The log is replaced as a whole at each refresh, which puts the view back at the top; the
        // next line scrolls to the newest message.
        m_log->ChangeValue(logText(m_d.operations.log()));
        m_log->ShowPosition(m_log->GetLastPosition());
        // Several controls may have just appeared or vanished, so the sizers must share out the
        // space again while the flag is still set.
        Layout();
        m_showing = false;
    }

private:
    // Builds the device tree anew at each refresh. Item ids change with that, so the map is
    // cleared and filled along with the tree. Without external flash the box is hidden and its old
    // contents stay as they are.
    void showExternal() {
        // The last argument makes the search go into nested sizers. The external box lies inside
        // the middle row, so the top sizer would not find it otherwise.
        GetSizer()->Show(m_externalBox, m_d.externalAvailable, true);
        if (!m_d.externalAvailable) return;
        m_tree->DeleteAllItems();
        m_treeItems.clear();
        const wxTreeItemId root = m_tree->AddRoot("");
        wxTreeItemId chosen;
        for (size_t i = 0; i < m_d.deviceTree.size(); ++i) {
            const FlashMaker& maker = m_d.deviceTree[i];
            const wxTreeItemId item = m_tree->AppendItem(root, wx(maker.name));
            // Device -1 marks the line of a maker. The second maker's own line is {1, -1} and its
            // first device is {1, 0}; both forms reach deviceClicked() when the line is selected.
            m_treeItems[item.GetID()] = {static_cast<int>(i), -1};
            for (size_t k = 0; k < maker.devices.size(); ++k) {
                // Maker and device must both match, so no more than one line carries the tick.
                // With no device chosen, the invalid id in chosen stays and nothing is scrolled
                // to.
                const bool ticked = static_cast<int>(i) == m_d.chosenMaker && static_cast<int>(k) == m_d.chosenDevice;
                const wxTreeItemId device = m_tree->AppendItem(item, wx(maker.devices[k]), ticked ? 0 : 1);
                m_treeItems[device.GetID()] = {static_cast<int>(i), static_cast<int>(k)};
                if (ticked) chosen = device;
            }
            // Expanding has to wait until the devices have been added, as an item without children
            // cannot be opened.
            if (maker.expanded) m_tree->Expand(item);
        }
        // Besides scrolling, EnsureVisible() opens the maker above the device, even if that maker
        // is not marked as expanded.
        if (chosen.IsOk()) m_tree->EnsureVisible(chosen);
        // Must come after the box has been shown, because showing a sizer shows everything in it.
        // Placed earlier, a hidden check box would reappear.
        m_autoDetect->Show(m_d.autoDetectShown);
        m_autoDetect->SetValue(m_d.autoDetect);
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_baseLabel, m_base, m_unitsLabel, m_units})
            w->Enable(m_d.baseControlsEnabled);
        m_base->ChangeValue(wx(m_d.flashBaseText));
        // Units 1 to 8 become selections 0 to 7. A value of 0 gives -1, which is wxNOT_FOUND and
        // leaves the choice empty.
        m_units->SetSelection(m_d.units - 1);
    }
    // take() does not include the flash base, so the text is copied here before flashBaseLeft()
    // looks at it. The busy test covers a delayed focus call that arrives while an operation is
    // running.
    void baseLeft() {
        if (m_showing || m_d.operations.busy()) return;
        take();
        m_d.flashBaseText = utf8(m_base->GetValue());
        m_d.flashBaseLeft();
        show();
    }
    // With serialization off, its inputs turn grey but the Enable box stays usable, or it could
    // not be switched on again. The read and burn buttons follow a flag of their own.
    void showSerial() {
        m_serialEnable->SetValue(m_d.serialEnabled);
        m_infoPage->Show(m_d.infoPageShown);
        m_infoPage->SetValue(m_d.useInfoPage);
        m_nvds->Show(m_d.nvdsShown);
        m_nvds->SetValue(m_d.useNvds);
        // The element type is spelled out because these pointers have different classes, and a
        // plain braced list gives the compiler no common type.
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_infoPage, m_nvds, m_serial, m_decimal, m_hex,
                                                            m_serialSize, m_serialAddress, m_serialStep})
            w->Enable(m_d.serialEnabled);
        m_includeSerial->Enable(m_d.serialEnabled);
        m_includeSerial->SetValue(m_d.includeSerial);
        m_readSerial->Enable(m_d.serialButtonsEnabled);
        m_burnSerial->Enable(m_d.serialButtonsEnabled);
        m_serial->ChangeValue(wx(m_d.serialText));
        (m_d.serialDecimal ? m_decimal : m_hex)->SetValue(true);
        m_serialSize->SetSelection(m_d.serialSize - 1);
        m_serialAddress->ChangeValue(wx(m_d.serialAddressText));
        m_serialStep->ChangeValue(wx(m_d.serialStepText));
    }
    template <class F>
    void serialChange(F change) {
        if (m_showing) return;
        take();
        change();
        show();
    }
    // The counterpart of show(), for values that may have been edited without a commit. It must
    // not run before the first show(), or it would replace the presenter's data with that of
    // unfilled controls. Serial enable, info page, NVDS, number format, block selection, device
    // and flash base are left out; their handlers pass them on.
    void take() {
        m_d.serialText = utf8(m_serial->GetValue());
        m_d.serialAddressText = utf8(m_serialAddress->GetValue());
        m_d.serialStepText = utf8(m_serialStep->GetValue());
        m_d.serialSize = m_serialSize->GetSelection() + 1;
        m_d.includeSerial = m_includeSerial->GetValue();
        m_d.eraseInfoPage = m_eraseInfoPage->GetValue();
        m_d.fileName = utf8(m_file->GetValue());
        m_d.folder = utf8(m_folder->GetValue());
        m_d.offsetText = utf8(m_offset->GetValue());
        m_d.eraseBeforeBurn = m_eraseBefore->GetValue();
        m_d.usePageErase = m_pageErase->GetValue();
        m_d.operations.closeWhenComplete = m_closeWhenComplete->GetValue();
    }
    // The way for each operation button, with CRC and the serial buttons included. A press during
    // a running operation is dropped, and the fields are taken over first so that the operation
    // uses what the window shows.
    void press(int id) {
        if (m_d.operations.busy()) return;
        take();
        {
            // The block ends the wait cursor before the refresh and before the dialog may close.
            wxBusyCursor wait;
            m_d.press(id);
        }
        show();
        // Asked after the operation has returned, since the presenter can mark itself closed
        // during it, for example when the dialog is to close on completion. Otherwise the window
        // stays open with the new log.
        if (m_d.operations.closed()) EndModal(wxID_OK);
    }
    // Reached from Enter directly and from a focus loss with a delay. Enter does not move the
    // focus, so the same text can be committed a second time when the field is left.
    void fileLeft() {
        if (m_showing || m_d.operations.busy()) return;
        take();
        m_d.fileFieldsLeft();
        show();
    }
    // The same cycle for the offset, with the same two reasons to do nothing: a refresh in
    // progress or a running operation.
    void offsetLeft() {
        if (m_showing || m_d.operations.busy()) return;
        take();
        m_d.offsetLeft();
        show();
    }
    void chooseFile() {
        wxFileDialog chooser(this, "Flash File", m_folder->GetValue(), m_file->GetValue(),
                             "Intel Hex Files (*.hex)|*.hex|All Files (*.*)|*.*", wxFD_OPEN);
        if (chooser.ShowModal() != wxID_OK) return;
        // Has to run before the two assignments below. Afterwards it would put the old texts of
        // the fields back over the chosen file.
        take();
        m_d.fileName = utf8(chooser.GetFilename());
        // The path is split over two fields: /work/demo.hex gives the folder /work and the file
        // demo.hex.
        m_d.folder = utf8(chooser.GetDirectory());
        // The one call that passes true; leaving a field by keyboard or mouse uses the default
        // argument.
        m_d.fileFieldsLeft(true);
        show();
    }
    // Asks the presenter to switch instead of reading the check box, so it serves both kinds of
    // click. show() then sets the tick from the presenter's state, which also takes it back if
    // nothing was switched.
    void internalClicked() {
        if (m_showing) return;
        take();
        m_d.toggleInternalFlash();
        show();
    }
    void blocksChanged() {
        if (m_showing) return;
        for (size_t i = 0; i < m_d.blocks.size(); ++i) {
            const bool on = m_blocks->IsSelected(static_cast<int>(i));
            // A greyed line takes no selection.
            if (!m_d.blocks[i].enabled && on) m_blocks->Deselect(static_cast<int>(i));
            else if (m_d.blocks[i].selected != on) m_d.selectBlock(i, on);
        }
    }

    FlashLoaderDlg& m_d;
    // True only while show() is running; the guarded handlers return at once then.
    bool m_showing = false;
    wxTextCtrl* m_file;
    wxTextCtrl* m_folder;
    wxTextCtrl* m_offset;
    wxStaticText* m_fileLabel;
    wxStaticText* m_offsetLabel;
    wxCheckListBox* m_internal;
    wxButton* m_crc;
    wxListBox* m_blocks;
    std::map<int, wxButton*> m_buttons;
    wxCheckBox* m_eraseBefore;
    wxCheckBox* m_pageErase;
    wxCheckBox* m_closeWhenComplete;
    wxCheckBox* m_eraseInfoPage;
    wxButton* m_optionBits;
    wxCheckBox* m_serialEnable;
    wxCheckBox* m_infoPage;
    wxCheckBox* m_nvds;
    wxCheckBox* m_includeSerial;
    wxTextCtrl* m_serial;
    wxRadioButton* m_decimal;
    wxRadioButton* m_hex;
    wxChoice* m_serialSize;
    wxTextCtrl* m_serialAddress;
    wxTextCtrl* m_serialStep;
    wxButton* m_readSerial;
    wxButton* m_burnSerial;
    wxTextCtrl* m_log;
    wxStaticBoxSizer* m_externalBox;
    wxTreeCtrl* m_tree;
    wxImageList* m_images;
    // Leads from a tree item's id to the numbers of its maker and device. The entries hold for the
    // present build of the tree and become invalid when its items are deleted.
    std::map<void*, std::pair<int, int>> m_treeItems;
    wxCheckBox* m_autoDetect;
    wxStaticText* m_baseLabel;
    wxTextCtrl* m_base;
    wxStaticText* m_unitsLabel;
    wxChoice* m_units;
};

}  // namespace

// Runs the window on a presenter that the caller has already opened and initialised; finishing it
// is also left to the caller. show() comes first because the constructor does not fill the
// controls.
void runFlashLoaderWindow(wxWindow* parent, FlashLoaderDlg& dialog) {
    FlashLoaderWindow window(parent, dialog);
    window.show();
    window.ShowModal();
}

void installFlashLoaderWindow() {
    DialogMakers::registerMaker(ID_TOOLS_FLASH_LOADER, [](MainFrame& frame) {
        FlashLoaderDlg d;
        FlashLoaderDlg::Opening opening;
        {
            wxBusyCursor wait;
            // The output bar may be missing, and then this step is skipped.
            if (OutputBar* bar = frame.getOutputBar()) bar->activatePane(4, false);
            opening = d.open();
        }
        // With any other outcome the command ends here, without initDialog() and without finish().
        if (opening != FlashLoaderDlg::Opened) return IDCANCEL;
        {
            Core* core = Core::acquire();
            // The core is acquired just for this read and released before the window opens, so it
            // is not held during the modal loop. The pointer must not be used after the release.
            d.operations.closeWhenComplete = core->getAppOptions()->flashCloseWhenComplete;
            Core::release();
        }
        // If initDialog() fails no window appears, but the steps below still run, because open()
        // has succeeded and finish() has to follow it.
        if (d.initDialog()) runFlashLoaderWindow(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, d);
        {
            // The user's choice is the next run's start.
            Core* core = Core::acquire();
            // Read from the presenter and not from the window, which no longer exists. If no
            // window was shown, the value goes back as the presenter holds it.
            core->getAppOptions()->flashCloseWhenComplete = d.operations.closeWhenComplete;
            Core::release();
        }
        d.finish();
        return IDOK;
    });
}
