// Stimulus files: interrupt files (schedules of interrupt events), input
// files (values put into a register or a memory unit at given cycles) and
// output entries, each a list of entries that the host manages by name.
// The engine steps the interrupt and input files once per clock; reset
// rewinds them; termination closes their files.
#pragma once

#include <cstdint>

#pragma GCC visibility push(hidden)
namespace vexa {

void defineInterruptFile(const char* path, uint32_t once, uint32_t interrupt);
void enableInterruptFile(const char* name);
void disableInterruptFile(const char* name);
void deleteInterruptFile(const char* name);

void defineInputFile(const char* path, uint32_t once, const char* target, uint32_t targetKind);
void enableInputFile(const char* name);
void disableInputFile(const char* name);
void deleteInputFile(const char* name);

void defineOutputEntry(const char* name, uint32_t toFile, const char* target, uint32_t parameter16, uint32_t parameter8,
                       uint32_t targetKind);
void enableOutputEntry(const char* name);
void disableOutputEntry(const char* name);
void deleteOutputEntry(const char* name);

// Engine services.
void stepInterruptFiles();
void stepInputFiles();
void rewindStimulusFiles();
void closeStimulusFiles();

}  // namespace vexa
#pragma GCC visibility pop
