// Helpers shared by the formats tests: folders for the files a test writes
// and the files in them.
#pragma once
#include "test_util.h"

namespace formatstest {

// The file helpers of every layer's tests.
using velmora::platform::test::FileDir;
using velmora::platform::test::freshTestFolder;
using velmora::platform::test::perTestFolder;
using velmora::platform::test::readFile;
using velmora::platform::test::writeFile;

}  // namespace formatstest
