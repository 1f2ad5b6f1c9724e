// Public and external symbols, pending values and the call graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

// Each test feeds small record strings through one library context and checks the symbol table,
// variables and call graph they leave, plus the warnings and fatals the host collected. The helper
// read() wraps the records in a module that already has section 1, reads it to the end and leaves
// it open, so a later read meets the symbols of earlier ones as in a link. Its file count gives
// the module number, the default module name and the file name, which the expected messages
// repeat. Two seeded random tests compare lookups with a plain model kept beside the library.
struct SymbolsTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
    int files = 0;

    // The second call without a name, for example, opens module number 2 named m2 from y2.obj.
    // Names and records are pasted into the record text as they are, so a quote inside a name
    // would end it early.
    OmModule* read(const std::string& records, const std::string& name = "") {
        auto bytes = obj("E0 'cpu' '" + (name.empty() ? "m" + std::to_string(files + 1) : name) +
                         "' EC #8 #1 CD E6 #1 C3 D0 'CODE' " + records + " E1");
        OmModule* m = open_bytes(lib, dir, bytes, files + 1, "y" + std::to_string(files + 1) + ".obj");
        ++files;
        read_records_to_end(lib, m);
        // The context outlives the module, so the section chosen by an E5 record is dropped here
        // and the next module starts with none selected.
        lib.current_section = 0;
        return m;
    }
};

TEST_F(SymbolsTest, PublicDefinitionWithValue) {
    // The records select section 1, declare public number 3, give it attribute 19 and then assign
    // 4660. The number 3 ties the last three together.
    OmModule* m = read("E5 #1 E8 #3 'main' F1 C9 #3 #0 #19 #0 E2 C9 #3 #4660");
    GlobalSymbol* s = lib.find_global_symbol("main");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->definition, nullptr);
    EXPECT_EQ(s->definition->module, m);
    EXPECT_EQ(s->definition->value, 4660u);
    EXPECT_EQ(s->definition->section, 1u);
    EXPECT_EQ(s->definition->info().attr_number, 19u);
    // Lookups tell letter case apart unless a test changes the rule.
    EXPECT_EQ(lib.find_global_symbol("MAIN"), nullptr);
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(SymbolsTest, TildeModeDropsTheLeadingTilde) {
    lib.tilde_mode = 1;
    read("E5 #1 E8 #1 '~main'");
    EXPECT_NE(lib.find_global_symbol("main"), nullptr);
    EXPECT_EQ(lib.find_global_symbol("~main"), nullptr);
}

TEST_F(SymbolsTest, SecondDefinitionWarnsAndWins) {
    // Both modules use public number 1, so the clash is by name and not by number.
    read("E5 #1 E8 #1 'dup' E2 C9 #1 #1", "first");
    OmModule* b = read("E5 #1 E8 #1 'dup' E2 C9 #1 #2", "second");
    ASSERT_EQ(host.warning_numbers(), std::vector<int>{9});
    EXPECT_EQ(host.warning_args[0],
              "Public symbol dup is already defined in first, loaded from y1.obj.  Using version "
              "in second, loaded from y2.obj");
    // The stored argument lacks the full stop and newline; the host's complete text ends with
    // them.
    EXPECT_EQ(host.warnings[0].text.substr(host.warnings[0].text.size() - 2), ".\n");
    EXPECT_EQ(lib.find_global_symbol("dup")->definition->module, b);
    EXPECT_EQ(lib.find_global_symbol("dup")->definition->value, 2u);
}

// Covers three kinds of entry: a public from a module, an external that is only referenced, and a
// variable the host defined. The first module stays open throughout, so the names must go although
// their module has not been closed.
TEST_F(SymbolsTest, ClearingForgetsEverySymbolAndTheHostsDefinitions) {
    read("E5 #1 E8 #1 'dup' E2 C9 #1 #1 E9 #1 'ext'", "first");
    lib.new_public_variable(0, "top", 5);
    lib.clear_global_symbols();
    for (const char* name : {"dup", "ext", "top"}) EXPECT_EQ(lib.find_global_symbol(name), nullptr) << name;
    int count = 0;
    lib.for_each_global_symbol([&](const GlobalSymbol&) { ++count; });
    EXPECT_EQ(count, 0);
    // A new link defines the same names again without a duplicate warning.
    read("E5 #1 E8 #1 'dup' E2 C9 #1 #2", "second");
    OmVariable* top = lib.new_public_variable(0, "top", 6);
    // The streamed text is evaluated only when the expectation fails, so indexing the list does no
    // harm when it is empty.
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
    EXPECT_EQ(lib.find_global_symbol("dup")->definition->value, 2u);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(lib.find_global_symbol("top")->definition, top);
}

