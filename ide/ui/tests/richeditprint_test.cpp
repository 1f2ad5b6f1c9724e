/*
 * Checks the page geometry for printing rich text, in twips of 1440 to the inch, and the split of
 * text lines into pages.
 */
#include "richeditprint.h"

#include <gtest/gtest.h>

namespace {

TEST(RichEditPrint, PageInWholeInchesWithOneInchMargins) {
    // 4,900 × 6,800 at 600 dpi: 8.17 × 11.33 inches, taken as 8 × 11.
    const RichEditPage page = richEditPage(4900, 6800, 600, 600);
    EXPECT_EQ(page.width, 11520);
    EXPECT_EQ(page.height, 15840);
    EXPECT_EQ(page.left, 1440);
    EXPECT_EQ(page.top, 1440);
    EXPECT_EQ(page.right, 11520 - 1440);
    EXPECT_EQ(page.bottom, 15840 - 1440);
    EXPECT_TRUE(page.printable());
    EXPECT_EQ(twipsToDevice(page.left, 600), 600);
    // 11520 - 1440 = 10080 twips is 7 inches, or 4200 dots.
    EXPECT_EQ(twipsToDevice(page.right, 600), 4200);
    // No resolution, or a page of two inches or less: nothing to print in.
    EXPECT_FALSE(richEditPage(4900, 6800, 0, 600).printable());
    EXPECT_FALSE(richEditPage(1199, 6800, 600, 600).printable());
}

TEST(RichEditPrint, PagesOfTheText) {
    struct Case {
        std::size_t lines;
        int perPage;
        std::vector<std::size_t> starts;
    } cases[] = {
        {150, 50, {0, 50, 100}}, {151, 50, {0, 50, 100, 150}}, {1, 50, {0}}, {0, 50, {}}, {30, 0, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(richEditPageStarts(c.lines, c.perPage), c.starts) << c.lines;
}

}  // namespace
