// The writer: a module holding every kind of record goes out, comes back
// through the reader and goes out again byte for byte; models the reader
// could not take back are refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ir_fixture.h"

namespace velmora::ir {
namespace {

using testing::read_bytes;
using testing::TempDir;

// Every node class, type kind, symbol kind and datum kind, with bytes in the
// words the passes do not interpret.
void build_everything(IrModule& m) {
  IrType* u8 = m.integer_type(0, 255);
  IrType* s24 = m.integer_type(-8388608, 8388607);

  // Made without a type because the record below names this symbol as its tag. The writer notes a
  // symbol's offset before it writes the symbol's type, so the tag reference inside its own record
  // resolves at once.
  IrSymbol* tag = m.type_name("Rec", nullptr);
  IrSymbol* fa = m.member("a", m.bit_vector(3, m.integer_type(0, 255)));
  IrSymbol* fb = m.member("b", m.qualified(qa::CONST, s24));
  tag->type = m.record_type({fa, fb}, false, tag);
  IrSymbol* uni = m.type_name("Uni", m.record_type({m.member("u", u8)}, true));

  IrSymbol* p = m.variable("p", m.pointer_to(m.forward_ref(tag)), vf::EXPORT | vf::NEAR);
  p->nearSpace = 3;
  p->useCount = 4;
  // Fills bytes 47 to 70. For a variable the writer's last computed field is the word at 43, so
  // everything from 47 on comes out of `raw`; byte 10 lies between the name reference (6 to 9) and
  // the flags (14) and survives the same way.
  for (int i = 0; i < 24; ++i) p->raw[47 + i] = uint8_t(i + 1);  // the code generator's words
  p->raw[10] = 0x77;

  // Declared after `q`, which refers to it: the FORWARD_REF is written with offset 0, announces
  // the symbol, and is patched in finish(). The reference from `p` to `tag` takes the other path,
  // since `tag` is already written by then.
  IrSymbol* later = m.type_name("Later", nullptr);
  IrSymbol* q = m.variable("q", m.forward_ref(later));
  later->type = m.boolean_type();

  IrType* fn = m.function_type(m.qualified(qa::FUNC1, m.void_type()), 2, true);
  fn->ref[1]->func1Name = m.text("handler");
  IrSymbol* f = m.procedure("f", fn, pf::EXPORT | pf::INTERRUPT | pf::VAR_ARGS);
  f->nonLeafCount = 2;
  f->argumentCount = 2;
  f->hints = 0x5a;
  // Byte 38 falls between the procedure's computed words at 26 and 46, so it must come back from
  // `raw`.
  f->raw[38] = 9;
  IrSymbol* param = m.variable("n", s24, vf::IN_PARAMETER);
  param->staticLevel = 1;
  param->lexicalLevel = 1;
  IrSymbol* lbl = m.label("L__0", lf::LOCAL);
  IrSymbol* typed = m.symbol(sk::TYPED, "six");
  typed->type = m.character_type();
  IrSymbol* notype = m.symbol(sk::NO_TYPE, "four");

  IrType* dyn = m.type(tk::ARRAY);
  // A first word of 1 marks the bound as an expression, which the writer puts out before the
  // element type. That expression names `param`, so `param` has to be declared before any variable
  // of this type.
  dyn->word[0] = 1;
  dyn->tree = m.node(nk::ADD, {m.ident(param), m.int_datum(1)});
  dyn->ref[3] = m.float_type(6, kFloatOne, kFloatOne);
  IrType* str = m.type(tk::STRING);
  str->tree = m.int_datum(12);
  IrType* fixed = m.fixed_type(kFloatOne, -32768, 32767);
  IrType* odd = m.type(40);
  odd->length = 30;  // longer than the standard record
  IrType* product = m.type(tk::PRODUCT);
  product->ref[0] = m.argument(param, s24);
  // The first PRODUCT leads to this one, which has no first part and continues with a POINTER. The
  // writer's loop must still link the POINTER record, then write its target and stop.
  IrType* strange = m.type(tk::PRODUCT);
  strange->ref[1] = m.pointer_to(u8);  // a chain that ends in something else
  product->ref[1] = strange;
  IrType* near = m.qualified(qa::NEAR, m.array_of(u8, 0, 9), 16);

  IrSymbol* data = m.variable("data", near, vf::INITIALISED);
  IrSymbol* big = m.variable("big", dyn);
  IrSymbol* s = m.variable("s", str);
  IrSymbol* fx = m.variable("fx", fixed);
  IrSymbol* od = m.variable("od", odd);
  IrSymbol* pr = m.variable("pr", product);
  IrSymbol* un = m.variable("un", m.forward_ref(uni));

  IrBlock* b0 = m.add_block();
  // A block's computed words are at 8, 16, 24 and 28, so byte 0 goes out as stored.
  b0->raw[0] = 0xEE;  // words the passes do not interpret
  m.declare(b0, tag, "all.c", 1);
  m.declare(b0, uni, "all.c", 2);
  m.declare(b0, p, "all.c", 3);
  m.declare(b0, q, "all.c", 4);
  m.declare(b0, later, "all.c", 5);
  IrNode* inner = m.list({m.int_datum(2), m.int_datum(3)});
  IrNode* tail = m.list({m.int_datum(9)});
  IrNode* init = m.list({m.int_datum(1), inner, m.int_datum(4)});
  // The order in the file is the outer LIST, 1, the inner LIST, 2, 3, 4, then `tail` and 9. The
  // `next` of `inner` is the element 4, not a sibling of its own: only a LIST outside a chain
  // writes its siblings, or 4 would go out twice.
  init->next = tail;  // a LIST's own sibling after its elements
  m.declare(b0, data, "all.c", 6, init);
  // Must precede `big` and `pr`, whose types name this parameter; a reference to a symbol neither
  // declared nor announced is refused.
  m.declare(b0, param, "all.c", 7);
  m.declare(b0, big, "all.c", 8);
  m.declare(b0, s, "all.c", 9);
  m.declare(b0, fx, "all.c", 10);
  m.declare(b0, od, "all.c", 11);
  m.declare(b0, pr, "all.c", 12);
  m.declare(b0, un, "all.c", 13);
  // Changes the source file for two statements and then goes back. The string table must hand out
  // the earlier reference to "all.c" again instead of storing the name twice.
  m.declare(b0, typed, "inc/h.h", 14);
  m.declare(b0, notype, "inc/h.h", 15);
  m.declare(b0, f, "all.c", 16);
  m.declare(b0, lbl, "all.c", 17);

  IrBlock* b1 = m.add_block(1);
  m.add_statement(b1, nk::BEGIN, {}, "all.c", 20);
  IrNode* lab = m.define_label(b1, lbl, "all.c", 21);
  // Words 0 and 2 are carried as they stand; word 1 is left alone here because the writer fills it
  // with the offset of the label's symbol.
  lab->labelExtension[0] = 0x11;
  lab->labelExtension[2] = 0x33;
  // The explicit length keeps the zero bytes, where a plain C string would end after "h". In the
  // datum the writer sets bytes 0 to 9, so byte 10 below tests `raw` again.
  IrNode* wide = m.string_datum(dk::FAR_WIDE_STRING, std::string("h\0i\0", 4));
  wide->datum->raw[10] = 0x44;
  IrNode* longNode = m.node(nk::NEGATE, {m.ident(p)});
  // The line number sits at bytes 32 to 35 and a record is cut at its own length, so a node must
  // be at least 36 bytes long for the 99 below to reach the file.
  longNode->length = 44;
  longNode->line = 99;
  longNode->nextUse = 0x11;
  longNode->nodeLabel = 7;
  m.add_statement(
      b1, nk::ASSIGN,
      {m.node(nk::DEREFERENCE, {m.ident(p)}), m.convert(s24, m.node(nk::SHL, {longNode, m.size_of(m.pointer_to(u8))}))},
      "all.c", 22);
  // The second LINK has no element, so its word at 8 stays 0 while the word at 12 points to the
  // float. The step from the first LINK to the second runs in the writer's loop and adds no
  // nesting depth.
  m.add_statement(b1, nk::CALL,
                  {m.ident(f), m.link(m.int_datum(1), m.link(nullptr, m.float_datum(kFloatOne))), m.node(nk::EOA)},
                  "all.c", 23);
  m.add_statement(b1, nk::BRANCH, {m.ident(lbl), m.node(nk::LT, {m.ident(param), m.int_datum(-5)})}, "all.c", 24);
  m.add_statement(b1, nk::OPTION, {m.string_datum(dk::STRING, "231:DISABLE 431,")}, "all.c", 25);
  m.add_statement(b1, nk::PASSTHRU, {m.string_datum(dk::STRING, "\tnop")}, "all.c", 26);
  m.add_statement(b1, nk::SELECT,
                  {m.string_datum(dk::ROM_STRING, "rom"), m.string_datum(dk::WIDE_STRING, std::string("w\0", 2)), wide},
                  "all.c", 27);
  // This LINK is the opposite case: an element but nothing after it, so its word at 12 stays 0.
  m.add_statement(b1, 99, {m.node(77, {m.type_datum(m.void_type()), m.link(m.int_datum(5), nullptr)})}, "all.c", 28);
  IrNode* ret = m.add_statement(b1, nk::RETURN, {m.node(nk::CASE)}, "all.c", 29);
  ret->raw[24] = 0x99;  // the extension word as stored
  m.add_statement(b1, nk::END, {}, "all.c", 30);
}

TEST(Writer, WhatWasReadWritesBackIdentical) {
  TempDir dir;
  IrModule m("all.c");
  build_everything(m);
  const std::string first = write_ir(m);
  std::string path = dir.file("all.ir1", first);
  // A page of 16 bytes is shorter than the smallest expression node (28 bytes), so records have to
  // be put together across page boundaries; 4096 is the roomy case.
  for (int pageSize : {16, 4096}) {
    std::string error;
    auto read = read_ir_module(path, &error, pageSize);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_STREQ(read->source_name(), "all.c");
    ASSERT_EQ(read->blocks.size(), 2u);
    std::string second = write_ir(*read);
    EXPECT_EQ(second, first) << "page size " << pageSize;
  }
  // Stored words survive; what the reader resolves resolves.
  auto read = read_ir_module(path);
  IrBlock* b0 = read->blocks[0];
  EXPECT_EQ(b0->raw[0], 0xEE);
  // Declarations come back in the order they were made: `tag`, `uni`, `p`.
  IrNode* pDecl = b0->firstNode->next->next;
  IrSymbol* p = pDecl->symbol;
  EXPECT_STREQ(p->name, "p");
  EXPECT_EQ(p->raw[47], 1);
  EXPECT_EQ(p->nearSpace, 3);
  EXPECT_EQ(p->useCount, 4);
  // Compares addresses: the resolved target must be the very type object held by the tag's symbol,
  // not an equal copy.
  EXPECT_EQ(resolve_forward(p->type->pointer_target()), b0->firstNode->symbol->type);
  // The third statement of block 1, after BEGIN and the label, is the ASSIGN; from there the path
  // is CONVERT, SHL, then the first operand of SHL.
  IrNode* longNode = read->blocks[1]->firstNode->next->next->child[1]->child[0]->child[0];
  EXPECT_EQ(longNode->length, 44);
  EXPECT_EQ(longNode->line, 99);
  EXPECT_EQ(longNode->nodeLabel, 7);
}

TEST(Writer, WritesTheFileAndReportsFailure) {
  TempDir dir;
  IrModule m("w.c");
  build_everything(m);
  std::string error;
  std::string path = (dir.path / "w.ir2").string();
  ASSERT_TRUE(write_ir_file(m, path, &error)) << error;
  EXPECT_EQ(read_bytes(path), write_ir(m));
  EXPECT_FALSE(write_ir_file(m, (dir.path / "no/such/dir/w.ir2").string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read_ir_module((dir.path / "missing.ir2").string(), &error), nullptr);
  EXPECT_EQ(error, "cannot open \"" + (dir.path / "missing.ir2").string() + "\"");
}

// Models the reader could not read back as they stand.
struct Unwritable {
  const char* name;
  void (*build)(IrModule&);
  // Compared as a prefix, so a message may go on after the text given here.
  const char* reason;
};

const Unwritable kUnwritable[] = {
    {"undeclared identifier",
     [](IrModule& m) {
       IrSymbol* x = m.variable("x", m.integer_type(0, 1));
       m.add_statement(m.add_block(), nk::RETURN, {m.ident(x)}, "u.c", 1);
     },
     "identifier names symbol \"x\" before it is declared"},
    {"missing type", [](IrModule& m) { m.declare(m.add_block(), m.variable("x", nullptr), "u.c", 1); },
     "symbol \"x\" without a type"},
    {"pointer without target",
     [](IrModule& m) { m.declare(m.add_block(), m.variable("x", m.type(tk::POINTER)), "u.c", 1); },
     "POINTER without a target type"},
    {"child beyond count",
     [](IrModule& m) {
       // With a count of 0, index 0 passes because that child is null too; the check then fails at
       // index 1.
       IrNode* n = m.node(nk::NEGATE);
       n->child[1] = m.int_datum(1);
       m.add_statement(m.add_block(), nk::RETURN, {n}, "u.c", 1);
     },
     "node of class 17 has a child beyond its count"},
    {"missing child",
     [](IrModule& m) {
       IrNode* n = m.node(nk::ADD, {m.int_datum(1)});
       n->operandCount = 2;
       m.add_statement(m.add_block(), nk::RETURN, {n}, "u.c", 1);
     },
     "node of class 19 lacks child 1"},
    {"flag without initialiser",
     [](IrModule& m) { m.declare(m.add_block(), m.variable("x", m.integer_type(0, 1), vf::INITIALISED), "u.c", 1); },
     "variable \"x\": an initialiser goes with the INITIALISED flag"},
    {"forward reference never declared",
     [](IrModule& m) {
       // Unlike the undeclared identifier above, a FORWARD_REF is allowed to run ahead of its
       // symbol, so this refusal comes only from finish(), when the patch finds no offset.
       m.declare(m.add_block(), m.variable("x", m.forward_ref(m.type_name("T", m.void_type()))), "u.c", 1);
     },
     "symbol \"T\" is referenced through a FORWARD_REF but never declared"},
    {"empty block", [](IrModule& m) { m.add_block(); }, "block 0 has no statement"},
    {"short node",
     [](IrModule& m) {
       IrNode* n = m.int_datum(1);
       n->length = 20;
       m.add_statement(m.add_block(), nk::RETURN, {n}, "u.c", 1);
     },
     "expression node of class 13 shorter than 28 bytes"},
    {"next outside a list",
     [](IrModule& m) {
       IrNode* n = m.int_datum(1);
       n->next = m.int_datum(2);
       m.add_statement(m.add_block(), nk::RETURN, {n}, "u.c", 1);
     },
     "node of class 13 has a next outside a list"},
    {"too deep",
     [](IrModule& m) {
       IrNode* n = m.int_datum(1);
       // Wraps the datum in 4096 NEGATE nodes. These take depths 1 to 4096, which is still
       // allowed, and the datum at depth 4097 is refused.
       for (int i = 0; i < IrFileReader::kMaxNesting; ++i) n = m.node(nk::NEGATE, {n});
       m.add_statement(m.add_block(), nk::RETURN, {n}, "u.c", 1);
     },
     "records nested deeper than 4096"},
};

TEST(Writer, RefusesModelsTheReaderCouldNotTakeBack) {
  for (const Unwritable& u : kUnwritable) {
    IrModule m("u.c");
    u.build(m);
    try {
      write_ir(m);
      ADD_FAILURE() << u.name << " was written";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind(u.reason, 0), 0u) << u.name << ": " << e.what();
    }
  }
}

// Random damage to a good file: the reader either takes it or says why,
// and whatever it takes writes out and reads back to the same bytes.
TEST(Writer, DamagedFilesAreRefusedOrSettleAfterOneRoundTrip) {
  IrModule m("all.c");
  build_everything(m);
  const std::string good = write_ir(m);
  // A fixed seed makes every run damage the same bytes, so a failing round number can be
  // reproduced.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int taken = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = good;
    // The shift leaves 16 bits, so the conversion to int cannot go negative and the result is 1 to
    // 4 edits.
    int edits = 1 + int(next() >> 16) % 4;
    for (int e = 0; e < edits; ++e) bytes[(next() >> 8) % bytes.size()] = char(next() >> 16);
    IrModule read("");
    IrFileReader reader(read.pools());
    reader.set_mark_procedures(false);
    try {
      ASSERT_TRUE(reader.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64));
      while (IrBlock* b = reader.read_ir_block()) read.blocks.push_back(b);
    } catch (const IrReadError&) {
      continue;
    }
    // The writer interns the source name first and uses it for statements without a file, so the
    // name must be carried over for the bytes to match.
    read.set_source_name(reader.source_name());
    std::string once;
    try {
      once = write_ir(read);
    } catch (const std::invalid_argument&) {
      continue;
    }
    ++taken;
    auto again = std::make_unique<IrModule>("");
    IrFileReader second(again->pools());
    second.set_mark_procedures(false);
    // Nothing here catches IrReadError: what the writer accepted must be readable, and a refusal
    // fails the test.
    ASSERT_TRUE(second.open_memory(reinterpret_cast<const uint8_t*>(once.data()), once.size()));
    while (IrBlock* b = second.read_ir_block()) again->blocks.push_back(b);
    again->set_source_name(second.source_name());
    // Compared with the first rewrite, not with the damaged bytes, which need not be in the form
    // the writer produces.
    ASSERT_EQ(write_ir(*again), once) << "round " << round;
  }
  // Keeps the test from passing emptily when nearly every damaged file is refused.
  EXPECT_GT(taken, 100);
}

