// Fuzz target: expressions and displays as a user types them on the Command
// page (E, ?, SET, EX_WATCH, IF ...), through the command language with the
// real evaluator, operand loader and value display, over debug
// information of every kind of symbol (made once, by hand, in the model)
// and without a target, so every read of the program fails and is
// reported. The first byte chooses the output (window or captured), the
// default radix and whether the basic types have the Vexa sizes or none;
// the rest is the lines.
#include <string>

#include "basictypes.h"
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "debuginfo.h"
#include "fuzz_support.h"
#include "xcoreconfig.h"

namespace {

DebugSymbol* symbol(DebugInfoArena& arena, const char* name, uint16_t kind, uint32_t value, uint32_t type) {
    DebugSymbol* s = arena.make<DebugSymbol>();
    s->name = arena.copyText(name);
    s->kind = kind;
    s->value = value;
    s->typeWord = type;
    return s;
}

DebugTypeInfo* dimensions(DebugInfoArena& arena, std::initializer_list<uint16_t> bounds) {
    DebugTypeInfo* info = arena.make<DebugTypeInfo>();
    for (uint16_t b : bounds) info->dimensions[info->dimensionCount++] = b;
    return info;
}

// A module of globals of each type and storage class, a structure with a
// bit field, and a function with locals.
void makeModel() {
    DebugInfoModel& model = debugInfoModel();
    DebugInfoArena& arena = model.arena;
    DebugModule* module = arena.make<DebugModule>();
    module->name = arena.copyText("/src/main.c");
    DebugRange* range = arena.make<DebugRange>();
    range->name = arena.copyText("CODE");
    range->start = 0x100;
    range->size = 0x100;
    module->ranges = range;
    model.root = module;

    DebugSymbol* tag = symbol(arena, "point", kSymStructTag, 0, 8);
    tag->typeInfo = arena.make<DebugTypeInfo>();
    tag->typeInfo->size = 8;
    DebugSymbol* x = symbol(arena, "x", kSymStructMember, 0, 4);
    x->start = 1;
    DebugSymbol* bits = symbol(arena, "b", kSymBitField, 0, 14);
    bits->start = 3;
    bits->end = 5;
    DebugSymbol* inner = symbol(arena, "a", kSymStructMember, 0, 2 | 3 << 5);
    inner->typeInfo = dimensions(arena, {4});
    inner->start = 4;
    tag->typeInfo->members = x;
    x->next = bits;
    bits->next = inner;

    DebugSymbol* list[] = {
        symbol(arena, "total", kSymGlobal, 0x80FFA061, 4),
        symbol(arena, "pt", kSymGlobal, 0x80FFA064, 8),
        symbol(arena, "arr", kSymGlobal, 0x80FFA06C, 4 | 3 << 5),
        symbol(arena, "m", kSymStatic, 0x80FFA100, 4 | 3 << 5 | 3 << 8 | 3 << 11),
        symbol(arena, "p", kSymGlobal, 0x80FFA075, 4 | 1 << 5),
        symbol(arena, "pp", kSymGlobal, 0x80FFA078, 8 | 1 << 5),
        symbol(arena, "s", kSymGlobal, 0x80FFA200, 2 | 3 << 5),
        symbol(arena, "f", kSymGlobal, 0x80FFA07B, 6),
        symbol(arena, "fr", kSymGlobal, 0x80FFA07F, 21),
        symbol(arena, "opt", kSymRegister, 0xFFFFFFFF, 4),
        symbol(arena, "inreg", kSymRegister, 5, 4),
        symbol(arena, "label", kSymAddress, 0x120, 0),
        symbol(arena, "deep", kSymGlobal, 0x80FFA300, 4 | 1 << 5 | 1 << 8 | 1 << 11 | 1 << 14 | 1 << 17 | 1 << 20),
        symbol(arena, "based", kSymBased, 0, 4),
        symbol(arena, "point", kSymStructTag, 0, 8),
    };
    list[1]->tag = tag;
    list[2]->typeInfo = dimensions(arena, {3});
    list[3]->typeInfo = dimensions(arena, {2, 3, 4});
    list[5]->tag = tag;
    list[6]->typeInfo = dimensions(arena, {600});
    list[14]->typeInfo = tag->typeInfo;
    for (DebugSymbol* s : list) {
        (module->globalsTail ? module->globalsTail->next : module->globalsHead) = s;
        module->globalsTail = s;
    }
    DebugSymbol* function = symbol(arena, "_main", kSymFunction, 0, 4 | 2 << 5);
    function->start = 0x100;
    function->end = 0x1FF;
    DebugSymbol* local = symbol(arena, "n", kSymParameter, 6, 4);
    local->next = symbol(arena, "r", kSymFrameOffset, 0xFFFFFFFD, 4);
    function->locals = local;
    module->functionsHead = module->functionsTail = function;
    finishDebugInformation();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    XCoreConfig::acquire();  // held for the process, as the IDE holds it
    Readers::acquire();      // the model lives while the readers are held
    makeModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string lines(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 4) {
        BasicTypeSizes sizes;
        sizes.intSize = 24;
        sizes.charSize = 8;
        sizes.shortSize = 16;
        sizes.longSize = 32;
        sizes.floatSize = 32;
        sizes.doubleSize = 32;
        sizes.pointerSize = 24;
        sizes.nearPointerSize = 8;
        sizes.farPointerSize = 16;
        sizes.ioPointerSize = 16;
        sizes.bitfieldSize = 24;
        sizes.constPointerSize = 24;
        setBasicTypeSizes(sizes);
    } else {
        clearBasicTypeSizes();
    }
    CommandInterpreter interp;
    CommandOperations operations;
    velmora::cmdactions::addExpressionOperations(operations);
    interp.setOperations(operations);
    interp.setCommandOutputToWindow((mode & 1) == 0);
    interp.setDefaultRadix(mode & 2 ? 10 : 16);
    std::size_t start = 0;
    int count = 0;
    while (start <= lines.size() && count++ < 64) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        interp.interpretCommand(lines.substr(start, end - start).c_str());
        start = end + 1;
    }
    return 0;
}
