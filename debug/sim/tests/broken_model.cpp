// Tbroken: a peripheral model library that lacks its clock operation, for
// the test that the simulator refuses it (bin/Tbroken.so).
#include <cstdint>

extern "C" {
uint32_t Tbroken_open(uint32_t, void*, uint32_t* ports, uint8_t*, uint32_t) {
  ports[0] = 0x40;
  ports[1] = 0x41;
  return 0;
}
uint32_t Tbroken_close(uint32_t) { return 0; }
uint32_t Tbroken_reset(uint32_t) { return 0; }
uint32_t Tbroken_read(uint32_t) { return 0x5A; }
uint32_t Tbroken_write(uint32_t, uint32_t) { return 0; }
uint32_t Tbroken_getsfr(uint32_t) { return 0x5A; }
}
