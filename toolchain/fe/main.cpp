// vexafe: the C front end, the first pass of vexacc.
#include "fe.h"

int main(int argc, char** argv) { return velmora::fe::feMain(argc, argv); }
