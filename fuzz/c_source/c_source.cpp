// Fuzz target: the C front end, from a source file to its listing, its kept
// preprocessed text and its intermediate file, as vexafe runs it.
//
// Input: one byte choosing the options, then the source file "f.c". The
// source ends at its first zero byte; what follows is "f.h", a header the
// source may include.
//
//   bit 0   strict ANSI            bit 1   char is unsigned
//   bit 2   the C listing          bit 3   listing with includes and macros
//   bit 4   keep the .i file       bit 5   debug records
//   bit 6   no intrinsics          bit 7   ANSI prototypes required
//
// Whatever the front end accepts (exit status below 255) must be an
// intermediate file that the reader takes back and whose trees all have the
// shapes the code generator's selection grammar covers; a refused source
// must leave no intermediate file behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "context.h"
#include "fe.h"
#include "files.h"
#include "folders.h"
#include "fuzz_support.h"
#include "ir_shapes.h"
#include "module.h"
#include "reader.h"

namespace {

std::string includeFolder;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "c_source: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    includeFolder = velmora::platform::installSubdir("include");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    std::string source(in.rest());
    size_t end = source.find('\0');
    fuzz::writeFile("f.h", end == std::string::npos ? std::string() : source.substr(end + 1));
    if (end != std::string::npos) source.resize(end);
    fuzz::writeFile("f.c", source);
    {
        fuzz::InScratch here;
        fe::FeContext cx;
        std::string messages;
        cx.diag.setSink(&messages);
        cx.installInclude = includeFolder;
        fe::FeOptions& o = cx.options;
        o.source = "f.c";
        o.listing = "f.lis";
        o.ir1 = "f.ir1";
        o.strict = choice & 1;
        o.charSigned = !(choice & 2);
        o.list = choice & 4;
        o.listIncludes = o.expandMacros = choice & 8;
        o.keepPreprocessed = choice & 16;
        o.debug = choice & 32;
        o.intrinsics = !(choice & 64);
        o.ansiPrototypes = choice & 128;
        const int status = fe::compile(cx);
        const bool written = platform::isRegularFile("f.ir1");
        if (status == 255) {
            if (written) fault("a refused source left an intermediate file");
        } else {
            if (!written) fault("an accepted source wrote no intermediate file");
            std::string error;
            auto m = ir::read_ir_module("f.ir1", &error);
            if (!m) fault("the reader refuses the intermediate file: " + error);
            ir::IrModule scratch("");
            fe::test::ShapeChecker checker(scratch);
            for (const std::string& p : checker.check(*m)) fault("a tree the code generator cannot take: " + p);
        }
    }
    fuzz::clearScratch();
    return 0;
}
