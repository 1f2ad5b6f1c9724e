// The debug-tool registry: folders, creation, reloading.
#include <gtest/gtest.h>

#include <fstream>

#include "model_fixture.h"
#include "xdebugtoolregistry.h"

namespace {

std::string toolFile(const std::string& commType, const std::string& extra = "") {
    return "<DebugTool><commType>" + commType + "</commType>" + extra + "</DebugTool>";
}

class ToolRegistry : public ::testing::Test {
protected:
    ModelEnvironment env;
    XDebugToolRegistry tools;
    TempFolder a, b;
};

}  // namespace

TEST_F(ToolRegistry, FoldersListingAndOrder) {
    EXPECT_EQ(tools.getCurrentTool(), nullptr);
    EXPECT_EQ(tools.createTool("Nowhere", 3, false), nullptr);  // no default folder
    EXPECT_TRUE(env.posted.empty());
    std::ofstream(a.path + "Same.xdt") << toolFile("usb");
    std::ofstream(b.path + "Same.xdt") << toolFile("serial");
    std::ofstream(b.path + "zeta.xdt") << toolFile("serial");
    std::ofstream(b.path + "Alpha.xdt") << toolFile("simulator");
    std::ofstream(b.path + "MyTool.xdt") << toolFile("simulator");
    std::ofstream(b.path + "mytool2.xdt") << toolFile("simulator");
    std::ofstream(b.path + "Late.xdt") << "<DebugTool><pad>" + std::string(9000, 'x') +
                                              "</pad><commType>usb</commType></DebugTool>";
    tools.addSearchPath(a.path, true, true);
    tools.addSearchPath(b.path, true, false);
    std::vector<std::string> names;
    ASSERT_TRUE(tools.getToolNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "MyTool", "mytool2", "Same", "zeta"}));
    ASSERT_NE(tools.getTool("same"), nullptr);
    EXPECT_EQ(tools.getTool("same")->getKind(), 2);  // from the first folder
    EXPECT_TRUE(tools.getToolNamesOfKind(0, names));
    EXPECT_EQ(names, std::vector<std::string>{"zeta"});
    EXPECT_EQ(tools.getTool("Unknown"), nullptr);
    EXPECT_TRUE(env.saw("Could not open the file for the debug tool Unknown"));
    EXPECT_EQ(tools.createToolIn("Elsewhere", "/nonexistent/folder", 3, false), nullptr);
    EXPECT_TRUE(env.saw("Invalid directory specified for debug tool file"));
}

TEST_F(ToolRegistry, ReloadDropsChangesAndUnsavedTools) {
    tools.addSearchPath(a.path, true, true);
    XDebugTool* made = tools.createTool("Serial1", 0, false);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->setIntValue(6031, 3, true));
    EXPECT_TRUE(made->save(false));
    EXPECT_TRUE(made->setIntValue(6031, 7, true));
    EXPECT_TRUE(made->setIntValue(6031, 7, true));
    XDebugTool* fresh = tools.createTool("Fresh", 3, false);
    ASSERT_NE(fresh, nullptr);
    tools.reloadAll(false);
    XDebugTool* again = tools.getTool("Serial1");
    ASSERT_NE(again, nullptr);
    int port = 0;
    EXPECT_TRUE(again->getIntValue(6031, port));
    EXPECT_EQ(port, 3);
    EXPECT_FALSE(tools.hasTool("Fresh"));
    // Overwrite saves the old tool and keeps its file.
    ASSERT_TRUE(again->setIntValue(6031, 9, true));
    XDebugTool* replaced = tools.createTool("serial1", 2, true);
    ASSERT_NE(replaced, nullptr);
    XDebugTool fromFile(a.path + "Serial1.xdt", tools.getDefaults());
    EXPECT_TRUE(fromFile.getIntValue(6031, port));
    EXPECT_EQ(port, 9);
    // Deleting a tool that was never saved removes nothing and succeeds.
    EXPECT_TRUE(tools.deleteTool("serial1", true));
    EXPECT_TRUE(std::filesystem::exists(a.path + "Serial1.xdt"));
}
