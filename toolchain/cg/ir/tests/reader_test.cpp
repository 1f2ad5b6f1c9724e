// The paged file and the record reader: page boundaries, what the reader
// makes of each record, the symbol table, and every check on a damaged file.
#include <gtest/gtest.h>

#include <cstring>

#include "ir_fixture.h"

namespace velmora::ir {
namespace {

using testing::read_all;
using testing::set_word;
using testing::SmallModule;
using testing::TempDir;
using testing::word_at;

// The pointer leads into the string's own buffer, so the string must outlive its use and must not
// be changed meanwhile.
const uint8_t* data_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(PagedFile, ReadsAcrossPagesAndStopsAtTheEnd) {
  // Each byte holds its own offset, so a value read back shows the position it came from. With
  // pages of 16 the last page has only 4 bytes.
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes.push_back(char(i));
  auto f = IrReader::ir_open_memory(data_of(bytes), bytes.size(), 16);
  uint8_t buf[64];
  ASSERT_TRUE(f->ir_read(buf, 10));
  ASSERT_TRUE(f->ir_read(buf, 6));  // ends exactly at the page end
  EXPECT_EQ(f->ir_tell(), 16u);
  EXPECT_EQ(f->ir_read_byte(), 16);  // the next page's first byte
  ASSERT_TRUE(f->ir_read(buf, 40));  // spans three pages
  EXPECT_EQ(buf[0], 17);
  EXPECT_EQ(buf[39], 56);
  // Six bytes from 95 would need offset 100, one past the last byte. The read is refused as a
  // whole, and the five bytes that remain can still be read afterwards.
  EXPECT_TRUE(f->ir_seek(95));
  EXPECT_FALSE(f->ir_read(buf, 6));  // past the end: refused, position kept
  EXPECT_EQ(f->ir_tell(), 95u);
  ASSERT_TRUE(f->ir_read(buf, 5));
  EXPECT_EQ(buf[4], 99);
  // At the end the result is -1, which no stored byte can give, since bytes come back as 0 to 255.
  EXPECT_EQ(f->ir_read_byte(), -1);
  EXPECT_FALSE(f->ir_seek(101));
  EXPECT_TRUE(f->ir_seek(3));
  EXPECT_EQ(f->ir_read_byte(), 3);
}

TEST(PagedFile, OpensOnlyExistingNonEmptyFiles) {
  TempDir dir;
  EXPECT_EQ(IrReader::ir_open((dir.path / "missing.ir2").string()), nullptr);
  EXPECT_EQ(IrReader::ir_open(dir.file("empty.ir2", "")), nullptr);
  EXPECT_EQ(IrReader::ir_open(dir.file("one.ir2", "x"), 0), nullptr);  // no page size
  // A page of 2 bytes makes even this three-byte file cross a page boundary.
  auto f = IrReader::ir_open(dir.file("one.ir2", "xyz"), 2);
  ASSERT_NE(f, nullptr);
  char c[3];
  ASSERT_TRUE(f->ir_read(c, 3));
  EXPECT_EQ(std::string(c, 3), "xyz");
}

TEST(Reader, AFileWithoutBlocksYieldsNone) {
  IrModule m("empty.c");
  std::string bytes = write_ir(m);
  EXPECT_EQ(word_at(bytes, 0), 0u);
  // Starting from -1 shows that the count was really set: read_all stores it only when reading
  // reaches the end without an error.
  int blocks = -1;
  EXPECT_EQ(read_all(bytes, 4096, &blocks), "");
  EXPECT_EQ(blocks, 0);
}

TEST(Reader, BuildsTheRecordsOfABlock) {
  SmallModule small;
  std::string bytes = small.bytes();
  // With pages of 16 bytes, records of 28 bytes and more have to be put together from several
  // pages; with 4096 the whole file fits in one. Both must give the same tree.
  for (int pageSize : {16, 4096}) {
    IrPools pools;
    IrFileReader r(pools);
    ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size(), pageSize));
    EXPECT_STREQ(r.source_name(), "small.c");
    IrBlock* b = r.read_ir_block();
    ASSERT_NE(b, nullptr);
    IrNode* decl = b->firstNode;
    ASSERT_EQ(decl->nodeClass, nk::DECLARATION);
    EXPECT_STREQ(decl->sourceFile, "small.c");
    EXPECT_EQ(decl->line, 1);
    EXPECT_EQ(decl->prev, nullptr);
    IrSymbol* x = decl->symbol;
    EXPECT_STREQ(x->name, "x");
    EXPECT_EQ(x->symbolKind, sk::VARIABLE);
    EXPECT_EQ(x->type->typeKind, tk::INTEGER);
    EXPECT_EQ(x->type->a(), -128);
    EXPECT_EQ(decl->child[0]->datum->intValue, 5);
    IrNode* assign = decl->next;
    EXPECT_EQ(b->lastNode, assign);
    EXPECT_EQ(assign->prev, decl);
    EXPECT_EQ(assign->next, nullptr);
    // The file names the symbol by its offset, 84. The declaration entered it in the symbol table
    // under that offset, so the use gets the same pointer and not a second copy.
    EXPECT_EQ(assign->child[0]->datum->symbol, x);  // resolved by offset
    IrNode* add = assign->child[1];
    EXPECT_EQ(add->nodeClass, nk::ADD);
    EXPECT_EQ(add->child[1]->datum->intValue, 1);
    // Child slots beyond the node's own count are null, so a walk can stop at the first empty one.
    EXPECT_EQ(add->child[2], nullptr);
    EXPECT_EQ(r.find_ir_symbol(SmallModule::kSymbol), x);
    EXPECT_EQ(r.read_ir_block(), nullptr);
  }
}

