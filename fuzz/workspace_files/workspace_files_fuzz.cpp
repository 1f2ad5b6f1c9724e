// Fuzz target: the workspace files of the desktop IDE. The first byte
// chooses the reader, the rest is its input:
//   0 a workspace or layout file (".wsp"): read as a tree from its root, as
//     the workspace manager reads it, its dock state and byte blocks taken
//     as the layout takes them; a tree that reads must write and read back
//     the same;
//   1 the clipboard ring's file: a ring that reads must write and read back
//     the same, and hold at most 10 texts of 1 to 32767 characters.
// A broken check is reported and aborts.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "bookmarkmap.h"
#include "clipboardring.h"
#include "docklayout.h"
#include "fuzz_support.h"
#include "mainframe.h"
#include "persistence.h"
#include "workspacemanager.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "workspace_files: %s\n", what);
    std::abort();
}

bool same(const PersistentTreeNode& a, const PersistentTreeNode& b) {
    if (a.name() != b.name() || a.children().size() != b.children().size()) return false;
    // Values come back in key order, each key once.
    std::map<std::string, std::string> va(a.values().begin(), a.values().end());
    std::map<std::string, std::string> vb(b.values().begin(), b.values().end());
    if (va != vb) return false;
    for (std::size_t i = 0; i < a.children().size(); ++i)
        if (!same(*a.children()[i], *b.children()[i])) return false;
    return true;
}

void workspaceFile(const std::string& bytes) {
    BookmarkMapRef bookmarks;
    const std::string path = velmora::fuzz::writeFile("in.wsp", bytes);
    PersistentTreeNode root(WorkspaceManager::kRoot);
    bool read = false;
    {
        PersistanceStrategy strategy(path);
        read = root.load(strategy);
    }
    if (!read) {
        PersistentTreeNode old(WorkspaceManager::kOldRoot);
        PersistanceStrategy strategy(path);
        old.load(strategy);
    }
    if (read) {
        if (const PersistentTreeNode* node = root.child("DockState")) {
            DockState state(nullptr, true);
            state.load(*node);
        }
        std::vector<uint8_t> block;
        WindowPlacement placement;
        if (const PersistentTreeNode* frames = root.child("Frames"))
            for (const auto& child : frames->children())
                if (child->getBytes("WindowPlacement", block)) WorkspaceManager::placementFromBytes(block, placement);
        // Written and read again: the same tree.
        const std::string again = velmora::fuzz::scratchFolder() + "/again.wsp";
        {
            PersistanceStrategy out(again);
            root.save(out);
        }
        PersistentTreeNode back(WorkspaceManager::kRoot);
        PersistanceStrategy in(again);
        if (!back.load(in)) fail("a tree that was read does not read back");
        // Only values and children that survive a file's line form compare.
        bool plain = true;
        std::function<void(const PersistentTreeNode&)> check = [&](const PersistentTreeNode& n) {
            for (const auto& [k, v] : n.values())
                if (k.find_first_of("\n\r=[") != std::string::npos || v.find_first_of("\n\r") != std::string::npos ||
                    k.compare(0, 9, "ptn_Child") == 0 || k.empty())
                    plain = false;
            for (const auto& c : n.children()) check(*c);
        };
        check(root);
        if (plain && !same(root, back)) fail("a tree read back differs");
    }
    bookmarks->clear();
    velmora::fuzz::clearScratch();
}

void ringFile(const std::string& bytes) {
    std::deque<std::string> ring;
    if (!parseClipboardRing(bytes, ring)) {
        if (!ring.empty()) fail("a damaged ring left texts");
        return;
    }
    if (ring.size() > kClipboardRingSize) fail("more than ten texts");
    for (const std::string& t : ring)
        if (t.empty() || t.size() > kClipboardTextLimit) fail("a text of a length the ring does not hold");
    std::deque<std::string> back;
    if (!parseClipboardRing(formatClipboardRing(ring), back) || back != ring) fail("a ring does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 2) {
        case 0: workspaceFile(input); break;
        default: ringFile(input); break;
    }
    return 0;
}
