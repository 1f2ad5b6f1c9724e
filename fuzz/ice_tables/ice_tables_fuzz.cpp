// Fuzz target: the Tirra emulator set-up's table readers.
//
// Input: a byte choosing the package and the clock, then three texts cut at
// NUL bytes: the "Device Packages" entries (one "name=value" a line), the
// pinout table and the voltage table. The dialog is filled from them as at
// opening, a package and a clock are chosen and OK is pressed; whatever the
// texts hold, the lists the window shows stay consistent with its choices.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "tirraicedlg.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "ice_tables: %s\n", what);
        std::abort();
    }
}

std::string section(std::string_view& text) {
    const std::size_t end = text.find('\0');
    std::string out(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const int choice = input.byte();
    std::string_view text = input.rest();
    const std::string entriesText = section(text), pinouts = section(text), voltages = section(text);
    std::map<std::string, std::string> entries;
    std::size_t from = 0;
    while (from < entriesText.size()) {
        std::size_t end = entriesText.find('\n', from);
        if (end == std::string::npos) end = entriesText.size();
        const std::string line = entriesText.substr(from, end - from);
        from = end + 1;
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
    }

    ConfigureTirraIceDlg dlg("CPU");
    dlg.voltageNumber = choice;
    dlg.clockText = choice & 1 ? "16.000" : "12.5";
    bool refused = false;
    dlg.showError = [&](const std::string&) { refused = true; };
    dlg.load(entries, pinouts, voltages);
    check(dlg.packageListShown != dlg.packageStaticShown, "one kind of package control shows");
    if (dlg.packageListShown) {
        check(dlg.packageEntries.size() >= 2, "a list only for two packages or more");
        check(dlg.packageSelected >= 0 && dlg.packageSelected < static_cast<int>(dlg.packageEntries.size()),
              "the chosen package is listed");
    }
    check(dlg.voltageSelected < static_cast<int>(dlg.voltages.size()), "the chosen voltage is listed");
    check(dlg.voltages.empty() == (dlg.voltageSelected < 0), "a voltage is chosen whenever one is listed");
    dlg.onPackageSelected(choice >> 1);
    dlg.onClock(choice % 5);
    if (dlg.onOK()) check(!refused, "OK with a refusal");
    return 0;
}
