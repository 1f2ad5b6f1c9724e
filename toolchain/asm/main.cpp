// vexaasm: the macro assembler for the Vexa family.
//
// Layer: program (README.md).
#include "driver.h"
#include "heap.h"

int main(int argc, char** argv) {
  // A large source builds up megabytes of statements, symbols and records
  // that live until the object is written: taken in large pages, not a
  // small page at a time.
  velmora::platform::preferLargePages(size_t(16) << 20);
  return program_entry(argc, argv);
}