TEST_F(SymbolsTest, PublicsWithoutSectionGoToTheInternalModule) {
    // Section 0 stands for no section. The variable then belongs to the internal module and not to
    // the one being read.
    read("E5 #0 E8 #4 'outside' F1 C9 #4 #0 #21 #0 E2 C9 #4 #8");
    OmVariable* v = lib.find_global_symbol("outside")->definition;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->module, lib.internal_module());
    EXPECT_EQ(lib.internal_module()->file_name, "_USER_DEF_");
    EXPECT_EQ(v->value, 8u);
    ASSERT_EQ(host.placed.size(), 1u);  // attribute 21 goes to the host
    EXPECT_EQ(host.placed[0], v);
}

TEST_F(SymbolsTest, ExternalsAndTheirAttributes) {
    // F1 fills the type and number (7 and 9), F4 the default number and value (3 and 99). The
    // variable is found under its letter and number, X2.
    OmModule* m = read("E9 #2 'ext' F1 D8 #2 #7 #0 #9 F4 #2 #3 #99");
    GlobalSymbol* s = lib.find_global_symbol("ext");
    ASSERT_EQ(s->references.size(), 1u);
    OmVariable* x = s->references[0];
    EXPECT_EQ(x, lib.find_variable("X2", m));
    EXPECT_EQ(x->info().attr_type, 7u);
    EXPECT_EQ(x->info().attr_number, 9u);
    EXPECT_EQ(x->info().default_number, 3u);
    EXPECT_EQ(x->value, 99u);
    // These records use numbers 5 and 6, which this module never declared. The host's fatal
    // callback returns, so reading goes on and all four errors are collected in order.
    read("F1 D8 #5 #1 F4 #5 #0 F1 C9 #5 #0 #0 #0 E2 C9 #6 #0");
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{6, 88, 4, 0}));
    // The module held the sole reference and nothing defined the name, so closing it removes the
    // symbol itself.
    lib.close_module(m);
    EXPECT_EQ(lib.find_global_symbol("ext"), nullptr);  // no definition, no reference
}

// An external named twice by one module is one reference; named again for
// another symbol, it refers to that one as well.
TEST_F(SymbolsTest, AnExternalNamedAgainIsListedOnce) {
    OmModule* m = read("E9 #1 'ext' E9 #1 'ext' E9 #1 'other'");
    EXPECT_EQ(host.warning_numbers(), (std::vector<int>{10, 10}));
    OmVariable* x = lib.find_variable("X1", m);
    EXPECT_EQ(lib.find_global_symbol("ext")->references, std::vector<OmVariable*>{x});
    EXPECT_EQ(lib.find_global_symbol("other")->references, std::vector<OmVariable*>{x});
    // The variable remembers just the latest name, while the list of the earlier symbol still
    // holds it.
    EXPECT_EQ(x->info().symbol_name, "other");
}

// A reference keeps the symbol its name was found as, and its value is
// always the one a lookup of the name gives, whatever happened to the table
// since: definitions made and closed, symbols forgotten, the table cleared,
// the letter-case rule changed (names that differ only in case then meet).
TEST_F(SymbolsTest, AReferenceHasTheValueALookupOfItsNameGives) {
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(7);
    const char* const names[] = {"ext", "EXT", "Ext", "other"};
    struct Reference {
        OmModule* module;
        OmVariable* x;
    };
    std::vector<Reference> references;
    std::vector<OmModule*> definitions;
    for (int step = 0; step < 400; ++step) {
        const std::string name = names[random() % 4];
        // Of 20 equally likely draws, one flips the case rule, one clears the table, three close a
        // module, five define a name and ten refer to one.
        switch (random() % 20) {
            case 0: lib.case_sensitive = !lib.case_sensitive; break;
            case 1: lib.clear_global_symbols(); break;
            case 2:
            case 3:
            case 4:
                if (!references.empty()) {
                    size_t k = random() % references.size();
                    // The entry must leave the list along with its module, because the check after
                    // each step follows every pointer still listed.
                    lib.close_module(references[k].module);
                    references.erase(references.begin() + static_cast<long>(k));
                } else if (!definitions.empty()) {
                    // Reached only while no reference is open.
                    size_t k = random() % definitions.size();
                    lib.close_module(definitions[k]);
                    definitions.erase(definitions.begin() + static_cast<long>(k));
                }
                break;
            case 5:
            case 6:
            case 7:
            case 8:
            case 9:
                // Definitions get values from 1000 to 1399 and references defaults from 0 to 399,
                // so a default can never pass for a definition's value.
                definitions.push_back(read("E5 #1 E8 #1 '" + name + "' E2 C9 #1 #" + std::to_string(1000 + step)));
                break;
            default: {
                OmModule* m = read("E9 #1 '" + name + "' F4 #1 #0 #" + std::to_string(step));
                references.push_back({m, lib.find_variable("X1", m)});
                break;
            }
        }
        for (const Reference& r : references) {
            ASSERT_NE(r.x, nullptr);
            const GlobalSymbol* s = lib.find_global_symbol(r.x->info().symbol_name);
            // A definition counts only once its value is settled; otherwise the reference falls
            // back on its own default, which F4 set.
            uint32_t expected =
                s && s->definition && !s->definition->info().unresolved ? s->definition->value : r.x->value;
            ASSERT_EQ(lib.variable_value(r.x), expected) << r.x->info().symbol_name << " at step " << step;
        }
    }
    EXPECT_TRUE(host.fatals.empty());
}