TEST(Reader, SymbolChainsFindTheNewestEntryFirst) {
  SmallModule small;
  std::string bytes = small.bytes();
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size()));
  // The table hands back these very addresses, so the caller's objects must stay alive as long as
  // they are looked up.
  IrSymbol a{}, b{}, c{};
  r.register_ir_symbol(SmallModule::kSymbol, &a);
  // Offsets 84 and 135 land in one chain, so a lookup has to compare the full offset and can't
  // just take the first entry.
  r.register_ir_symbol(SmallModule::kSymbol + 51, &b);  // the same chain
  EXPECT_EQ(r.find_ir_symbol(SmallModule::kSymbol), &a);
  EXPECT_EQ(r.find_ir_symbol(SmallModule::kSymbol + 51), &b);
  EXPECT_STREQ(a.name, "x");  // filled from the file
  // Registering an offset again does not replace the older entry's record; the new entry is simply
  // found before it.
  r.register_ir_symbol(SmallModule::kSymbol, &c);
  EXPECT_EQ(r.find_ir_symbol(SmallModule::kSymbol), &c);
  // An offset that was not registered gives null, even when it lies inside a known record.
  EXPECT_EQ(r.find_ir_symbol(SmallModule::kSymbol + 1), nullptr);
}

TEST(Reader, AForwardReferenceAndTheLaterDeclarationShareOneRecord) {
  IrModule m("fwd.c");
  // The tag starts without a type because the pointer below needs it before its record exists.
  IrSymbol* tag = m.type_name("S", nullptr);
  IrSymbol* p = m.variable("p", m.pointer_to(m.forward_ref(tag)));
  IrSymbol* a = m.member("a", m.integer_type(0, 255));
  tag->type = m.record_type({a}, false, tag);
  IrBlock* b = m.add_block();
  // The pointer is declared ahead of the tag, so the reader meets S first through the forward
  // reference and has to make its symbol before it reaches the declaration.
  m.declare(b, p, "fwd.c", 1);
  m.declare(b, tag, "fwd.c", 2);
  std::string bytes = write_ir(m);
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size(), 16));
  IrBlock* blk = r.read_ir_block();
  IrType* fwd = blk->firstNode->symbol->type->pointer_target();
  ASSERT_EQ(fwd->typeKind, tk::FORWARD_REF);
  IrSymbol* declared = blk->firstNode->next->symbol;
  // The later declaration must fill in the symbol that the reference already holds. With a second
  // symbol, the reference would keep one that has no type.
  EXPECT_EQ(fwd->symbol, declared);
  EXPECT_STREQ(declared->name, "S");
  ASSERT_NE(declared->type, nullptr);
  EXPECT_EQ(declared->type->typeKind, tk::RECORD);
  // For this to hold, the symbol has to be in the table before its type is read, because the type
  // refers back to it.
  EXPECT_EQ(declared->type->symbol, declared);  // the tag names the symbol being read
  EXPECT_EQ(resolve_forward(fwd), declared->type);
  EXPECT_STREQ(declared->type->record_fields()->product_item()->symbol->name, "a");
}

