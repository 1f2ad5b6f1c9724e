// Test access to the simulator libraries the way a host reaches them:
// dlopen by full path from the build tree and bind the exports
// by name. Nothing of the library's internals is linked in.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Loads one simulator library for the lifetime of the object and turns its exports into typed
// function pointers. The constructor picks the folder, opens the library and runs bind once for
// each pointer; the destructor releases the handle. Load and lookup problems are recorded as
// non-fatal test failures, so construction always finishes and a test has to check ok() before
// calling through a pointer. The small helpers at the end wrap the out-parameter exports so that
// tests can work with plain values and byte vectors.
struct SimLibrary {
  using StatusCallback = void (*)(const char*);
  void* handle = nullptr;
  void (*init_target)(const char*, const char*) = nullptr;
  void (*reset_target)() = nullptr;
  int (*resume_target)() = nullptr;
  int (*stepinto_target)(unsigned) = nullptr;
  void (*stop_target)() = nullptr;
  void (*set_run_limit_target)(uint64_t, uint32_t) = nullptr;
  void (*terminate_target)() = nullptr;
  uint32_t* (*get_status_target)(uint32_t*) = nullptr;
  uint32_t* (*get_cycles_target)(uint32_t*) = nullptr;
  uint64_t* (*get_cycles64_target)(uint64_t*) = nullptr;
  void (*set_cycles_target)(uint32_t) = nullptr;
  void (*get_register_target)(uint32_t, uint32_t, uint32_t*) = nullptr;
  void (*set_register_target)(uint32_t, uint32_t, uint32_t) = nullptr;
  void (*get_regfile_target)(uint32_t, uint32_t*) = nullptr;
  uint32_t (*get_mau_target)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
  uint32_t (*set_mau_target)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;
  uint32_t (*disassemble_target)(uint32_t, char*, int16_t, uint32_t*, uint32_t*, uint32_t) = nullptr;
  StatusCallback (*set_stat_callback)(StatusCallback) = nullptr;
  int (*tGetVersionString)(char**) = nullptr;
  void (*set_bp_target)(uint32_t, int32_t, uint32_t) = nullptr;
  void (*cancel_bp_target)(uint32_t) = nullptr;
  void (*upload_target)(const char*, uint32_t) = nullptr;
  void (*DoCommand)(void*) = nullptr;
  int (*DriverThreadEntry)(void*) = nullptr;
  void* (*Tperipheral_open)(const char*, uint32_t, void*) = nullptr;
  uint32_t (*Tperipheral_close)(const char*, uint32_t) = nullptr;

  explicit SimLibrary(const char* file) {
    // The simulator through the link in the test models' folder (it looks
    // for peripheral models in the folder it was loaded from, and a library
    // stays loaded under its first path); the others from bin/.
    const std::string name = file;
    std::string path =
        (name == "vexasim.so" ? std::string(VELMORA_SIM_TEST_MODELS) : std::string(VELMORA_BUILD_DIR) + "/bin") + "/" +
        name;
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call into the library.
    // RTLD_LOCAL keeps the exports out of the global lookup, so libraries exporting the same names
    // don't bind to each other's.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
      // Every pointer is still null at this point, so ok() returns false.
      return;
    }
    bind(init_target, "init_target");
    bind(reset_target, "reset_target");
    bind(resume_target, "resume_target");
    bind(stepinto_target, "stepinto_target");
    bind(stop_target, "stop_target");
    bind(set_run_limit_target, "set_run_limit_target");
    bind(terminate_target, "terminate_target");
    bind(get_status_target, "get_status_target");
    bind(get_cycles_target, "get_cycles_target");
    bind(get_cycles64_target, "get_cycles64_target");
    bind(set_cycles_target, "set_cycles_target");
    bind(get_register_target, "get_register_target");
    bind(set_register_target, "set_register_target");
    bind(get_regfile_target, "get_regfile_target");
    bind(get_mau_target, "get_mau_target");
    bind(set_mau_target, "set_mau_target");
    bind(disassemble_target, "disassemble_target");
    bind(set_stat_callback, "set_stat_callback");
    bind(tGetVersionString, "tGetVersionString");
    bind(set_bp_target, "set_bp_target");
    bind(cancel_bp_target, "cancel_bp_target");
    bind(upload_target, "upload_target");
    bind(DoCommand, "DoCommand");
    bind(DriverThreadEntry, "DriverThreadEntry");
    bind(Tperipheral_open, "Tperipheral_open");
    bind(Tperipheral_close, "Tperipheral_close");
  }
  ~SimLibrary() {
    // The bound pointers must not be called after this, as the library may be unmapped.
    if (handle) dlclose(handle);
  }
  template <typename F>
  void bind(F& f, const char* name) {
    // F is deduced from the member, so the member's declaration alone fixes the call signature.
    // dlsym knows nothing of types, so a declaration that differs from the export still binds
    // without complaint.
    f = reinterpret_cast<F>(dlsym(handle, name));
    // Binding carries on after a miss, so one run reports all the absent exports.
    if (!f) ADD_FAILURE() << "missing export " << name;
  }
  bool ok() const { return handle && tGetVersionString; }

  // Helpers over the exports.
  uint32_t reg(uint32_t index) {
    uint32_t w = 0;
    get_register_target(0, index, &w);
    return w;
  }
  uint32_t cycles() {
    uint32_t w = 0;
    get_cycles_target(&w);
    return w;
  }
  uint64_t cycles64() {
    uint64_t w = 0;
    get_cycles64_target(&w);
    return w;
  }
  // The default space is 1 here but 0 in get(); pass it explicitly when both must use the same
  // one.
  void put(uint32_t address, const std::vector<uint8_t>& bytes, uint32_t space = 1) {
    set_mau_target(space, address, uint32_t(bytes.size()), bytes.data());
  }
  std::vector<uint8_t> get(uint32_t address, uint32_t count, uint32_t space = 0) {
    // Zero-filled to the full count, so bytes the export doesn't write read as 0 and the size
    // never shows a short transfer.
    std::vector<uint8_t> out(count);
    get_mau_target(space, address, count, out.data());
    return out;
  }
};

// Register-API indices.
enum ApiRegister : uint32_t {
  // Values run on from 0, so kF is 1 and kPC is 21; inserting or reordering a name shifts the
  // indices after it.
  kA = 0,
  kF,
  kBC,
  kDE,
  kHL,
  kA_P,
  kF_P,
  kBC_P,
  kDE_P,
  kHL_P,
  kIX,
  kIY,
  kI,
  kR,
  kADL,
  kMADL,
  kMBASE,
  kIEF1,
  kIEF2,
  kSPL,
  kSPS,
  kPC
};
