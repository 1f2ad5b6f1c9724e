// The IEEE 695 writer (see ieeeout.h).
#include "ieeeout.h"
#include "outputtime.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace velmora::link {

namespace om = objlib::om;

namespace {

// Section type letters of the ST record, by section type number.
const char* type_letters(int type) {
    // The position in the table is the section type number, with entry 0 unused. The bound 18 in
    // the return below is the last index, so a new type needs both changed together.
    static const char* const kLetters[] = {nullptr, "ASP", "ASR", "ASD", "EAP", "EAR", "EAD", "ZCP", "ZCR", "ZCD",
                                           "CP",    "CR",  "CD",  "B",   "E",   "M",   "EZ",  "T",   "ZM"};
    // A type outside 1 to 18 gives an empty string, so the ST record written in write_section_part
    // then simply carries no type letters.
    return type >= 1 && type <= 18 ? kLetters[type] : "";
}

// Fields 0 to 5 are year, month, day, hour, minute and second, in the order the environment part
// writes them. std::tm counts years from 1900 and months from 0, hence the two additions: tm_year
// 124 and tm_mon 0 become 2024 and 1.
uint32_t creation_time_fields(int field, const std::tm& tm) {
    switch (field) {
        case 0: return static_cast<uint32_t>(tm.tm_year + 1900);
        case 1: return static_cast<uint32_t>(tm.tm_mon + 1);
        case 2: return static_cast<uint32_t>(tm.tm_mday);
        case 3: return static_cast<uint32_t>(tm.tm_hour);
        case 4: return static_cast<uint32_t>(tm.tm_min);
        default: return static_cast<uint32_t>(tm.tm_sec);
    }
}

}  // namespace

// ---- primitives

long IeeeOutput::here() { return std::ftell(out_); }
void IeeeOutput::byte(int b) { link_.lib.om_put_byte(b, out_); }
void IeeeOutput::number(uint32_t v) { link_.lib.om_put_number(v, out_); }
void IeeeOutput::name(const std::string& s) { link_.lib.om_put_name(s, out_); }

// Writes an NN record that names the attribute (37 gives "ATN_37") and opens its ATN record. The
// attribute's values are not written here: the caller must put them out directly afterwards,
// before any other record begins.
void IeeeOutput::attribute_name(uint32_t n, uint32_t kind) {
    byte(om::NN);
    number(n);
    name("ATN_" + std::to_string(n));
    byte(om::AT);
    byte(om::letter('N'));
    number(n);
    number(0);
    number(kind);
}

void IeeeOutput::remember_part_slot(int part, long position) { slots_[static_cast<size_t>(part)] = position; }

// Goes back to the placeholder the header left for this part and overwrites it. The placeholder
// and the new value are both written by om_put_number32, so they take the same room and nothing
// behind them moves.
void IeeeOutput::patch_part_pointer(int part, uint32_t value) {
    long slot = slots_[static_cast<size_t>(part)];
    // Slots are cleared to 0 for every file, and a real slot lies behind the header's first
    // records, so 0 means no placeholder was written. A failed ftell (-1) is caught here too.
    if (slot <= 0) return;
    if (std::fseek(out_, slot, SEEK_SET) != 0) {
        link_.lib.fatal(16);
        return;
    }
    link_.lib.om_put_number32(value, out_);
    // The parts are written one after another at the end of the file, so the position must return
    // there, or the next record would overwrite the header.
    if (std::fseek(out_, 0, SEEK_END) != 0) link_.lib.fatal(16);
}

std::vector<OmModule*> IeeeOutput::linked_modules() const { return link_.linked_modules(); }

// Gives each module the totals of the modules before it, so that numbers local to a module become
// unique in the output. With modules of 3 and 2 sections the offsets are 0 and 3, and section 1 of
// the second module becomes 4.
void IeeeOutput::number_modules() {
    if (numbered_) return;
    numbered_ = true;
    ModuleNumbers n;
    for (OmModule* m : linked_modules()) {
        // The entry is stored before this module's own sections and symbols are added, since it
        // must hold where the module's numbers begin.
        numbering_.emplace(m, n);
        n.section_offset += static_cast<uint32_t>(m->sections.size());
        for (auto& v : m->variables) {
            if (v->letter == om::letter('I')) ++n.first_public;
            if (v->letter == om::letter('X')) ++n.first_external;
        }
    }
    // After the loop the counters are the totals over all linked modules; symbols outside them are
    // numbered from here on.
    user_numbers_ = n;
}