TEST(Reader, DataKeepOrResolveTheirValuesByKind) {
  IrModule m("d.c");
  IrBlock* b = m.add_block();
  m.add_statement(b, nk::CALL,
                  {m.string_datum(dk::ROM_STRING, "hi"), m.string_datum(dk::STRING, std::string("y\0o", 3)),
                   m.string_datum(dk::WIDE_STRING, std::string("a\0b\0", 4))},
                  "d.c", 1);
  m.add_statement(b, nk::RETURN, {m.float_datum(kFloatOne), m.type_datum(m.character_type())}, "d.c", 2);
  std::string bytes = write_ir(m);
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size()));
  IrNode* call = r.read_ir_block()->firstNode;
  // A ROM string stays a reference into the string table and is reached by adding it to
  // string_base(), whereas the plain string below has its characters in the datum.
  IrDatum* rom = call->child[0]->datum;
  EXPECT_EQ(rom->datumKind, dk::ROM_STRING);
  EXPECT_NE(rom->stringRef, 0u);  // a string reference, kept as stored
  EXPECT_EQ(std::string(r.string_base() + rom->stringRef, 2), "hi");
  // The comparison gives an explicit length, as the text contains a zero byte that would end a C
  // string after the first character.
  EXPECT_EQ(std::string(call->child[1]->datum->chars, 3), std::string("y\0o", 3));
  // Length counts characters, not bytes: the four stored bytes are two wide characters.
  EXPECT_EQ(call->child[2]->datum->length, 2);  // wide characters
  IrNode* ret = call->next;
  EXPECT_EQ(ret->child[0]->datum->floatValue, kFloatOne);
  // A datum that holds a type gives that type as the type of its node.
  EXPECT_EQ(node_type(ret->child[1])->typeKind, tk::CHARACTER);
}

TEST(Reader, ListsNestAndCarryTheirSiblings) {
  IrModule m("l.c");
  IrType* t = m.array_of(m.integer_type(0, 255), 0, 3);
  IrSymbol* v = m.variable("v", t);
  IrSymbol* w = m.variable("w", t);
  IrNode* inner = m.list({m.int_datum(2), m.int_datum(3)});
  IrBlock* b = m.add_block();
  m.declare(b, v, "l.c", 1, m.list({m.int_datum(1), inner, m.int_datum(4)}));
  m.declare(b, w, "l.c", 2, m.list({}));
  std::string bytes = write_ir(m);
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size(), 16));
  IrNode* decl = r.read_ir_block()->firstNode;
  IrNode* e = decl->child[0]->child[0];
  EXPECT_EQ(e->datum->intValue, 1);
  // The sibling of a nested LIST belongs to the outer list. If the inner read overwrote it,
  // element 4 would be lost.
  IrNode* nested = e->next;
  ASSERT_EQ(nested->nodeClass, nk::LIST);
  EXPECT_EQ(nested->child[0]->datum->intValue, 2);
  EXPECT_EQ(nested->child[0]->next->datum->intValue, 3);
  EXPECT_EQ(nested->next->datum->intValue, 4);
  EXPECT_EQ(nested->next->next, nullptr);
  EXPECT_EQ(decl->next->child[0]->child[0], nullptr);  // a LIST without elements
}

