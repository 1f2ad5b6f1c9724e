// vexafe, the first pass of the C compiler: a C source becomes the
// intermediate file that vexaopt and vexacg read, with the C listing and
// the messages that the IDE opens at their place.
//
// The program is started by vexacc with OSTRAARG holding
//   "<source>" "<base>.lis" "<base>.ir1" <options>
// (or the same four arguments on the command line) and exits with the
// number of warnings (at most 254), or 255 when the file did not compile;
// a failed run leaves no intermediate file.
#pragma once
#include <string>
#include <vector>

namespace velmora::fe {

class FeContext;

// The program entry.
int feMain(int argc, char** argv);

// Applies a pass option list ("106:X=0,18,") to the context's options.
// Values outside what the target supports are fatal messages.
void applyOptions(FeContext& cx, const std::string& list);

// One compilation with the context's options: preprocess, parse, check,
// write the listing and, without errors, the intermediate file. Answers the
// exit status.
int compile(FeContext& cx);

}  // namespace velmora::fe