// A module that is not linked, such as the one holding user definitions, gets the totals. The
// numbering is made on first use and then stays fixed, so returned references remain valid.
const IeeeOutput::ModuleNumbers& IeeeOutput::numbers(const OmModule* m) {
    number_modules();
    auto it = numbering_.find(m);
    return it == numbering_.end() ? user_numbers_ : it->second;
}

// ---- the file

void IeeeOutput::write_absolute_output() {
    // The flag is not cleared afterwards: a later write_ieee_output on the same object writes the
    // absolute file again, so the relocatable variant has to be written before this call.
    absolute_ = true;
    write_ieee_output();
}

void IeeeOutput::write_ieee_output() {
    auto& o = link_.options;
    if (absolute_ ? !o.omf695 : !o.object) return;
    const std::string& file_name = absolute_ ? o.lod_name : o.obj_name;
    OutputFile file;
    // A file that cannot be created costs a warning and that output, and the function returns to
    // its caller; a failed commit further down goes to link_exit instead.
    if (!file.create(file_name)) {
        link_.link_warning(32, {file_name});
        link_.output_not_written(file_name);
        return;
    }
    out_ = file.get();
    // Positions from an earlier file must not survive, or a pointer could be patched at a place
    // that means nothing in this one.
    slots_.fill(0);
    // Clears out_ on every way out of the function, unwinding included. Being declared after the
    // OutputFile it is destroyed first, so out_ no longer points at the stream when that object
    // closes it.
    struct Clear {
        std::FILE*& f;
        ~Clear() { f = nullptr; }
    } clear{out_};
    if (absolute_) {
        // The checksum, the pending bytes, the section list and the current load address describe
        // a single absolute file. A stale address could make the first run look like a
        // continuation and lose its AS P record.
        text_.ieee_checksum = 0;
        pending_.clear();
        absolute_sections.clear();
        last_sb_space_ = nullptr;
        current_index_ = -1;
        address_known_ = false;
    }
    number_modules();
    std::vector<OmModule*> modules = linked_modules();
    // The order of the calls matters: the header creates the slots the other parts patch, and the
    // data part fills absolute_sections, which the section and external parts read. With no linked
    // module none of this runs and an empty file is committed.
    if (!modules.empty()) {
        const OmModule* first = modules.front();
        write_module_header(first, file_name);
        write_adx_part(first);
        write_environment_part(first);
        if (o.debug) write_debug_part();
        write_data_part();
        write_section_part();
        write_external_part();
        write_trailer_part();
        write_module_end();
    }
    // commit closes the stream, so the pointer to it is dropped first.
    out_ = nullptr;
    if (!file.commit()) {
        link_.link_warning(41, {file_name});
        link_.link_exit(-1);
    }
    link_.remember_output_file(file_name);
}

void IeeeOutput::write_module_header(const OmModule* first, const std::string& file_name) {
    byte(om::MB);
    name(first->processor_name);
    name(file_name);
    byte(om::AD);
    number(first->mau_size);
    number(first->maus_per_address);
    for (int n = 0; n < 8; ++n) {
        byte(om::AS);
        byte(om::letter('W'));
        number(static_cast<uint32_t>(n));
        // The slot is the position behind the W number, exactly where the 32-bit zero begins;
        // taken any earlier, patching would destroy the record's start.
        remember_part_slot(n, here());
        link_.lib.om_put_number32(0, out_);
    }
}

void IeeeOutput::write_adx_part(const OmModule* first) {
    patch_part_pointer(0, static_cast<uint32_t>(here()));
    attribute_name(37, 37);
    number(static_cast<uint32_t>(first->format_version));
    number(static_cast<uint32_t>(first->format_revision));
    attribute_name(38, 38);
    number(absolute_ ? 1 : 3);
    attribute_name(39, 39);
    number(link_.options.case_sensitive ? 2 : 1);
}