// A module of many pieces (a function's worth each) and one initialiser far
// larger than the writer holds before it sends bytes out, so that patches
// fall on bytes already gone: written a piece at a time, with each piece's
// code released once written, it is byte for byte the module written whole.
void build_piece(IrModule& m, int i, IrSymbol* counter, IrSymbol* tag, std::vector<IrBlock*>& out,
                 std::vector<IrSymbol*>* own = nullptr, IrStreamWriter* lazy = nullptr) {
  IrType* s24 = m.integer_type(-8388608, 8388607);
  if (i == 0) {
    IrBlock* b = m.add_block();
    m.declare(b, tag, "p.c", 1);
    m.declare(b, counter, "p.c", 2);
    out.push_back(b);
  }
  if (i == 3) {
    IrNode* list;
    if (lazy) {
      // The elements made as the list is written, one node serving all.
      IrNode* element = m.int_datum(0);
      // The LIST record says whether elements follow by looking at its first child, so one must
      // hang here even though the writer then asks the callback for each element instead.
      list = m.list({element});
      lazy->stream_list(list, 120000, [element](size_t e) {
        // Reusing one node works because the writer puts each element out in full before it asks
        // for the next.
        element->datum->intValue = int32_t(e * 7);
        return element;
      });
    } else {
      std::vector<IrNode*> elems;
      for (int e = 0; e < 120000; ++e) elems.push_back(m.int_datum(e * 7));
      list = m.list(elems);
    }
    IrSymbol* table = m.variable("table", m.array_of(s24, 0, 119999), vf::EXPORT);
    IrBlock* b = m.add_block();
    m.declare(b, table, "p.c", 3, list);
    out.push_back(b);
  }
  IrBlock* first = m.add_block();
  IrSymbol* proc = m.procedure("f" + std::to_string(i), s24, pf::EXPORT);
  IrSymbol* a = m.variable("a", s24, vf::IN_PARAMETER);
  a->staticLevel = a->lexicalLevel = 1;
  IrSymbol* lbl = m.label("L" + std::to_string(i));
  if (own) *own = {proc, a, lbl};
  m.declare(first, proc, "p.c", 10 + i);
  m.declare(first, a, "p.c", 10 + i);
  m.declare(first, lbl, "p.c", 10 + i);
  m.add_statement(first, nk::BEGIN, {}, "p.c", 10 + i);
  IrBlock* body = m.add_block(1);
  m.add_statement(body, nk::ASSIGN, {m.ident(counter), m.node(nk::ADD, {m.ident(a), m.int_datum(i)})}, "p.c", 11 + i);
  m.define_label(body, lbl, "p.c", 12 + i);
  m.add_statement(body, nk::RETURN, {m.ident(a)}, "p.c", 12 + i);
  m.add_statement(body, nk::END, {}, "p.c", 12 + i);
  out.push_back(first);
  out.push_back(body);
}

