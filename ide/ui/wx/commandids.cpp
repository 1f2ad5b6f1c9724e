// The frame commands' ids in the window library.
#include "commandids.h"

#include <map>
#include <mutex>

namespace {

// Hands out library ids counting up from 10000, one per command on first request, and keeps each
// pair in two maps behind one mutex so both lookups agree.
struct Table {
    std::mutex mutex;
    std::map<int, int> toWx, toCommand;
    int next = 10000;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

int wxIdOfCommand(int command) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.toWx.find(command);
    if (it != t.toWx.end()) return it->second;
    const int id = t.next++;
    // Both directions are written under the same lock; ids are not reused.
    t.toWx[command] = id;
    t.toCommand[id] = command;
    return id;
}

int commandOfWxId(int id) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.toCommand.find(id);
    return it == t.toCommand.end() ? -1 : it->second;
}