void IeeeOutput::write_environment_part(const OmModule* first) {
    patch_part_pointer(1, static_cast<uint32_t>(here()));
    const std::tm tm = velmora::platform::outputTime();
    attribute_name(50, 50);
    for (int i = 0; i < 6; ++i) number(creation_time_fields(i, tm));
    // Each comment of the first module becomes an attribute of its own, numbered 150, 151 and so
    // on but all of kind 51. Six zeros stand where attribute 50 has its time fields.
    uint32_t n = 150;
    for (const std::string& command : first->comments) {
        attribute_name(n, 51);
        for (int i = 0; i < 6; ++i) number(0);
        name(command);
        ++n;
    }
    attribute_name(52, 52);
    // Errors outrank warnings: two warnings and no error give 1, one error gives 3. The counts are
    // those at this moment, so a warning raised while later parts are written is not reflected.
    number(link_.errors() != 0 ? 3 : link_.warnings() != 0 ? 1 : 0);
    attribute_name(56, 56);
    number(0);
}

void IeeeOutput::write_debug_part() {
    if (!copy_module_part) return;  // the placeholder keeps 0
    long start = here();
    patch_part_pointer(4, static_cast<uint32_t>(start));
    bool any = false;
    // The copier is called before `any` is looked at; with the operands swapped, the first module
    // that wrote something would keep all later ones from being copied.
    for (OmModule* m : linked_modules())
        if (!m->sections.empty()) any = copy_module_part(*this, m, 4) || any;
    // The pointer was set in advance; when no module had anything to copy it goes back to 0, the
    // mark of an absent part.
    if (!any) patch_part_pointer(4, 0);
}

void IeeeOutput::write_data_part() {
    if (!absolute_) {
        // The relocatable variant's data is the modules' own records,
        // renumbered: the record copier's work.
        if (!copy_module_part) return;
        // Same scheme as the debug part: set the pointer, copy module by module, and take it back
        // to 0 if nothing came.
        long start = here();
        patch_part_pointer(5, static_cast<uint32_t>(start));
        bool any = false;
        for (OmModule* m : linked_modules())
            if (!m->sections.empty()) any = copy_module_part(*this, m, 5) || any;
        if (!any) patch_part_pointer(5, 0);
        return;
    }
    patch_part_pointer(5, static_cast<uint32_t>(here()));
    if (copy_module_part) {
        for (OmModule* m : linked_modules())
            if (!m->sections.empty()) copy_module_part(*this, m, 5);
        // Bytes gathered by the last runs may still be pending, and must become an LD record
        // before the section part begins.
        flush_data();
        return;
    }
    auto& lib = link_.lib;
    const OmModule* first = linked_modules().front();
    uint32_t mau = first->mau_size ? first->mau_size : 8;
    // Sizes the library's buffer to a whole number of addressable units, at most 64 bytes where a
    // unit fits in that. A 24-bit unit takes 3 bytes, so 64 / 3 = 21 units and the buffer is 63
    // bytes; 16-bit units give 64.
    lib.set_data_buffer_size(mau <= 8 ? 64 : std::max<size_t>(1, 64 / ((mau + 7) / 8)) * ((mau + 7) / 8));
    lib.output_kind = 0;
    lib.output_stream = out_;
    // The unit size is read from the library at each run, not captured once, because it can differ
    // from one module or section to the next.
    text_.data_pass([this](const DataRun& run) { absolute_run(run, link_.lib.data.mau_size); });
    lib.output_stream = nullptr;
    flush_data();
}

// Finds the space by name or adds it, so the list grows in order of first use. The unit size of
// the first run is kept for the space. The index is held in 8 bits, as the AS P record writes it
// in a single byte.
uint8_t IeeeOutput::section_index(const objlib::OmSpace* space, uint32_t mau_bits) {
    for (auto& e : absolute_sections)
        if (e.space_name == space->name) return e.space_index;
    AbsoluteSection e;
    e.space_index = static_cast<uint8_t>(space->number);
    const char* prefix = space->second_name && !space->second_name->empty() ? space->second_name->c_str() : "";
    // The prefix is the first character of the space's second name, past an opening quote if there
    // is one; a missing or empty name gives 0.
    if (*prefix == '"') ++prefix;
    e.prefix = static_cast<uint8_t>(*prefix);
    e.mau_bits = static_cast<uint16_t>(mau_bits);
    e.space_name = space->name;
    absolute_sections.push_back(e);
    return e.space_index;
}

