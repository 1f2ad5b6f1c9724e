// The reader of the debug and external parts of IEEE 695 absolute files.
//
// It reads the header (module begin, address descriptor, the eight part
// offsets), the debug part and the external part of the linker's load file
// into the debug information model (debuginfo.h): modules with their
// ranges and line records, functions with their extents and locals,
// variables with their locations, structured types with their members, and
// the public symbols. Each module's source name is resolved to a file on
// disk through the active project; address-space letters become the space
// bits of debug addresses. The data part (the image) is never read.
//
// Malformed input stops the read at the first bad record: the model keeps
// what was read before it, and the error flags of the read are posted as
// numbered messages to the "Debugger" output category. Bytes, numbers and
// names come through the object-module library's readers.
#pragma once
#include <cstdint>
#include <string>

class File;

// Error flags of a read.
enum OmfErrorFlag : uint32_t {
    kOmfNoDebugInfo = 0x0001,
    kOmfBadRecord = 0x0020,
    kOmfBadString = 0x0040,
    kOmfOutOfMemory = 0x0080,
    kOmfBadSymbolIndex = 0x0200,
    kOmfNestingOverflow = 0x0400,
    kOmfBlockMismatch = 0x0800,
    kOmfBadTypeIndex = 0x1000,
    kOmfBadTypeDefinition = 0x4000,
    kOmfExtraAsn = 0x8000,
};

// Frees the model, reads the file, rebuilds the register table.
void loadDebugInfoFile(const std::string& name);
// Reads one file into the model (".lod" is added to a name without an
// extension); every failure becomes a message.
void readOmfFile(const std::string& name);
// The flags the last read ended with.
uint32_t lastDebugErrorFlags();

// Turns a module's source name into the path of an existing file; false
// when none is found.
bool resolveModuleSourcePath(std::string& path);
// The active project's file entry of that name, or an invalid handle.
File findProjectFileOfModule(const std::string& name);
// The space bits (mask << 28) of the CPU's memory space with that prefix
// letter. 0 and 255, which the linker writes for what lies outside every
// space, give 0 without a message.
uint32_t parseOmfAddressSpace(int letter);

void reportDebugInfoError(const std::string& text, int kind);
void reportOmfError(uint32_t flags, long position);
void reportOmfStatus(uint32_t flags);
