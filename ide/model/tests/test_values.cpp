// Value tables, vocabularies and search-folder lists.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "model_services.h"
#include "model_values.h"
#include "xcpu_parts.h"
#include "xtdirectory.h"

TEST(ValueTable, KnownAndUnknownIds) {
    std::string path = "x";
    XCpuValueType type = XCPU_LIST;
    EXPECT_TRUE(valuePathOf(123, path, type));
    EXPECT_EQ(path, "/Memory/addressMask");
    EXPECT_EQ(type, XCPU_HEX);
    EXPECT_TRUE(valuePathOf(2000, path, type));
    EXPECT_EQ(path, "");
    type = XCPU_LIST;
    EXPECT_FALSE(valuePathOf(8, path, type));
    EXPECT_EQ(path, "");
    EXPECT_EQ(type, XCPU_LIST);
    EXPECT_FALSE(valuePathOf(2402, path, type));
    int id = 0;
    EXPECT_TRUE(valueIdFromName("frequency", id));
    EXPECT_EQ(id, 2091);
    EXPECT_TRUE(debugToolValueIdFromName("vdbPort", id));
    EXPECT_EQ(id, 6091);
    EXPECT_TRUE(debugToolValuePathOf(6062, path, type));
    EXPECT_EQ(path, "/usbDriverGUID");
}

// Every caller names the value it reads (model_valueids.h); each name is
// the number the files and the command language use, once in its table,
// and finds its row's path and type.
TEST(ValueTable, NamedIdsAreTheirRowsOnce) {
    struct Named {
        int id;
        const char* path;
        XCpuValueType type;
    };
    const std::vector<Named> cpu = {
#define VELMORA_NAMED(name, id, path, type, names) {XVAL_##name, path, type},
        VELMORA_CPU_VALUES(VELMORA_NAMED)
#undef VELMORA_NAMED
    };
    const std::vector<Named> tool = {
#define VELMORA_NAMED(name, id, path, type, names) {XTOOLVAL_##name, path, type},
        VELMORA_TOOL_VALUES(VELMORA_NAMED)
#undef VELMORA_NAMED
    };
    std::set<int> ids;
    for (const auto& [table, lookUp] : {std::pair{&cpu, &valuePathOf}, std::pair{&tool, &debugToolValuePathOf}}) {
        for (const Named& n : *table) {
            EXPECT_TRUE(ids.insert(n.id).second) << n.id;
            std::string path;
            XCpuValueType type = XCPU_LIST;
            EXPECT_TRUE(lookUp(n.id, path, type)) << n.id;
            EXPECT_EQ(path, n.path) << n.id;
            EXPECT_EQ(type, n.type) << n.id;
        }
    }
    EXPECT_EQ(ids.size(), 248u);
    // The numbers the stored files and the command language know.
    EXPECT_EQ(XVAL_ROM_TYPE, 122);
    EXPECT_EQ(XVAL_ADDRESS_MASK, 123);
    EXPECT_EQ(XVAL_CPU, 2001);
    EXPECT_EQ(XVAL_FREQUENCY, 2091);
    EXPECT_EQ(XVAL_CS0_LOWER + 4 * 3, 2192);
    EXPECT_EQ(XVAL_CS0_PORT + 7 * 5, 2341);
    EXPECT_EQ(XTOOLVAL_IP_ADDRESS, 6090);
    EXPECT_EQ(XTOOLVAL_USE_ALT_FREQ, 6001);
}