void IeeeOutput::absolute_run(const DataRun& run, uint32_t mau_bits) {
    if (!run.space || run.space == link_.lib.null_space()) return;  // moved out of the image
    // A bit position other than 7 means the last byte is only partly filled and still has to be
    // written: 10 whole bytes and some bits make 11.
    size_t n = static_cast<size_t>(run.end - run.start) + (run.bit_position != 7 ? 1 : 0);
    uint32_t mau = mau_bits ? mau_bits : 8;
    uint8_t index = section_index(run.space, mau);
    // When the run has copies, their addresses replace the run's own, and the same bytes are
    // written once for each.
    std::vector<uint32_t> targets;
    if (run.copies && !run.copies->empty())
        for (auto& c : *run.copies) targets.push_back(c.current);
    else targets.push_back(run.address);
    for (uint32_t address : targets) {
        // A run that continues where the last one ended, in the same space, needs no new address
        // and its bytes join the pending ones. Two adjoining runs of 40 bytes give one LD of 64
        // and leave 16 pending.
        bool moves = !address_known_ || address != current_address_ || index != current_index_;
        if (moves || (run.copies && !run.copies->empty())) {
            // Pending bytes belong to the old address, so they must go out before the SB and AS P
            // records that change it.
            flush_data();
            if (run.space != last_sb_space_) {
                byte(om::SB);
                number(index);
                last_sb_space_ = run.space;
            }
            byte(om::AS);
            byte(om::letter('P'));
            byte(index);
            number(address);
            current_index_ = index;
            current_address_ = address;
            address_known_ = true;
        }
        // Set after the flush above, which still needs the unit size of the bytes gathered before
        // this run.
        pending_mau_bits_ = mau;
        for (size_t i = 0; i < n; ++i) put_data_byte(run.start[i]);
        // Addresses count units, not bytes: 64 bytes of 16-bit units move the address on by 32.
        uint32_t maus = mau >= 8 ? static_cast<uint32_t>(n * 8 / mau) : static_cast<uint32_t>(n);
        current_address_ = address + maus;
    }
}

void IeeeOutput::put_data_byte(uint8_t b) {
    pending_.push_back(b);
    if (pending_.size() >= 64) flush_data();
}

void IeeeOutput::flush_data() {
    if (pending_.empty()) return;
    uint32_t count = static_cast<uint32_t>(pending_.size());
    // LD counts addressable units, so 64 bytes of 16-bit units are announced as 32. The checksum
    // still adds up every byte, and is summed here so that it covers just what is written.
    if (pending_mau_bits_ != 8 && pending_mau_bits_ != 0) count = count * 8 / pending_mau_bits_;
    byte(om::LD);
    number(count);
    for (uint8_t b : pending_) {
        byte(b);
        text_.ieee_checksum += b;
    }
    pending_.clear();
}