// A name finds the newest symbol that answers to it under either letter-case
// rule, through many symbols (names differing only in case among them) made
// by references and forgotten when their last referring module closes:
// against a list of the symbols alive. (The rule the modules are read under
// changes only while none is open.)
TEST_F(SymbolsTest, ANameFindsTheNewestSymbolAnsweringToIt) {
    std::mt19937 random(5);
    std::vector<std::string> names;
    // Gives 230 names in all. Number 15, for instance, has the three spellings sym15, SYM15 and
    // Sym15, while number 1 has one.
    for (int i = 0; i < 150; ++i) {
        names.push_back("sym" + std::to_string(i));
        if (i % 3 == 0) names.push_back("SYM" + std::to_string(i));
        if (i % 5 == 0) names.push_back("Sym" + std::to_string(i));
    }
    struct Alive {
        std::string name;
        // Counted from 1 in step with the library's own numbering, which shows whether a lookup
        // found the same symbol and not merely one of the same name. This holds because the
        // references read here are all that creates symbols in this test.
        uint64_t serial;
        std::vector<OmModule*> referrers;
    };
    std::vector<Alive> alive;  // oldest first
    uint64_t made = 0;
    auto upper = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    // Searches from the newest end, so the first match is the answer wanted when several spellings
    // meet.
    auto expected = [&](const std::string& name, bool sensitive) -> Alive* {
        for (auto it = alive.rbegin(); it != alive.rend(); ++it)
            if (sensitive ? it->name == name : upper(it->name) == upper(name)) return &*it;
        return nullptr;
    };
    std::vector<OmModule*> open;
    auto close = [&](size_t k) {
        OmModule* m = open[k];
        open.erase(open.begin() + static_cast<long>(k));
        lib.close_module(m);
        for (auto it = alive.begin(); it != alive.end(); ++it) {
            auto& r = it->referrers;
            if (std::find(r.begin(), r.end(), m) == r.end()) continue;
            // Removing the module at once also keeps a later module that gets the same address
            // from being taken for it.
            r.erase(std::remove(r.begin(), r.end(), m), r.end());
            // Erasing invalidates the iterator, so the loop has to stop here. It can, since each
            // module names one external and thus refers to one symbol.
            if (r.empty()) alive.erase(it);
            break;
        }
    };
    for (int step = 0; step < 1500; ++step) {
        // Happens at steps 299, 599, 899, 1199 and 1499; every module is closed before the rule
        // flips.
        if (step % 300 == 299) {
            while (!open.empty()) close(random() % open.size());
            lib.case_sensitive = !lib.case_sensitive;
        } else if (!open.empty() && random() % 3 == 0) {
            close(random() % open.size());
        } else {
            const std::string& name = names[random() % names.size()];
            // Looked up before reading, to tell whether the module joins a living symbol or makes
            // one. With sym0 alive and case ignored, a module naming SYM0 becomes another referrer
            // of sym0 and uses no new serial.
            Alive* a = expected(name, lib.case_sensitive);
            OmModule* m = read("E9 #1 '" + name + "'");
            open.push_back(m);
            if (a) a->referrers.push_back(m);
            else alive.push_back({name, ++made, {m}});
        }
        const bool rule = lib.case_sensitive;
        for (int probe = 0; probe < 20; ++probe) {
            const std::string& name = names[random() % names.size()];
            lib.case_sensitive = probe % 2 == 0;
            const Alive* a = expected(name, lib.case_sensitive);
            const GlobalSymbol* s = lib.find_global_symbol(name);
            ASSERT_EQ(s != nullptr, a != nullptr) << name << " at step " << step;
            if (s) ASSERT_EQ(s->serial, a->serial) << name << " at step " << step;
        }
        // The probes switch between both rules, so the one the open modules were read under is put
        // back before the next step.
        lib.case_sensitive = rule;
    }
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(SymbolsTest, PendingValueIsResolvedLater) {
    // A = B + 1 while B is not known yet; B = 5 in a later module.
    read("E9 #1 'B' E5 #1 E8 #1 'A' E2 C9 #1 D8 #1 90 01 90 A5");
    read("E5 #1 E8 #1 'B' E2 C9 #1 #5");
    // Until B is known it counts as 0, so A holds 0 + 1 for now; resolving gives 5 + 1.
    EXPECT_EQ(lib.find_global_symbol("A")->definition->value, 1u);
    EXPECT_EQ(lib.resolve_pending(), std::nullopt);
    EXPECT_EQ(lib.find_global_symbol("A")->definition->value, 6u);
    EXPECT_EQ(lib.find_global_symbol("A")->definition->info().unresolved, nullptr);
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(SymbolsTest, CyclicChainOfReferences) {
    // Each module defines its name as exactly the other one, so neither can be settled first.
    read("E9 #1 'B' E5 #1 E8 #1 'A' E2 C9 #1 D8 #1");
    read("E9 #1 'A' E5 #1 E8 #1 'B' E2 C9 #1 D8 #1");
    EXPECT_EQ(lib.resolve_pending(),
              "Cyclic chain of references detected: A depends on B\n" + std::string(17, ' ') + " depends on A\n");
}

TEST_F(SymbolsTest, LongCyclicChainsWrap) {
    // The heading takes 37 characters and the first name 30, so the line is long before the second
    // name is added.
    std::string a(30, 'a'), b(30, 'b');
    read("E9 #1 '" + b + "' E5 #1 E8 #1 '" + a + "' E2 C9 #1 D8 #1");
    read("E9 #1 '" + a + "' E5 #1 E8 #1 '" + b + "' E2 C9 #1 D8 #1");
    auto text = lib.resolve_pending();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n" + std::string(17, ' ') + " depends on "), std::string::npos) << *text;
}

TEST_F(SymbolsTest, HostDefinedPublics) {
    // Number 0 asks the library to choose one, and it counts up from 100001.
    OmVariable* v1 = lib.new_public_variable(0, "__stack", 0x100);
    OmVariable* v2 = lib.new_public_variable(0, "__heap", 0x200);
    EXPECT_EQ(v1->name, "I100001");
    EXPECT_EQ(v2->name, "I100002");
    EXPECT_EQ(v1->info().attr_number, 20u);
    // Passing an existing number redefines that same variable, so the pointer held in v1 sees the
    // new value.
    lib.new_public_variable(100001, "__stack", 0x300);
    EXPECT_EQ(host.warning_numbers(), (std::vector<int>{9, 10}));
    EXPECT_EQ(v1->value, 0x300u);
}

TEST_F(SymbolsTest, CallGraphOnlyWhenAsked) {
    read("E5 #1 E2 C5 'f' #1 E2 C3 'g'");
    EXPECT_TRUE(lib.call_functions().empty());
    lib.call_graph = true;
    OmModule* m = read("E6 #2 C3 D0 'CODE2' E2 C5 'f' #1 #2 E2 C3 'g' E2 C3 'g' E2 C5 'h' #2", "mod");
    // Only f and h count: g is merely called, and the first module was read with the graph
    // switched off.
    ASSERT_EQ(lib.call_functions().size(), 2u);
    CallGraphFunction* f = lib.find_call_function("f", "mod");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->number, 1u);
    // The second identical call adds nothing.
    EXPECT_EQ(f->calls, std::vector<std::string>{"g"});
    // One binding for each section the record lists, 1 and 2.
    EXPECT_EQ(lib.function_bindings("f")->size(), 2u);
    // The newest function comes first.
    EXPECT_EQ(lib.call_functions().front()->name, "h");
    OmBinding* b = lib.find_binding(m, 1);
    EXPECT_EQ(lib.binding_colour(b), 1u);
    b->mark = 0;
    EXPECT_EQ(lib.binding_colour(b), 0u);
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{40});
    EXPECT_EQ(host.warning_args[0], "CODE");
}

}  // namespace
}  // namespace velmora::objlib::test