// An initialiser's elements as a walk that follows packed runs sees them:
// "i<value>" for an integer, "#<class>" for anything else, "(" and ")"
// around a nested LIST (whose `next` goes on with the outer list).
void walk_elements(const IrNode* list, std::string& out, size_t* nodes) {
  for (const IrNode* e = list->child[0]; e; e = e->next) {
    // Nodes are counted, not elements, so a packed run adds one however many values it holds. The
    // caller uses this to see whether packing took place.
    ++*nodes;
    if (e->nodeClass == nk::LIST) {
      out += "(";
      // The nested list shares the counter and the text, so the result covers all levels in source
      // order.
      walk_elements(e, out, nodes);
      out += ")";
      continue;
    }
    // A run hangs on the datum of a single node that stands for several elements. Without one, the
    // node is an ordinary element.
    const IrIntegerRun* run = e->datum ? e->datum->run : nullptr;
    if (run) {
      // The node keeps the first value of its run as its own, so the run repeats that value and a
      // walk must not count it twice.
      EXPECT_EQ(run->values[0], e->datum->intValue);
      // A run's values may not outgrow one pool block, which is why a long table is split into
      // several runs.
      EXPECT_LE(run->count, IrPools::kBlockSpace / sizeof(int32_t));
      EXPECT_LE(run->count, run->capacity);
      for (uint32_t i = 0; i < run->count; ++i) out.append("i").append(std::to_string(run->values[i])).append(" ");
    } else if (e->nodeClass == nk::DATUM && e->datum->datumKind == dk::INTEGER) {
      out.append("i").append(std::to_string(e->datum->intValue)).append(" ");
    } else {
      out.append("#").append(std::to_string(e->nodeClass)).append(" ");
    }
  }
}

TEST(Reader, PackedIntegerRunsKeepEveryElementInOrder) {
  IrModule m("t.c");
  IrType* i24 = m.integer_type(-8388608, 8388607);
  IrSymbol* x = m.variable("x", i24);
  std::vector<IrNode*> elements;
  // Longer than three runs, then a break by an address, a conversion and
  // a nested list, then alike numbers again.
  for (int i = 0; i < 1600; ++i) elements.push_back(m.int_datum(i * 7919 - 4000000));
  elements.push_back(m.node(nk::ADDRESS, {m.ident(x)}));
  elements.push_back(m.int_datum(5));
  elements.push_back(m.convert(i24, m.int_datum(6)));
  elements.push_back(m.int_datum(7));
  elements.push_back(m.int_datum(8));
  std::vector<IrNode*> inner;
  for (int i = 0; i < 40; ++i) inner.push_back(m.int_datum(-i));
  elements.push_back(m.list(inner));
  for (int i = 0; i < 30; ++i) elements.push_back(m.int_datum(i));
  IrBlock* b = m.add_block();
  m.declare(b, x, "t.c", 1);
  m.declare(b, m.variable("tab", m.array_of(i24, 0, 1700)), "t.c", 2, m.list(elements));
  // A list with a single integer is included because it is the shortest input packing can meet.
  m.declare(b, m.variable("one", m.array_of(i24, 0, 0)), "t.c", 3, m.list({m.int_datum(9)}));
  const std::string bytes = write_ir(m);
  for (int pageSize : {16, 4096}) {
    std::string plain, packed;
    size_t plainNodes = 0, packedNodes = 0;
    // The same bytes are read once plain and once packed, each time with new pools, so that
    // nothing from the first reading can affect the second.
    for (bool pack : {false, true}) {
      IrPools pools;
      IrFileReader r(pools);
      r.set_pack_integer_runs(pack);
      ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size(), pageSize));
      // The first declaration, x, has no initialiser and so no list to walk; the loop starts at
      // the second.
      const IrNode* decl = r.read_ir_block()->firstNode->next;
      for (const IrNode* d = decl; d; d = d->next)
        walk_elements(d->child[0], pack ? packed : plain, pack ? &packedNodes : &plainNodes);
      EXPECT_EQ(r.read_ir_block(), nullptr);
    }
    EXPECT_EQ(packed, plain) << pageSize;
    // The order matters here: 5 stands alone between the address (#39) and the conversion (#40),
    // while 7 and 8 follow each other. A run that reached across either node would put a value in
    // the wrong place.
    EXPECT_NE(plain.find("#39 i5 #40 i7 i8 (i0 i-1 "), std::string::npos) << plain;
    // That is 1600 numbers, the five elements from the address to 8, the nested list and its 40
    // elements, the last 30, and the single 9: 1677 nodes in all.
    EXPECT_EQ(plainNodes, 1600u + 5 + 1 + 40 + 30 + 1);
    // 1600 in four runs; the address, 5, the conversion, 7 and 8 in one
    // run, the nested list, its 40 in one run, the last 30 in one, and 9.
    EXPECT_EQ(packedNodes, 4u + 3 + 1 + 1 + 1 + 1 + 1) << pageSize;
  }
}

