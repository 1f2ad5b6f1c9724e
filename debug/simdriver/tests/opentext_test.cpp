// The open text: folder, keys in any order, values to the next "|" or the
// end, absent keys, and the names the driver derives from them.
#include <gtest/gtest.h>

#include "folders.h"
#include "opentext.h"

namespace {

using namespace velmora::simdriver;

struct Case {
  const char* text;
  const char* folder;
  const char* simCore;
  const char* simUart;
};

TEST(OpenText, FoldersAndKeys) {
  const Case cases[] = {
      {"C:\\sim|SimCore=vexasim.dll|SimUART=Tuart.dll|SimTimer=Ttimer.dll", "C:/sim", "vexasim.dll", "Tuart.dll"},
      {"/opt/v/bin|SimUART=Tuart.so|SimTimer=Ttimer.so|SimCore=vexasim.so", "/opt/v/bin", "vexasim.so", "Tuart.so"},
      {"bin|SimCore=vexasim.so", "bin", "vexasim.so", ""},
      {"bin|SimCore=|SimUART=Tuart.so", "bin", "", "Tuart.so"},
      {"bin|SimCore|SimUART=Tuart.so", "bin", "Tuart.so", "Tuart.so"},  // "=" is searched after the key
      {"SimCore=vexasim.so", "", "vexasim.so", ""},                     // no "|": no folder
      {"C:\\sim", "", "", ""},
      {"", "", "", ""},
      {"/SimCore=x/SimUART|SimCore=vexasim.so", "/SimCore=x/SimUART", "vexasim.so", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimOpenText t = parseOpenText(c.text);
    EXPECT_EQ(t.folder, c.folder);
    EXPECT_EQ(t.simCore, c.simCore);
    EXPECT_EQ(t.simUart, c.simUart);
  }
}

TEST(OpenText, LibraryAndModelNames) {
  SimOpenText t;
  t.simCore = "vexasim.dll";
  EXPECT_EQ(simulatorLibraryName(t), "vexasim.so");
  t.simCore = "VEXASIM.DLL";
  EXPECT_EQ(simulatorLibraryName(t), "VEXASIM.so");
  t.simCore = "vexasim.so";
  EXPECT_EQ(simulatorLibraryName(t), "vexasim.so");
  t.simCore = "../x.dll";
  EXPECT_EQ(simulatorLibraryName(t), "../x.so");  // refused by the loader

  EXPECT_EQ(simulatorFolder(t), velmora::platform::installSubdir("bin"));
  t.folder = "/opt/v/bin";
  EXPECT_EQ(simulatorFolder(t), "/opt/v/bin");

  EXPECT_EQ(modelNameOf("Tuart.so"), "Tuart");
  EXPECT_EQ(modelNameOf("Tuart.dll"), "Tuart");
  EXPECT_EQ(modelNameOf("Tuart"), "Tuart");
  EXPECT_EQ(modelNameOf(".so"), "");
}

}  // namespace
