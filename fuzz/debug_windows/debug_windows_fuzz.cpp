// Fuzz target: the debug windows' readers of outside input.
//
// Input: a byte choosing the reader, then its text.
//   0: a register group text, parsed twice (the second a re-read of the same
//      registers), laid out for a width from the next byte and shown: every
//      value range must lie inside the shown text.
//   1: a clock counter text parsed twice, masked for a width and shown.
//   2: a mask (up to the first NUL) and then keys and characters typed into
//      it: the text must keep one character per mask position.
//   3: an address typed into a memory window over a table of two spaces; the
//      start address must stay inside the chosen space.
// There is no debugger: the windows read nothing from a target.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "memorydisplay.h"
#include "registerbar.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "debug_windows: %s\n", what);
        std::abort();
    }
}

// A memory window that reads nothing.
class Memory : public MemoryDisplayBase {
public:
    void lockedFetch(bool) override {}
    void redisplay() override {}
    void showError(const std::string&) override {}
};

DebugBarManager* manager = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    manager = new DebugBarManager();  // lives as long as the process
    manager->hasMainWindow = [] { return false; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const int kind = input.byte() % 4;
    const int width = input.byte() % 120;
    const std::string text(input.rest());
    if (kind == 0) {
        RegisterBar bar(*manager, "fuzz");
        bar.edit().setVisibleSize(width, 10);
        bar.parseRegisterText(text);
        bar.parseRegisterText(text);
        bar.edit().setMask(bar.buildMask());
        bar.edit().setText(bar.buildValueText(), 0, false, true);
        bar.markChangedValues();
        const int shown = static_cast<int>(bar.edit().text().size());
        check(bar.valueRanges().size() == bar.entries().size(), "a value range for each entry");
        for (const auto& range : bar.valueRanges())
            check(range.first <= range.second && range.second <= shown + 1, "value ranges inside the text");
    } else if (kind == 1) {
        ClockBar bar(*manager, "fuzz");
        bar.edit().setVisibleSize(width, 4);
        bar.setItemsFromText(text);
        bar.setItemsFromText(text);
        bar.edit().setMask(bar.buildMaskText());
        bar.edit().setText(bar.buildValueText(), 0, false, false);
        bar.onEditNotify(0, static_cast<int>(text.size() / 2));
    } else if (kind == 2) {
        const std::size_t end = text.find('\0');
        MaskedEdit edit;
        edit.setAutoAdvance(width & 1);
        edit.setMask(text.substr(0, end));
        const std::size_t positions = edit.maskBytes().size();
        if (end != std::string::npos)
            for (std::size_t i = end + 1; i + 1 < text.size(); i += 2) {
                const unsigned char op = static_cast<unsigned char>(text[i]);
                const char value = text[i + 1];
                if (op < 0x40) edit.typeChar(value);
                else if (op < 0x80) edit.keyDown(static_cast<MaskedEdit::Key>(value % 13 < 0 ? 0 : value % 13), op & 1);
                else if (op < 0xA0) edit.click(static_cast<unsigned char>(value) % (positions + 2));
                else if (op < 0xC0)
                    edit.setSelection(static_cast<unsigned char>(value) % (positions + 1),
                                      static_cast<unsigned char>(value) % (positions + 1));
                else if (op < 0xE0) edit.paste(std::string(1, value));
                else
                    edit.setText(std::string(1, value), static_cast<unsigned char>(value) % (positions + 1), op & 1,
                                 op & 2);
                check(edit.text().size() == positions, "one character per mask position");
            }
        (void)edit.copySelection();
        (void)edit.fieldText(edit.fieldStart(static_cast<int>(positions / 2)));
    } else {
        SpaceTable table;
        DisplaySpace ram;
        ram.displayPrefix = ram.workingPrefix = "D#";
        ram.upper = 0xFFFFFF;
        ram.addressBits = 24;
        DisplaySpace io = ram;
        io.displayPrefix = io.workingPrefix = "I#";
        io.upper = 0xFF;
        io.addressBits = 8;
        table["Ram"] = ram;
        table["Intio"] = io;
        Memory memory;
        memory.useTable(&table);
        memory.selectSpace("Ram");
        memory.setAddressBoxText(text);
        memory.parseAddressEntry();
        const DisplaySpace* space = memory.currentSpace();
        check(space && memory.startAddress() >= space->lower && memory.startAddress() <= space->upper,
              "the start address inside its space");
        (void)memory.parseAddressText(text);
    }
    return 0;
}