TEST(Vocabularies, ClockTypesAndKinds) {
    int n = 7;
    EXPECT_TRUE(clockTypeFromName("PLL", n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(clockTypeFromName("xtal", n));
    EXPECT_EQ(n, 0);
    std::string name = "keep";
    EXPECT_FALSE(clockTypeName(5, name));
    EXPECT_EQ(name, "keep");
    EXPECT_TRUE(clockTypeName(0, name));
    EXPECT_EQ(name, "oscillator");

    int kind = -1;
    EXPECT_TRUE(debugToolKindFromName("ETHERNET", kind));
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(debugToolKindFromName("Tcpip", kind));
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(debugToolKindFromName("carrier pigeon", kind));
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(debugToolKindName(13, name));
    EXPECT_EQ(name, "oscillator");
    EXPECT_TRUE(debugToolKindName(10, name));
    EXPECT_EQ(name, "usbVeylII");
}

TEST(MemorySpaceIds, NamesAndIds) {
    int id = -1;
    EXPECT_TRUE(memorySpaceIdFromName("code", id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(memorySpaceIdFromName("TOptionBit", id));
    EXPECT_TRUE(memorySpaceIdFromName("TOptions", id));
    EXPECT_EQ(id, 23);
    EXPECT_TRUE(memorySpaceIdFromName("TESTMODE", id));
    EXPECT_EQ(id, 22);
    std::string name;
    EXPECT_TRUE(memorySpaceNameFromId(23, name));
    EXPECT_EQ(name, "TOptionBit");
    EXPECT_FALSE(memorySpaceNameFromId(61, name));
    XCpuMemorySpace fresh;
    EXPECT_EQ(fresh.getPrefix(), "C");
    EXPECT_EQ(fresh.getMauSize(), 8);
    EXPECT_EQ(fresh.getAddressSize(), 16);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_TRUE(fresh.isInLinkConfig());
    EXPECT_FALSE(fresh.hasAddressTag());
    EXPECT_EQ(fresh.getLabel(), "");
    EXPECT_FALSE(fresh.load(61, nullptr));
}

TEST(MemoryModelNames, FirstLetterRules) {
    int id = -1;
    EXPECT_TRUE(memoryModelFromName("LARGE", id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(memoryModelFromName("s", id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(memoryModelFromName("Tiny model", id));
    EXPECT_EQ(id, 2);
    id = 9;
    EXPECT_FALSE(memoryModelFromName("medium", id));
    EXPECT_FALSE(memoryModelFromName("", id));
    EXPECT_EQ(id, 9);
}

TEST(SearchDirectory, OrderDuplicatesAndGroups) {
    XtDirectory d;
    EXPECT_TRUE(d.add("/tmp/a", "G", false, false));
    EXPECT_TRUE(d.add("\\tmp\\a\\", "g", false, true));  // same folder, same group
    EXPECT_TRUE(d.add("/tmp/a", "H", false, false));     // another group: second entry
    std::vector<std::string> out;
    EXPECT_TRUE(d.getPaths(out));
    EXPECT_EQ(out, std::vector<std::string>{"/tmp/a/"});
    EXPECT_EQ(d.getFirstDefault(), "");

    XtDirectory order;
    order.add("/one", false, false);
    order.add("/two", false, false);
    order.add("/three", true, true);
    order.getPaths(out);
    EXPECT_EQ(out, (std::vector<std::string>{"/two/", "/one/", "/three/"}));
    EXPECT_EQ(order.getFirstDefault(), "/three/");

    EXPECT_FALSE(d.remove("/tmp/a", false));  // only group entries
    EXPECT_TRUE(d.remove("/tmp/a", true));
    EXPECT_FALSE(d.getPaths(out));
    EXPECT_TRUE(d.remove("", false));

    XtDirectory grouped;
    grouped.allFamilies = false;
    grouped.add("/tmp", "Other", true, true);
    EXPECT_FALSE(grouped.contains("/tmp"));
    EXPECT_EQ(grouped.getFirstDefault(), "");
    grouped.allFamilies = true;
    EXPECT_TRUE(grouped.contains("/tmp/"));
}

TEST(FileNames, SeparatorsAndDotsRefused) {
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/x"}) EXPECT_FALSE(isValidFileName(bad)) << bad;
    for (const char* good : {"Board", "my board", "a.b", "..x"}) EXPECT_TRUE(isValidFileName(good)) << good;
}
