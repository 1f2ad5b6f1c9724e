// Range texts typed on the Address Spaces page: the first line is checked
// against fixed bounds and a default-ranges list, every line is a space's
// text for the overlap check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "linkerpages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using Spaces = LinkAddressSpacesPage_List;
    std::vector<std::pair<std::string, std::string>> spaces;
    std::size_t start = 0;
    for (int n = 0; start <= text.size() && n < 16; ++n) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        spaces.emplace_back("S" + std::to_string(n % 5), line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::string& first = spaces.front().second;
    (void)Spaces::checkRangesWithin(first, 0, 0xFFFF);
    (void)Spaces::checkRangesInList(first, {{0, 0x3FF}, {0x8000, 0xFFFF}});
    (void)Spaces::checkRangeSyntax(first);
    (void)readHexAddress(first);
    (void)Spaces::rangesOverlap(spaces);
    return 0;
}