std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StreamWriter, PiecesWriteTheBytesOfTheWholeModule) {
  constexpr int kPieces = 8;
  auto make_globals = [](IrModule& m, IrSymbol*& counter, IrSymbol*& tag) {
    tag = m.type_name("Rec", nullptr);
    tag->type = m.record_type({m.member("x", m.integer_type(0, 255))}, false, tag);
    counter = m.variable("counter", m.pointer_to(m.forward_ref(tag)), vf::EXPORT);
  };
  IrModule whole("p.c");
  IrSymbol *counter, *tag;
  make_globals(whole, counter, tag);
  std::vector<IrBlock*> all;
  for (int i = 0; i < kPieces; ++i) build_piece(whole, i, counter, tag, all);
  whole.blocks = all;  // in the pieces' order
  // Block numbers are part of each record, so they are made to run from 0 in file order, as the
  // piecewise run below numbers its blocks.
  for (size_t i = 0; i < whole.blocks.size(); ++i) whole.blocks[i]->blockNumber = int32_t(i);
  std::string expected = write_ir(whole);
  // The table alone gives 120000 nodes of at least 28 bytes, or 3360000, against a flush size of 1
  // MiB. Several flushes therefore happen while the LIST and its block are still open.
  ASSERT_GT(expected.size(), 3u << 20);

  TempDir dir;
  std::string path = (dir.path / "p.ir1").string();
  IrModule pieces("p.c");
  make_globals(pieces, counter, tag);
  pieces.set_code_pool(IrPool::Reader);
  IrStreamWriter w(pieces.source_name());
  std::string error;
  ASSERT_TRUE(w.open(path, &error)) << error;
  int32_t number = 0;
  for (int i = 0; i < kPieces; ++i) {
    std::vector<IrBlock*> blocks;
    std::vector<IrSymbol*> own;
    // The symbols only the piece names go with it, and are forgotten.
    pieces.set_symbol_pool(IrPool::Reader);
    build_piece(pieces, i, counter, tag, blocks, &own, &w);
    pieces.set_symbol_pool(IrPool::Main);
    for (IrBlock* b : blocks) b->blockNumber = number++;
    w.write_blocks(blocks);
    // The writer keys offsets by symbol address and keeps an entry that is already there. A later
    // symbol placed at a reused address would otherwise take over the old offset.
    w.forget(own);
    // Cleared before the release so that the module holds no pointers to released blocks.
    pieces.blocks.clear();
    pieces.pools().pool_release();
  }
  ASSERT_TRUE(w.finish(&error)) << error;
  // Read only after finish(), since the bytes sit under a temporary name, with late patches
  // unapplied, until then.
  EXPECT_EQ(read_bytes(path), expected);
  EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{"p.ir1"});
}

