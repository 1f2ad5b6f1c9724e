// irview: the intermediate-file dump tool.
#include "irview.h"

int main(int argc, char** argv) {
  velmora::tools::IrViewContext cx;
  return velmora::tools::irview_main(cx, argc, argv);
}
