// The vexaasm driver: switches, start-up and exit codes.
//
// Layer: program (README.md).
#pragma once
#include <string>
#include <string_view>

#include "asm_context.h"

struct SwitchEntry {
  const char* name;
  bool takes_argument;
};

// A zero-filled block for records outside the C++ containers; running out
// of memory prints "Out of memory" and ends the run with -1.
void* asm_alloc(AsmContext& cx, size_t size);
void asm_free(void* block);

int lookup_switch(std::string_view text);
void apply_switch(AsmContext& cx, int index, const char* argument);
void print_usage(AsmContext& cx);
void set_output_names(AsmContext& cx);
std::string program_directory();
// Turns streaming on for the run: records leave as soon as their output is
// final, their object bytes and listing rows handed to the object and
// listing writers as they go (the program's entry does; outstream.h).
void enable_output_streaming(AsmContext& cx);
// Parses the command line, assembles and returns the run's exit code
// (before the conversion to a process status).
int asm_main(AsmContext& cx, int argc, char** argv);
// The process entry: asm_main in a guard; returns the process exit status.
int program_entry(int argc, char** argv);
// Exit codes as the process reports them: -1 is 255, minus n errors is
// 256 - min(n, 255), so no count of errors reads as success.
int process_status(int code);
