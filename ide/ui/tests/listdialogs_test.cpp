// The browsing list boxes and the list-editing dialogs, run through a
// scripted dialog host over the fake list: folders and files picked and
// written relative to the project, where browsing starts, OK and Cancel.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls_fixture.h"
#include "listdialogs.h"
#include "ui_fixture.h"
#include "xupath.h"

namespace {

namespace fs = std::filesystem;
using ctltest::FakeListParent;
using ctltest::FakeListView;
using ctltest::ScriptedListHost;
using Strings = std::vector<std::string>;

// The file dialog answers with several files at once.
class MultiFileToolkit : public uitest::FakeToolkit {
public:
    bool runFileDialog(FileDialog& dialog) override {
        opened.push_back(dialog.initialDirectory);
        titles.push_back(dialog.title);
        texts = dialog.controlTexts();
        if (files.empty()) return false;
        dialog.paths = files;
        return true;
    }
    Strings files, opened, titles;
    std::map<int, std::string> texts;
};

class ListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        setListDialogHost(&host);
        project = fs::path(dir.path()) / "sum";
        fs::create_directories(project / "lib" / "h");
        fs::create_directories(project / "inc");
        base = project.string() + "/";
        // Browsing an empty entry starts in the working folder: one that
        // exists, whatever the tests before left.
        previous = fs::current_path(ec);
        fs::current_path(project);
    }
    void TearDown() override {
        fs::current_path(previous, ec);
        setListDialogHost(nullptr);
        setUiToolkit(nullptr);
    }
    // The user's clicks on the fake list.
    static void click(ListBoxEditor& editor, int index) {
        editor.onListLButtonDown(5, index * FakeListView::kRow + 8, false, false);
        editor.onListLButtonUp();
    }

    coretest::FileDir dir;
    fs::path project, previous;
    std::error_code ec;
    std::string base;
    MultiFileToolkit toolkit;
    ScriptedListHost host;
    ctltest::ClockScope clock;
};

TEST_F(ListDialogTest, StartFolderOfAnEntry) {
    struct Case {
        const char* text;
        const char* base;
        const char* start;  // null: none
    } cases[] = {
        {"", "/p/", nullptr},
        {"lib/h", "/p/", "/p/lib/"},  // a folder without a trailing separator: the one above
        {"lib/h/", "/p/", "/p/lib/h/"},
        {"../../x.o", "/a/b/p/", "/a/"},
        {"/usr/include/stdio.h", "", "/usr/include/"},
        {"lib\\h\\", "/p/", "/p/lib/h/"},
        {"inc", "", nullptr},  // relative without a base cannot be resolved
    };
    for (const Case& c : cases) {
        const auto start = ListBoxDirEditor::startFolderOf(c.text, c.base);
        if (!c.start) {
            EXPECT_FALSE(start.has_value()) << c.text;
        } else {
            ASSERT_TRUE(start.has_value()) << c.text;
            EXPECT_EQ(*start, c.start) << c.text;
        }
    }
}

TEST_F(ListDialogTest, IncludeDirectoriesAsTheProjectSettingsOpenThem) {
    DirLbDlg dialog(nullptr, "Select include directory:", "Include Directories", "", "");
    dialog.baseDirectory = base;
    dialog.browseFolder = base;
    dialog.items = {" old/inc "};
    host.script = [&](ListBoxEditorDlg& d, FakeListView& view) {
        auto& editor = *static_cast<DirLbDlg&>(d).browser();
        EXPECT_EQ(editor.windowText(), "Include Directories");
        EXPECT_EQ(editor.list().texts(), (Strings{"old/inc", ""}));
        EXPECT_TRUE(editor.flags & flagBrowse);
        // New, inc, Enter.
        editor.newItem();
        EXPECT_TRUE(view.browseOpen);
        view.type("inc", ListKey::Enter, editor);
        EXPECT_EQ(editor.list().texts(), (Strings{"old/inc", "inc", ""}));
        // "..." on the empty entry: the chooser at the current folder, the
        // folder picked written relative to the project, without "/".
        click(editor, 2);
        editor.onListLButtonDblClk(5, 2 * FakeListView::kRow + 8);
        ASSERT_TRUE(view.editOpen);
        toolkit.folderAnswer = (project / "lib" / "h").string();
        editor.onBrowseClicked();
        EXPECT_EQ(toolkit.browseStarts.back(), XuPath::currentDirectory(false));
        EXPECT_EQ(editor.list().texts(), (Strings{"old/inc", "inc", "lib/h", ""}));
        ASSERT_TRUE(view.editOpen);  // on the new entry, Enter confirms it
        EXPECT_EQ(editor.editedIndex(), 2);
        EXPECT_EQ(view.edit, "lib/h");
        view.type(view.edit, ListKey::Enter, editor);
        // "INC" against "inc".
        editor.newItem();
        view.type("INC", ListKey::Enter, editor);
        EXPECT_EQ(view.boxes, Strings{"File Exists: File already specified"});
        view.type("", ListKey::Escape, editor);
        // Move Up, Move Down.
        click(editor, 2);
        EXPECT_TRUE(editor.moveUp());
        EXPECT_EQ(editor.list().texts(), (Strings{"old/inc", "lib/h", "inc", ""}));
        EXPECT_TRUE(editor.moveDown());
        EXPECT_TRUE(editor.moveDown() == false);
        // A drag: "old/inc" to the lower half of the last real entry.
        editor.onListLButtonDown(5, 8, false, false);
        editor.onListMouseMove(5, 2 * FakeListView::kRow + 12);
        clock.clock.advance(300);
        editor.onListLButtonUp();
        EXPECT_EQ(editor.list().texts(), (Strings{"inc", "lib/h", "old/inc", ""}));
        // An entry typed with spaces and left open counts at OK.
        editor.newItem();
        view.edit = "  src/h  ";
        d.onOK();
    };
    ASSERT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, (Strings{"inc", "lib/h", "old/inc", "src/h"}));
    EXPECT_EQ(host.window->captions.back(), "Select include directory:");
    EXPECT_EQ(dialog.browseFolder, base);
}

