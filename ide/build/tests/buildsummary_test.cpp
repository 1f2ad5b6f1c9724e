// The error count of a build's summary from the lines of its output: the
// linker's and make's unmarked errors, lines split between pieces, and the
// count of a failed build whose output told of none.
#include <gtest/gtest.h>

#include "buildsummary.h"

TEST(BuildSummary, UnmarkedErrorsOfTheLinkerAndOfMake) {
    const struct {
        std::vector<std::string> pieces;
        int errors, failedRecipes;
    } cases[] = {
        {{"\nERROR: \"a.lod\", \"a.hex\" deleted: 1 symbol is not defined (724).\n"}, 1, 0},
        {{"ERR", "OR: \"a.lod\" could not be written.\r\n"}, 1, 0},
        {{"make: *** No rule to make target '/p/gone.c', needed by '/p/Debug/gone.obj'.\n"}, 1, 0},
        {{"make[2]: *** No targets.  Stop.\n"}, 1, 0},
        {{"make: *** [a_Debug.mak:101: /p/Debug/a.obj] Error 255\n", "make: Target 'build' not remade"}, 0, 1},
        // Not errors: a tool's marked message (the pipe counts those), a
        // warning of make's, an ERROR: inside a line, a blank in the name.
        {{"a.c(3,10) : ERROR (203) \"x\" undeclared\n", "a.mak:9: warning: overriding recipe\n"}, 0, 0},
        {{"  ERROR: indented\n", "the make: *** text\n"}, 0, 0},
    };
    for (const auto& c : cases) {
        BuildErrorLines lines;
        for (const std::string& piece : c.pieces) lines.feed(piece);
        lines.finish();
        EXPECT_EQ(lines.errors(), c.errors) << c.pieces.front();
        EXPECT_EQ(lines.failedRecipes(), c.failedRecipes) << c.pieces.front();
    }
}

TEST(BuildSummary, AFailedBuildNeverCountsNoError) {
    BuildErrorLines recipe;
    recipe.feed("make: *** [m.mak:9: a.obj] Error 1\nmake: *** [m.mak:12: b.obj] Error 1\n");
    BuildErrorLines none;
    // The tool's marked error stands for its recipe's line.
    EXPECT_EQ(summaryErrorCount(1, recipe, true), 1);
    EXPECT_EQ(summaryErrorCount(0, recipe, true), 2);
    EXPECT_EQ(summaryErrorCount(0, none, true), 1);
    // A build that succeeded counts what its output says, also none.
    EXPECT_EQ(summaryErrorCount(0, none, false), 0);
    EXPECT_EQ(summaryErrorCount(2, none, false), 2);
    // A last line without its line end counts once the output ended.
    BuildErrorLines last;
    last.feed("ERROR: \"a.lod\" could not be written.");
    EXPECT_EQ(last.errors(), 0);
    last.finish();
    EXPECT_EQ(last.errors(), 1);
}
