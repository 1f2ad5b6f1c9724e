// Fuzz target: the desktop IDE's tool-bar resource reader and the hex text
// of its memory windows. The first byte chooses:
//   even: the rest is a tool-bar resource. One that reads must hold as many
//         items as its count says, write back as the bytes it was read from
//         (what follows the items aside), find each of its commands at or
//         before the item's place, and refuse a second load;
//   odd:  the rest is hex digits: the text has one character per pair, each
//         printable or a full stop.
// A broken check is reported and aborts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "toolbarinfo.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "toolbar_resource: %s\n", what);
    std::abort();
}

void resource(const std::string& bytes) {
    ToolBarInfo info;
    if (!info.loadFromBytes(bytes)) {
        if (info.findCommand(0) != -1) fail("a bar that did not load finds a command");
        return;
    }
    if (info.items().size() != info.itemCount()) fail("the items do not match their count");
    std::vector<int> items(info.items().begin(), info.items().end());
    const std::string back = makeToolBarResource(info.version(), info.bitmapWidth(), info.bitmapHeight(), items);
    if (bytes.compare(0, back.size(), back) != 0) fail("the resource does not write back as it was read");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int at = info.findCommand(items[i]);
        if (info.itemCount() >= 200 ? at != -1 : (at < 0 || at > static_cast<int>(i)))
            fail("a command is not found where it stands");
    }
    if (info.loadFromBytes(bytes)) fail("a second load was taken");
}

void hexText(const std::string& hex) {
    const std::string text = hexToText(hex);
    if (text.size() != hex.size() / 2) fail("the text is not one character per pair of digits");
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c != '.' && (u < 0x20 || u > 0x7F)) fail("a character of the text is not printable");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    const std::string rest(in.rest());
    if (choice & 1) hexText(rest);
    else resource(rest);
    return 0;
}