void IeeeOutput::write_section_part() {
    auto& lib = link_.lib;
    const OmModule* first = linked_modules().front();
    if (absolute_) {
        patch_part_pointer(2, static_cast<uint32_t>(here()));
        for (auto& e : absolute_sections) {
            byte(om::ST);
            number(e.space_index);
            byte(om::letter('A'));
            byte(om::letter('S'));
            byte(om::letter('P'));
            name(e.space_name);
            number(0);
            number(0);
            number(e.prefix);
            byte(om::AS);
            byte(om::letter('L'));
            number(e.space_index);
            number(0);
            byte(om::AS);
            byte(om::letter('F'));
            number(e.space_index);
            uint32_t b = first->mau_size, c = e.mau_bits ? e.mau_bits : b;
            // The ratio of the header's unit to the space's: 16 against 8 bits gives 2, equal
            // sizes give 1. When the space's unit is the larger, the ratio is negated and written
            // as unsigned: 8 against 16 gives -2, or 0xFFFFFFFE.
            uint32_t ratio = b == c ? 1 : b > c ? b / c : static_cast<uint32_t>(-static_cast<int32_t>(c / b));
            number(ratio);
        }
        return;
    }
    bool patched = false;
    // Called before each record that might be the part's first. The pointer is set by the first
    // call, so a part without records keeps its 0.
    auto begin = [&] {
        if (!patched) patch_part_pointer(2, static_cast<uint32_t>(here()));
        patched = true;
    };
    for (auto& g : lib.groups()) {
        begin();
        byte(om::GROUP);
        number(g->number);
        name(g->name);
    }
    for (auto& s : lib.spaces()) {
        begin();
        byte(om::SPACE);
        number(s->number);
        name(s->name);
        if (s->group) number(s->group->number);
    }
    for (auto& s : lib.spaces())
        for (auto& seg : s->segments) {
            // Copies refer to sections by number, so they wait for a second pass, after every ST
            // record has been written.
            if (seg->is_copy) continue;
            for (auto& first_b : seg->bindings)
                for (const objlib::OmBinding* b = first_b.get(); b; b = b->next_fragment.get()) {
                    const OmModule* m = b->module;
                    const objlib::OmSection* sec = m ? m->section(b->section) : nullptr;
                    if (!sec) continue;
                    begin();
                    // The section's number in the output: its number in the module plus the
                    // module's offset, so section 2 behind 3 earlier sections is 5. Lookups inside
                    // the module go on using the local number.
                    uint32_t n = b->section + numbers(m).section_offset;
                    byte(om::ST);
                    number(n);
                    for (const char* l = type_letters(sec->type); *l; ++l) byte(om::letter(*l));
                    name(seg->name);
                    number(0);
                    number(0);
                    number(s->number);
                    byte(om::SA);
                    number(n);
                    number(sec->alignment);
                    number(sec->size_limit);
                    byte(om::AS);
                    byte(om::letter('S'));
                    number(n);
                    number(sec->size);
                    // The library keeps section values as module variables named by a letter and
                    // the local section number, such as "L2". One that is not found gets no AS
                    // record.
                    auto variable = [&](char letter) {
                        return lib.find_variable(std::string(1, letter) + std::to_string(b->section),
                                                 const_cast<OmModule*>(m));
                    };
                    for (char letter : {'L', 'R', 'A', 'B'}) {
                        objlib::OmVariable* v = variable(letter);
                        if (!v) continue;
                        byte(om::AS);
                        byte(om::letter(letter));
                        number(n);
                        number(v->value);
                    }
                    if (sec->mau_size && sec->mau_size != m->mau_size) {
                        byte(om::AS);
                        byte(om::letter('F'));
                        number(n);
                        number(m->mau_size - sec->mau_size);
                    }
                    if (objlib::OmVariable* v = variable('M')) {
                        byte(om::AS);
                        byte(om::letter('M'));
                        number(n);
                        number(v->value);
                    }
                }
        }
    for (auto& s : lib.spaces())
        for (auto& seg : s->segments) {
            if (!seg->is_copy) continue;
            begin();
            byte(om::COPY);
            name(s->name);
            for (auto& e : seg->copy_entries) {
                if (!e.binding) continue;
                number(e.binding->section + numbers(e.binding->module).section_offset);
                number(e.address);
            }
        }
    // The call graph is optional: without one no E or C records appear. An E record lists a
    // function's sections by output number, and each call gets a C record with the callee's name.
    if (graph_)
        for (const CallNode* f : graph_->functions) {
            begin();
            if (!f->sections.empty()) {
                byte(om::AS);
                byte(om::letter('E'));
                name(f->name());
                for (auto& ref : f->sections)
                    number(ref.fragment->section + numbers(ref.fragment->module).section_offset);
            }
            for (const std::string& callee : f->function->calls) {
                byte(om::AS);
                byte(om::letter('C'));
                name(callee);
            }
        }
}

