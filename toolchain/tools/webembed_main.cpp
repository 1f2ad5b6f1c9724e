// webembed: writes a file's bytes as a C array for the embedded web server.
#include <iostream>

#include "webembed.h"

int main(int argc, char** argv) {
  return velmora::tools::webembed_main(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
