// Fuzz target: an intermediate file as vexacg, vexaopt and irview read it.
//
// The input is the file. The reader must take it or refuse it with an
// IrReadError; whatever it takes is printed the way irview prints it (without
// source listing, so no file named by the input is opened), written back and
// read again, and the second writing must equal the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "irview.h"
#include "module.h"
#include "reader.h"

namespace {

using namespace velmora::ir;

// Reads every block of the bytes into the module; false when refused,
// with the reason in *refusal when asked.
bool read_into(IrModule& m, const uint8_t* data, size_t size, int pageSize, bool packRuns = false,
               std::string* refusal = nullptr) {
    IrFileReader reader(m.pools());
    reader.set_mark_procedures(false);
    reader.set_pack_integer_runs(packRuns);
    try {
        if (!reader.open_memory(data, size, pageSize)) return false;
        while (IrBlock* b = reader.read_ir_block()) m.blocks.push_back(b);
    } catch (const IrReadError& e) {
        if (refusal) *refusal = e.what();
        return false;
    }
    m.set_source_name(reader.source_name());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // vexacg's reader keeps runs of integers packed: it takes or refuses
    // the bytes as the plain reader does, for the same reason.
    std::string refusal, packedRefusal;
    IrModule first(""), packed("");
    const bool taken = read_into(first, data, size, size % 2 ? 16 : 4096, false, &refusal);
    if (read_into(packed, data, size, size % 2 ? 16 : 4096, true, &packedRefusal) != taken) std::abort();
    if (packedRefusal != refusal) std::abort();
    if (!taken) return 0;

    static std::FILE* sink = std::fopen("/dev/null", "w");
    velmora::tools::IrViewContext view;
    view.out = view.err = sink;
    view.sourceListing = false;
    view.statistics = true;
    for (IrBlock* b : first.blocks) velmora::tools::print_block(view, b);

    std::string once;
    try {
        once = write_ir(first);
    } catch (const std::invalid_argument&) {
        return 0;  // read, but not a module the writer can reproduce
    }
    IrModule second("");
    if (!read_into(second, reinterpret_cast<const uint8_t*>(once.data()), once.size(), 4096)) std::abort();
    if (write_ir(second) != once) std::abort();
    return 0;
}