TEST_F(ListDialogTest, PickedFoldersRelativeOrAbsoluteAndWhereTheChooserStarts) {
    FakeListParent window;
    DirBrowserListBox relative("Select include directory:", "", "");
    relative.setBaseDirectory(base);
    relative.list().add("lib/missing");
    ASSERT_TRUE(relative.initialize(window, IDC_LIST_EDITOR, kListEditorFlags));
    FakeListView& view = *window.view;
    click(relative, 0);
    relative.onListKeyDown(ListKey::F2, false, false);  // F2 opens the edit with the browse flag
    ASSERT_TRUE(view.editOpen);
    // A folder that does not exist starts the chooser at its parent.
    toolkit.folderAnswer = (project / "inc").string();
    EXPECT_TRUE(relative.onEditKey(ListKey::F2, false));  // F2 in the edit browses
    EXPECT_EQ(toolkit.browseStarts.back(), base + "lib/");
    EXPECT_EQ(relative.list().texts(), (Strings{"inc", ""}));
    // Its parent missing as well: no chooser, nothing changes.
    view.type("nolib/missing", ListKey::Enter, relative);
    click(relative, 0);
    relative.onListKeyDown(ListKey::F2, false, false);
    const std::size_t asked = toolkit.browseStarts.size();
    relative.onBrowseClicked();
    EXPECT_EQ(toolkit.browseStarts.size(), asked);
    EXPECT_EQ(relative.list().texts(), (Strings{"nolib/missing", ""}));
    EXPECT_TRUE(view.editOpen);
    // Cancel in the chooser: nothing changes either.
    view.type("lib/h", ListKey::Enter, relative);
    click(relative, 0);
    relative.onListKeyDown(ListKey::F2, false, false);
    toolkit.folderAnswer.clear();
    relative.onBrowseClicked();
    EXPECT_EQ(relative.list().texts(), (Strings{"lib/h", ""}));

    // Without a base directory the folder stays absolute, with its "/".
    FakeListParent other;
    DirBrowserListBox absolute("Select include directory:", "", "");
    ASSERT_TRUE(absolute.initialize(other, IDC_LIST_EDITOR, kListEditorFlags));
    click(absolute, 0);
    absolute.onListKeyDown(ListKey::F2, false, false);
    toolkit.folderAnswer = (project / "lib" / "h").string();
    absolute.onBrowseClicked();
    EXPECT_EQ(absolute.list().texts(), (Strings{base + "lib/h/", ""}));
}