// Whatever byte of a file with a table is damaged, a reader that packs
// runs says what one that does not says, and reads the same elements.
TEST(Reader, DamageToATableIsReportedAsWithoutPacking) {
  IrModule m("t.c");
  std::vector<IrNode*> elements;
  for (int i = 0; i < 30; ++i) elements.push_back(m.int_datum(i));
  IrBlock* b = m.add_block();
  m.declare(b, m.variable("tab", m.array_of(m.integer_type(0, 255), 0, 29)), "t.c", 1, m.list(elements));
  const std::string good = write_ir(m);
  // The second header word is the offset of the string table. The damage starts behind the 12-byte
  // header and stops before the strings, so it reaches every byte of the records.
  const uint32_t strings = word_at(good, 4);
  for (uint32_t at = 12; at < strings; ++at) {
    for (char value : {'\x00', '\x0a', '\xff'}) {
      std::string bytes = good;
      bytes[at] = value;
      std::string seen[2];
      for (bool pack : {false, true}) {
        IrPools pools;
        IrFileReader r(pools);
        r.set_pack_integer_runs(pack);
        try {
          if (!r.open_memory(data_of(bytes), bytes.size(), 16)) continue;
          while (IrBlock* block = r.read_ir_block()) {
            // The count is not checked here, since packing changes it; only the elements and the
            // error text are compared.
            size_t nodes = 0;
            // Damage can turn a node into another class or take its child away, so both are tested
            // before the walk follows the list.
            for (const IrNode* n = block->firstNode; n; n = n->next)
              if (n->child[0] && n->child[0]->nodeClass == nk::LIST) walk_elements(n->child[0], seen[pack], &nodes);
          }
        } catch (const IrReadError& e) {
          // The message is added to the elements already seen, so the two readings must agree on
          // what was read before the error as well as on the error.
          seen[pack] += e.what();
        }
      }
      ASSERT_EQ(seen[1], seen[0]) << "byte " << at << " set to " << int(value);
    }
  }
}

TEST(Reader, LabelsRecordTheirBlockAndStartUnused) {
  IrModule m("lab.c");
  IrSymbol* l = m.label("L1", lf::DEBUG);
  // This count must not come back: the label that is read starts at 0.
  l->uses = 7;
  IrBlock* b0 = m.add_block();
  m.declare(b0, l, "lab.c", 1);
  IrBlock* b1 = m.add_block(1);
  m.define_label(b1, l, "lab.c", 2);
  std::string bytes = write_ir(m);
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size()));
  IrSymbol* label = r.read_ir_block()->firstNode->symbol;
  EXPECT_EQ(label->uses, 0);
  IrBlock* second = r.read_ir_block();
  EXPECT_EQ(second->level, 1);
  EXPECT_EQ(second->blockNumber, 1);
  EXPECT_EQ(second->firstNode->symbol, label);
  // The label is declared in the first block but belongs to the one that holds its LABEL_DEF, so
  // this field is set only when the second block is read.
  EXPECT_EQ(label->definingBlock, second);
}

