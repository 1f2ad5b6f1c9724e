// Stands in for a driver or simulator library that reports its version.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int tGetVersionString(char** text) {
    std::snprintf(*text, 512, "Fake simulator driver 1.2.3\n");
    return 1;
}