TEST_F(ListDialogTest, ThreeFilesChosenAtOnce) {
    fs::create_directories(project / "obj");
    for (const char* f : {"a.o", "b.o", "c.lib"}) coretest::writeFile((project / "obj" / f).string(), "x");
    FileLbDlg dialog(nullptr, "Add Object and Library Files", "Object and Library Files", "Add", "");
    dialog.filter = kObjectLibraryFilter;
    dialog.baseDirectory = base;
    host.script = [&](ListBoxEditorDlg& d, FakeListView& view) {
        auto& editor = *static_cast<FileLbDlg&>(d).browser();
        EXPECT_EQ(editor.filter(), kObjectLibraryFilter);
        // The empty entry opens the dialog at the browse folder (the project).
        click(editor, 0);
        editor.onListLButtonDblClk(5, 8);
        toolkit.files = {(project / "obj" / "b.o").string(), (project / "obj" / "a.o").string(),
                         (project / "obj" / "c.lib").string()};
        editor.onBrowseClicked();
        EXPECT_EQ(toolkit.opened.back(), base);
        EXPECT_EQ(toolkit.titles.back(), "Object and Library Files");
        EXPECT_EQ(toolkit.texts[IDOK], "&Add");
        EXPECT_EQ(toolkit.texts.count(IDCANCEL), 0u);
        EXPECT_EQ(editor.list().texts(), (Strings{"obj/b.o", "obj/a.o", "obj/c.lib", ""}));
        EXPECT_TRUE(view.editOpen);
        EXPECT_EQ(editor.editedIndex(), 2);
        EXPECT_EQ(editor.browseFolder(), base + "obj/");
        view.type(view.edit, ListKey::Enter, editor);
        // An empty entry now opens at the folder of the last file added; an
        // entry two levels up opens in that file's folder.
        click(editor, 3);
        editor.onListLButtonDblClk(5, 3 * FakeListView::kRow + 8);
        toolkit.files.clear();
        editor.onBrowseClicked();
        EXPECT_EQ(toolkit.opened.back(), base + "obj/");
        view.type("../../x.o", ListKey::Enter, editor);
        click(editor, 3);
        editor.onListLButtonDblClk(5, 3 * FakeListView::kRow + 8);
        editor.onBrowseClicked();
        EXPECT_EQ(toolkit.opened.back(), fs::path(dir.path()).parent_path().string() + "/");
        view.type("", ListKey::Escape, editor);
        d.onOK();
    };
    ASSERT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, (Strings{"obj/b.o", "obj/a.o", "obj/c.lib", "../../x.o"}));
    EXPECT_EQ(dialog.browseFolder, base + "obj/");
}

TEST_F(ListDialogTest, PlainDialogDropsAnOpenEditAndCancelKeepsTheList) {
    ListBoxEditorDlg defines(nullptr, "Add/Remove C Defines", "C Defines");
    defines.items = {"DEBUG", " _VEXAP53 "};
    host.script = [&](ListBoxEditorDlg& d, FakeListView& view) {
        ListBoxEditor& editor = *d.editor();
        EXPECT_EQ(editor.list().texts(), (Strings{"DEBUG", "_VEXAP53", ""}));
        editor.newItem();
        view.type("  NDEBUG=1 ", ListKey::Enter, editor);
        // An existing entry being edited keeps its former text at OK.
        click(editor, 0);
        editor.onListLButtonDblClk(5, 8);
        view.edit = "RELEASE";
        d.onOK();
    };
    ASSERT_EQ(defines.doModal(), IDOK);
    EXPECT_EQ(defines.items, (Strings{"DEBUG", "_VEXAP53", "NDEBUG=1"}));
    EXPECT_EQ(host.window->captions, Strings{"Add/Remove C Defines"});

    // Cancel after changes: the caller's list as it was.
    ListBoxEditorDlg again(nullptr, "Add/Remove Assembler Defines", "Assembler Defines");
    again.items = {"A", "B"};
    host.script = [&](ListBoxEditorDlg& d, FakeListView&) {
        d.editor()->deleteItem(0);
        d.onCancel();
    };
    EXPECT_EQ(again.doModal(), IDCANCEL);
    EXPECT_EQ(again.items, (Strings{"A", "B"}));

    // Empty at first and OK at once: empty.
    ListBoxEditorDlg empty(nullptr, "", "C Defines");
    host.script = [&](ListBoxEditorDlg& d, FakeListView&) {
        EXPECT_EQ(d.editor()->list().texts(), Strings{""});
        d.onOK();
    };
    EXPECT_EQ(empty.doModal(), IDOK);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(host.window->captions.empty());  // the template's empty caption
}

TEST_F(ListDialogTest, CaptionsDuplicatesAtOkAndAMissingListBox) {
    // A folder dialog without a caption is "Browse for folder".
    DirLbDlg untitled(nullptr, "", "Include Directories", "", "");
    host.script = [](ListBoxEditorDlg& d, FakeListView&) { d.onCancel(); };
    untitled.doModal();
    EXPECT_EQ(host.window->captions, Strings{"Browse for folder"});

    // A duplicate left in the open edit: the message, then closed without it.
    DirLbDlg dialog(nullptr, "Select user include directory:", "User Include Directories", "", "");
    dialog.items = {"inc"};
    host.script = [&](ListBoxEditorDlg& d, FakeListView& view) {
        d.editor()->newItem();
        view.edit = "INC";
        d.onOK();
        EXPECT_EQ(view.boxes.size(), 1u);
    };
    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, Strings{"inc"});

    // No host: Cancel. A template without the list box: initialisation
    // fails and OK does nothing.
    setListDialogHost(nullptr);
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    FakeListParent broken;
    broken.listBoxId = 1;
    ListBoxEditorDlg plain(nullptr, "x", "y");
    EXPECT_FALSE(plain.onInitDialog(broken));
    plain.onOK();
    EXPECT_EQ(broken.ended, 0);
}

}  // namespace