TEST(Reader, AProcedureMarksThePoolAndItsSymbolsGoWithTheMark) {
  IrModule m("p.c");
  IrSymbol* f = m.procedure("f", m.void_type(), pf::EXPORT);
  IrSymbol* local = m.variable("local", m.integer_type(0, 255));
  IrBlock* b0 = m.add_block();
  m.declare(b0, f, "p.c", 1);
  IrBlock* b1 = m.add_block(1);
  m.declare(b1, local, "p.c", 2);
  std::string bytes = write_ir(m);
  IrPools pools;
  IrFileReader r(pools);
  ASSERT_TRUE(r.open_memory(data_of(bytes), bytes.size()));
  IrSymbol* proc = r.read_ir_block()->firstNode->symbol;
  // Reading the procedure's declaration set the mark. The next block is therefore allocated after
  // it and goes when the mark is released.
  EXPECT_EQ(pools.mark_depth(), 1);
  IrBlock* body = r.read_ir_block();
  IrSymbol* loc = body->firstNode->symbol;
  // Header 12, block 32 and declaration 40 bytes put the procedure's symbol at offset 84.
  uint32_t procAt = 12 + 32 + 40;
  EXPECT_EQ(r.find_ir_symbol(procAt), proc);
  EXPECT_TRUE(pools.pool_release_to_mark());
  EXPECT_EQ(r.find_ir_symbol(procAt), proc);  // entered before the mark
  // After the release, loc is only compared as an address and not followed, because its memory has
  // gone back to the pool. Trying each offset avoids having to work out where the symbol was
  // stored.
  for (uint32_t off = 0; off < bytes.size(); ++off) ASSERT_NE(r.find_ir_symbol(off), loc);
}

// Each damage and what the reader says about it.
struct Damage {
  const char* name;
  // Changes a copy of the good bytes in place; it may also shorten it.
  void (*apply)(std::string&);
  const char* expected;  // start of the message
  // Where the message must say the fault lies: the field or record at fault, or for a broken chain
  // the link that leads back, not the place it leads to.
  uint64_t offset;
};

// Each entry damages one thing, so the first check that fails is the one named. In the truncated
// file, for example, 300 bytes remain while the header still puts the string table at 407, so the
// error points to header offset 4.
const Damage kDamage[] = {
    {"truncated", [](std::string& b) { b.resize(300); }, "string table of", 4},
    {"short record",
     [](std::string& b) {
       // The string table is moved to 290 with 10 bytes, so it ends exactly at 300 and the header
       // check passes. The ADD node at 299 then has one byte left, and the reader has to notice
       // this at the record itself.
       set_word(b, 4, 290);
       set_word(b, 8, 10);
       b.resize(300);
     },
     "file ends inside an expression node", 299},
    {"header", [](std::string& b) { b.resize(8); }, "file ends inside the header", 0},
    {"block offset", [](std::string& b) { set_word(b, 0, 99999); }, "block offset 99999 lies outside", 0},
    {"next block", [](std::string& b) { set_word(b, SmallModule::kBlock + 16, 5); }, "block offset 5 lies outside",
     SmallModule::kBlock + 16},
    {"statement offset", [](std::string& b) { set_word(b, SmallModule::kBlock + 8, 1u << 30); },
     "statement offset 1073741824 lies outside", SmallModule::kBlock + 8},
    {"file name", [](std::string& b) { set_word(b, SmallModule::kAssign + 28, 5000); },
     "string reference 5000 outside the string table", SmallModule::kAssign + 28},
    {"symbol name", [](std::string& b) { set_word(b, SmallModule::kSymbol + 5, 77); }, "string reference 77 outside",
     SmallModule::kSymbol + 5},
    {"node length", [](std::string& b) { b[SmallModule::kLhs] = 10; }, "expression node of 10 bytes",
     SmallModule::kLhs},
    {"children", [](std::string& b) { b[SmallModule::kAdd + 1] = 5; }, "node with 5 children", SmallModule::kAdd + 1},
    {"negative children", [](std::string& b) { b[SmallModule::kAssign + 1] = char(0xff); }, "node with -1 children",
     SmallModule::kAssign + 1},
    {"symbol length", [](std::string& b) { b[SmallModule::kSymbol] = 80; }, "symbol record of 80 bytes",
     SmallModule::kSymbol},
    {"type length", [](std::string& b) { b[SmallModule::kType] = 3; }, "type record of 3 bytes", SmallModule::kType},
    {"static level", [](std::string& b) { set_word(b, SmallModule::kSymbol + 26, 0x7fffffff); },
     "variable at static level 2147483647 (0 to 4096 allowed)", SmallModule::kSymbol},
    {"negative static level", [](std::string& b) { set_word(b, SmallModule::kSymbol + 26, 0xffffffff); },
     "variable at static level -1", SmallModule::kSymbol},
    {"statement loop", [](std::string& b) { set_word(b, SmallModule::kAssign + 20, SmallModule::kDecl); },
     "the chain of statements comes back to offset 44", SmallModule::kAssign + 20},
    {"block loop", [](std::string& b) { set_word(b, SmallModule::kBlock + 16, SmallModule::kBlock); },
     "the chain of blocks comes back to offset 12", SmallModule::kBlock + 16},
};