void IeeeOutput::write_external_part() {
    auto& lib = link_.lib;
    bool patched = false, absolute_sb = false;
    // Writes the public symbols of one section. `section` is the number inside the module, used
    // for lookups; `section_number` is the one written. `index` is a reference so that numbering
    // runs on through the module's sections.
    auto publics_of = [&](const OmModule* m, uint32_t section, uint32_t& index, uint32_t section_number) {
        bool section_started = false;
        for (auto& v : m->variables) {
            if (v->letter != om::letter('I') || v->section != section || v->module != m) continue;
            if (!patched) {
                patch_part_pointer(3, static_cast<uint32_t>(here()));
                patched = true;
            }
            if (absolute_) {
                // The absolute file gets a single SB, before its first public symbol; the
                // relocatable one gets an SB for each section that has any.
                if (!absolute_sb) {
                    byte(om::SB);
                    number(absolute_sections.empty() ? 0 : absolute_sections.front().space_index);
                    absolute_sb = true;
                }
            } else if (!section_started) {
                byte(om::SB);
                number(section_number);
            }
            section_started = true;
            // Incremented before use, so numbers start at first_public + 1: if the first module
            // has 4 publics, they are 1 to 4 and the next module begins at 5.
            ++index;
            byte(om::NI);
            number(index);
            const objlib::OmSymbolFields& fields = v->info();
            name(fields.symbol_name);
            // ATI: the symbol's type and attribute; a value of 0 is replaced
            // by the prefix letter of the space of the defining section.
            byte(om::AT);
            byte(om::letter('I'));
            number(index);
            number(fields.attr_type);
            number(fields.attr_number);
            uint32_t value = fields.attr_third;
            // Applies to symbols the library knows as global. 255 remains when no space can be
            // found through the binding; a space without a second name gives 0.
            if (value == 0 && lib.find_global_symbol(fields.symbol_name)) {
                value = 255;
                objlib::OmBinding* b = lib.find_binding(const_cast<OmModule*>(m), v->section);
                const objlib::OmSpace* s = b && b->segment ? b->segment->space : nullptr;
                if (s) {
                    const char* p = s->second_name && !s->second_name->empty() ? s->second_name->c_str() : "";
                    if (*p == '"') ++p;
                    value = static_cast<uint8_t>(*p);
                }
            }
            number(value);
            byte(om::AS);
            byte(om::letter('I'));
            number(index);
            // A relocatable symbol is written relative to its section's R value when there is one,
            // as operands followed by a plus. With R at 0x400 and the symbol at 0x410 in output
            // section 5, that is R5, 0x10, +. Otherwise the plain value goes out.
            objlib::OmVariable* r =
                absolute_ ? nullptr : lib.find_variable("R" + std::to_string(section), const_cast<OmModule*>(m));
            if (!r) {
                number(v->value);
            } else {
                byte(om::letter('R'));
                number(section_number);
                byte(om::kSeparator);
                number(v->value - r->value);
                byte(om::kSeparator);
                byte(om::kPlus);
            }
        }
    };
    for (OmModule* m : linked_modules()) {
        if (m->sections.empty()) continue;
        uint32_t index = numbers(m).first_public;
        for (uint32_t i = 0; i < m->sections.size(); ++i) publics_of(m, i, index, i + numbers(m).section_offset);
    }
    // Symbols that DEFINE made, kept in the user-definitions module.
    std::vector<const OmModule*> user;
    // Walks all global symbols but collects each defining module once, since publics_of then
    // writes all of that module's symbols in one call.
    lib.for_each_global_symbol([&](const objlib::GlobalSymbol& s) {
        if (s.definition && s.definition->module && s.definition->module->file_name == "_USER_DEF_" &&
            std::find(user.begin(), user.end(), s.definition->module) == user.end())
            user.push_back(s.definition->module);
    });
    for (const OmModule* m : user) {
        // Starts at the totals, behind the numbers of all linked modules, so these symbols cannot
        // clash with theirs.
        uint32_t index = user_numbers_.first_public;
        publics_of(m, 0, index, 0);
    }
}

void IeeeOutput::write_trailer_part() {
    auto& start = link_.lib.start_address;
    // Without a start address nothing is written and pointer 6 stays 0.
    if (!start.set) return;
    patch_part_pointer(6, static_cast<uint32_t>(here()));
    // The start address: AS G with its value in parentheses.
    byte(om::AS);
    byte(om::letter('G'));
    byte(om::kOpenUnchecked);
    number(start.value);
    byte(om::kCloseUnchecked);
}

void IeeeOutput::write_module_end() {
    patch_part_pointer(7, static_cast<uint32_t>(here()));
    byte(om::ME);
}

}  // namespace velmora::link
