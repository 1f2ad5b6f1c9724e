// A command block of ob_Control: the code in word 0 and the parameters as
// 32-bit words from byte 100 on, every other byte zero.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "obrecords.h"

namespace velmora::target {

inline ObControlBlock controlBlock(uint32_t code, std::initializer_list<uint32_t> params = {}) {
    ObControlBlock block{};
    block.code = code;
    uint32_t* p = block.params;
    for (uint32_t value : params) *p++ = value;
    return block;
}

}  // namespace velmora::target