TEST(Reader, RefusesDamagedFilesWithTheOffset) {
  SmallModule small;
  const std::string good = small.bytes();
  // These checks tie the constants to the bytes really written. If the writer's layout changes,
  // the test stops here instead of damaging some other field.
  ASSERT_EQ(good[SmallModule::kSymbol], 71);
  ASSERT_EQ(word_at(good, SmallModule::kAssign + 4), uint32_t(nk::ASSIGN));
  ASSERT_EQ(word_at(good, SmallModule::kAdd + 4), uint32_t(nk::ADD));
  ASSERT_EQ(word_at(good, 4), SmallModule::kStrings);
  ASSERT_EQ(read_all(good), "");
  for (const Damage& d : kDamage) {
    std::string bytes = good;
    d.apply(bytes);
    for (int pageSize : {16, 4096}) {
      std::string text = read_all(bytes, pageSize);
      // Searching backwards from position 0 can match only at the start, so the message has to
      // begin with the expected text.
      EXPECT_EQ(text.rfind(d.expected, 0), 0u) << d.name << ": " << text;
      EXPECT_NE(text.find("at offset " + std::to_string(d.offset)), std::string::npos) << d.name << ": " << text;
    }
  }
}

TEST(Reader, RefusesALabelDefinedBeforeItIsDeclared) {
  IrModule m("lab.c");
  IrSymbol* l = m.label("L1");
  IrBlock* b = m.add_block();
  m.declare(b, l, "lab.c", 1);
  m.define_label(b, l, "lab.c", 2);
  std::string bytes = write_ir(m);
  // The LABEL_DEF's extension follows its statement node; point it elsewhere.
  size_t ext = 12 + 32 + 40 + 29 + 40;
  // The extension starts at 153, and its second word, at 157, holds the label's offset 84. This is
  // confirmed before the word is changed.
  ASSERT_EQ(word_at(bytes, ext + 4), 12u + 32 + 40);
  // Offset 85 lies inside the label's record, but no symbol was entered there, so the lookup finds
  // nothing and the definition is refused.
  set_word(bytes, ext + 4, 12 + 32 + 40 + 1);
  EXPECT_EQ(read_all(bytes), "label defined before it is declared at offset " + std::to_string(ext + 4));
  // A symbol that is not a label.
  IrModule v("v.c");
  IrSymbol* x = v.variable("x", v.integer_type(0, 1));
  IrBlock* vb = v.add_block();
  v.declare(vb, x, "v.c", 1);
  // This label has no declaration in the module, and the writer throws instead of producing a
  // file.
  v.define_label(vb, v.label("L"), "v.c", 2);
  EXPECT_THROW(write_ir(v), std::invalid_argument);
}