TEST(StreamWriter, AFailedRunLeavesNothingAndReportsWhy) {
  TempDir dir;
  std::string error;
  {
    IrStreamWriter w("u.c");
    EXPECT_FALSE(w.open((dir.path / "no/such/u.ir1").string(), &error));
    EXPECT_NE(error.find("no/such/u.ir1: "), std::string::npos) << error;
  }
  {
    // Abandoned before finish: neither the file nor its temporary stays.
    IrModule m("u.c");
    IrStreamWriter w(m.source_name());
    ASSERT_TRUE(w.open((dir.path / "u.ir1").string(), &error)) << error;
    IrBlock* b = m.add_block();
    m.declare(b, m.variable("x", m.integer_type(0, 1)), "u.c", 1);
    w.write_blocks({b});
  }
  EXPECT_TRUE(folder_names(dir.path).empty());
  {
    // A model the reader could not take back: refused as write_ir refuses it.
    IrModule m("u.c");
    IrStreamWriter w(m.source_name());
    ASSERT_TRUE(w.open((dir.path / "u.ir1").string(), &error)) << error;
    IrBlock* b = m.add_block();
    m.add_statement(b, nk::RETURN, {m.ident(m.variable("x", m.integer_type(0, 1)))}, "u.c", 1);
    // The refusal leaves write_blocks as an exception, whereas finish() turns one into false and a
    // message; the writer's destructor then removes the temporary.
    EXPECT_THROW(w.write_blocks({b}), std::invalid_argument);
  }
  EXPECT_TRUE(folder_names(dir.path).empty());
  {
    // A device is written in place, whole.
    IrModule m("u.c");
    IrStreamWriter w(m.source_name());
    // With no regular file to replace, open() succeeds without a descriptor, so nothing is flushed
    // and finish() hands over all the bytes together.
    ASSERT_TRUE(w.open("/dev/null", &error)) << error;
    IrBlock* b = m.add_block();
    m.declare(b, m.variable("x", m.integer_type(0, 1)), "u.c", 1);
    w.write_blocks({b});
    EXPECT_TRUE(w.finish(&error)) << error;
  }
}

}  // namespace
}  // namespace velmora::ir
