// The peripheral-model host; see peripherals.h.
//
// A model library bin/<name>.so exports eight operations named after the
// model (<name>_open ... <name>_api). Every loaded model is a ModelEntry of
// the model list, which starts at the built-in interrupt controller; each
// open instance is a ModelInstance that the engine clocks, newest first.
#include "peripherals.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core.h"
#include "dynlib.h"
#include "memory.h"
#include "observe.h"

namespace vexa {

namespace {

using ModelOpen = uint32_t (*)(uint32_t instance, void* callback, uint32_t* ports, uint8_t* requests, uint32_t cpu);
using ModelInstanceOp = uint32_t (*)(uint32_t instance);
using ModelClock = uint32_t (*)(uint32_t cycles, uint32_t instance);

// Loaded entries live behind unique_ptr because the port map keeps pointers to port and each
// ModelInstance keeps one to its entry: the address must not change when the models vector grows
// or shifts.
struct ModelEntry {
  std::string name;
  // Bit n is set while instance n is open; the controller holds 1, its instance 0.
  uint32_t openMask = 0;
  velmora::platform::DynamicLibrary library;
  ModelOpen open = nullptr;
  ModelInstanceOp close = nullptr;
  ModelInstanceOp reset = nullptr;
  ModelClock clk = nullptr;
  PortEntry port{};  // read, write, getsfr: what the port map calls
  void* api = nullptr;
};

struct ModelInstance {
  ModelEntry* entry;
  uint32_t instance;
  uint32_t firstPort, lastPort;
};

uint32_t resetController(uint32_t) {
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  return 0;
}

// The interrupt controller: no library, instance 0 always open, the
// interrupt bytes as its registers.
ModelEntry& controllerEntry() {
  static ModelEntry controller = [] {
    ModelEntry e;
    e.openMask = 1;
    e.reset = resetController;
    e.port = interruptControllerPort;
    return e;
  }();
  return controller;
}

// The loaded models, newest first (the controller is not among them).
std::vector<std::unique_ptr<ModelEntry>> models;
// The open instances in opening order; clocked newest first.
std::vector<ModelInstance> instances;
std::string folderOverride;

std::string libraryFolder() {
  if (!folderOverride.empty()) return folderOverride;
  Dl_info info{};
  // dladdr maps an address of this code to the shared object that contains it, and the models are
  // looked for beside that object; a path without a slash gives the current directory.
  if (dladdr(reinterpret_cast<void*>(&openPeripheral), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
  }
  return ".";
}

ModelEntry* findModel(const std::string& name) {
  for (auto& m : models)
    if (m->name == name) return m.get();
  return nullptr;
}

// A model name as data gives it may carry the library's extension.
std::string modelName(const char* text) {
  std::string name = text ? text : "";
  for (const char* ext : {".so", ".dll"}) {
    const size_t n = std::strlen(ext);
    // The strict comparison leaves a name that is nothing but an extension alone. "uart.so" has 7
    // characters, so the last 3 go and "uart" remains; "a.dll.so" loses just ".so".
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) {
      name.resize(name.size() - n);
      break;
    }
  }
  return name;
}

std::unique_ptr<ModelEntry> loadModel(const std::string& name) {
  auto entry = std::make_unique<ModelEntry>();
  entry->name = name;
  const std::string file = name + ".so";
  bool ok = name.size() <= 59 && entry->library.openInFolder(libraryFolder(), file);
  if (ok) {
    auto& lib = entry->library;
    entry->open = lib.function<ModelOpen>(name + "_open");
    entry->close = lib.function<ModelInstanceOp>(name + "_close");
    entry->reset = lib.function<ModelInstanceOp>(name + "_reset");
    entry->clk = lib.function<ModelClock>(name + "_clk");
    entry->port.read = lib.function<uint32_t (*)(uint32_t)>(name + "_read");
    entry->port.write = lib.function<uint32_t (*)(uint32_t, uint32_t)>(name + "_write");
    entry->port.peek = lib.function<uint32_t (*)(uint32_t)>(name + "_getsfr");
    entry->api = lib.symbol(name + "_api");
    // The api symbol takes no part in this test: it is only handed on to the caller, never called
    // here.
    ok = entry->open && entry->close && entry->reset && entry->clk && entry->port.read && entry->port.write &&
         entry->port.peek;
  }
  if (!ok) {
    logMessage(kMessageInfo, "Error: Unable to load peripheral \"%s\"\r", file.c_str());
    return nullptr;
  }
  return entry;
}

void unmapPorts(uint32_t first, uint32_t last) {
  // p is wider than a byte, so the loop also ends when last is 0xFF. A range of 0x1F0 to 0x1F3
  // resets ports 0xF0 to 0xF3; a first above last resets none.
  for (uint32_t p = first & 0xFF; p <= (last & 0xFF); ++p) mapPort(p, &unimplementedPort);
}

void updateHook() { setEngineHook(kHookPeripherals, !instances.empty()); }

void closeInstance(ModelEntry& model, uint32_t instance) {
  const uint32_t bit = 1u << (instance % 32);
  // An instance that is not open is skipped here, which lets unloadPeripherals sweep all 32
  // numbers without looking first.
  if (!(model.openMask & bit)) return;
  model.openMask &= ~bit;
  model.close(instance);
  for (auto it = instances.begin(); it != instances.end(); ++it)
    if (it->entry == &model && it->instance == instance) {
      // The ports must leave the model before its entry can be destroyed, or the port map would
      // point into freed memory.
      unmapPorts(it->firstPort, it->lastPort);
      instances.erase(it);
      break;
    }
  updateHook();
}

}  // namespace

void setPeripheralFolder(const std::string& folder) { folderOverride = folder; }

void* openPeripheral(const char* text, uint32_t instance, void* callback) {
  // Clocks counted so far belong to the instances already open; delivered later, they would also
  // advance the new one by time before it existed.
  syncPeripherals();
  const std::string name = modelName(text);
  ModelEntry* model = findModel(name);
  if (!model) {
    std::unique_ptr<ModelEntry> loaded = loadModel(name);
    if (!loaded) return nullptr;
    model = loaded.get();
    // Inserting moves the owning pointers, not the entries, so model stays valid.
    models.insert(models.begin(), std::move(loaded));
  }
  const uint32_t bit = 1u << (instance % 32);
  if (model->openMask & bit) return model->api;
  model->openMask |= bit;
  uint32_t ports[2] = {0, 0};
  model->open(instance, callback, ports, interruptBytes + 8, cpuIndex);
  model->reset(instance);
  const uint32_t first = ports[0] & 0xFF, last = ports[1] & 0xFF;
  // Ports {0x80, 0x87} map eight ports to this model's entry; a first above last maps none, and a
  // model that leaves the array at {0, 0} gets port 0.
  for (uint32_t p = first; first <= last && p <= last; ++p) mapPort(p, &model->port);
  instances.push_back({model, instance, ports[0], ports[1]});
  updateHook();
  return model->api;
}

void closePeripheral(const char* text, uint32_t instance) {
  syncPeripherals();
  ModelEntry* model = findModel(modelName(text));
  if (!model) return;
  closeInstance(*model, instance);
  // Once no instance is open the entry is dropped, and the next open of this name goes through
  // loadModel again.
  if (model->openMask == 0)
    models.erase(std::find_if(models.begin(), models.end(), [&](const auto& m) { return m.get() == model; }));
}

uint32_t pendingPeripheralClocks = 0;

void syncPeripherals() {
  const uint32_t cycles = pendingPeripheralClocks;
  if (cycles == 0) return;
  // Cleared before the models run, so a model whose clock leads back here finds nothing pending
  // and no cycle is handed out twice.
  pendingPeripheralClocks = 0;
  for (size_t i = instances.size(); i-- > 0;) instances[i].entry->clk(cycles, instances[i].instance);
}

void resetPeripherals() {
  syncPeripherals();
  auto resetEntry = [](ModelEntry& m) {
    for (uint32_t n = 0; n < 32; ++n)
      if (m.openMask & (1u << n)) m.reset(n);
  };
  // The controller goes first: its reset clears all interrupt bytes, and after the models it would
  // erase any request they set while resetting.
  resetEntry(controllerEntry());
  for (auto& m : models) resetEntry(*m);
}

void unloadPeripherals() {
  syncPeripherals();
  for (auto& m : models)
    for (uint32_t n = 0; n < 32; ++n) closeInstance(*m, n);
  models.clear();
  instances.clear();
  updateHook();
}

// Only the clocking list is emptied: the models' close is not called and openMask keeps its bits,
// so resetPeripherals still resets these instances.
void forgetPeripheralInstances() {
  syncPeripherals();
  instances.clear();
  updateHook();
}

}  // namespace vexa