// Bytes of one RETURN statement over `depth` nested NEGATE nodes.
std::string nested_bytes(int depth) {
  std::string b(12, '\0');
  std::string block(32, '\0'), stmt(40, '\0'), neg(28, '\0'), datum(28, '\0'), rec(12, '\0');
  // The first block follows the header at 12, and its first statement follows the block's 32 bytes
  // at 44.
  set_word(b, 0, 12);
  set_word(block, 8, 44);
  // The second byte of a node is its child count. The child comes directly after its parent in the
  // file, so simply repeating the NEGATE record nests it one level deeper each time.
  stmt[1] = 1;
  set_word(stmt, 4, nk::RETURN);
  neg[0] = 28;
  neg[1] = 1;
  set_word(neg, 4, nk::NEGATE);
  datum[0] = 28;
  set_word(datum, 4, nk::DATUM);
  set_word(rec, 0, dk::INTEGER);
  b += block + stmt;
  for (int i = 0; i < depth; ++i) b += neg;
  b += datum + rec;
  // The string table's offset depends on the depth, so it is filled in once all records are in
  // place. For a depth of 1 it is 12 + 32 + 40 + 28 + 28 + 12 = 152.
  set_word(b, 4, uint32_t(b.size()));
  set_word(b, 8, 2);
  // The length is given so that the closing zero byte becomes part of the string, matching the
  // table size of 2 set above.
  b += std::string("m\0", 2);
  return b;
}

TEST(Reader, LimitsNestingButNotLongFieldLists) {
  // With the limit at 4096, a chain of 4095 negations still reads, while 4106 are refused with a
  // message instead of using up the stack.
  EXPECT_EQ(read_all(nested_bytes(IrFileReader::kMaxNesting - 1)), "");
  EXPECT_EQ(read_all(nested_bytes(IrFileReader::kMaxNesting + 10)).rfind("records nested deeper than 4096", 0), 0u);
  // A record of many fields is a long PRODUCT chain, read in a loop.
  IrModule m("big.c");
  // 12288 fields are three times the limit, so reading one level per field would fail.
  std::vector<IrSymbol*> members;
  for (int i = 0; i < 3 * IrFileReader::kMaxNesting; ++i)
    members.push_back(m.member("f" + std::to_string(i), m.integer_type(0, 255)));
  IrSymbol* tag = m.type_name("Big", nullptr);
  tag->type = m.record_type(members, false, tag);
  m.declare(m.add_block(), tag, "big.c", 1);
  EXPECT_EQ(read_all(write_ir(m)), "");
  // Nor long LINK chains (a call's arguments ending in EOA, a case list
  // ending in nothing): the chain is read in a loop and writes back as it
  // was read, while a LINK's element still counts one level down.
  for (bool ended : {true, false}) {
    IrModule c("chain.c");
    IrNode* chain = ended ? c.node(nk::EOA) : nullptr;
    // The chain grows from its tail, so the link added last becomes its head.
    for (int i = 0; i < 3 * IrFileReader::kMaxNesting; ++i) chain = c.link(c.int_datum(i), chain);
    IrNode* deep = c.int_datum(1);
    // 4093 negations over a number come close to the limit and must still be accepted as an
    // element. They go in front of the long chain, so the depth reached inside the element must
    // not carry over to the links after it.
    for (int i = 0; i < IrFileReader::kMaxNesting - 3; ++i) deep = c.node(nk::NEGATE, {deep});
    chain = c.link(deep, chain);
    c.add_statement(c.add_block(), nk::RETURN, {chain}, "chain.c", 1);
    const std::string bytes = write_ir(c);
    IrModule back("");
    // The reader allocates in the pools of the module that receives the blocks, so the records
    // live as long as that module does and can be written from it.
    IrFileReader reader(back.pools());
    ASSERT_TRUE(reader.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64));
    while (IrBlock* b = reader.read_ir_block()) back.blocks.push_back(b);
    // The source name is not part of any block. Without it, the module written back would differ
    // from the original bytes.
    back.set_source_name(reader.source_name());
    EXPECT_EQ(write_ir(back), bytes);
  }
  IrModule deeper("chain.c");
  IrNode* more = deeper.int_datum(1);
  // One element with 4096 negations goes over the limit although the chain has just two links.
  // Here the writer already refuses, so no file is made that the reader would reject.
  for (int i = 0; i < IrFileReader::kMaxNesting; ++i) more = deeper.node(nk::NEGATE, {more});
  deeper.add_statement(deeper.add_block(), nk::RETURN, {deeper.link(deeper.int_datum(2), deeper.link(more, nullptr))},
                       "chain.c", 1);
  EXPECT_THROW(write_ir(deeper), std::invalid_argument);
}

}  // namespace
}  // namespace velmora::ir
