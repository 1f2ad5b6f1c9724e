// Watch elements: values of the print command parsed into elements and
// children, full expressions, evaluation (running target, failures,
// re-evaluation), rows, sorting, searching and removing, and the XML form of
// project files; the print command is a recorder's.
#include <gtest/gtest.h>

#include "debug_fixture.h"
#include "debugger.h"
#include "print_recorder.h"
#include "watchelement.h"
#include "xappoptions.h"
#include "xcore.h"

namespace {

using debugtest::PrintRecorder;

class Watches : public ::testing::Test {
protected:
    void TearDown() override { Debugger::destroyInstance(); }
    // A top-level list holding one watch of the expression, parsed from the
    // value text as an evaluation would.
    WatchElement* parsed(const std::string& expression, const std::string& text, const std::string& label = "") {
        list.clear();
        WatchElement* e = list.append(WatchElement(expression, label));
        e->setValueText("");
        e->updateChildren(text, false);
        return e;
    }
    static std::vector<std::string> expressionsOf(const WatchElementList* l) {
        std::vector<std::string> out;
        if (l)
            for (const auto& e : l->elements()) out.push_back(e->getExpression());
        return out;
    }
    WatchElementList list;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Watches, AScalarWithItsLocation) {
    for (const char* text : {"&D#FFA000 *000002 ", "&D#FFA000*000002 "}) {
        WatchElement* e = parsed("n", text);
        EXPECT_EQ(e->getValueText(), "000002") << text;
        EXPECT_EQ(e->getLocationText(), "D#FFA000");
        EXPECT_FALSE(e->hasChildren());
        EXPECT_FALSE(e->isPointer());
    }
    // A register location.
    WatchElement* r = parsed("i", "&R#HL *00002A ");
    EXPECT_EQ(r->getLocationText(), "R#HL");
    EXPECT_EQ(r->getValueText(), "00002A");
}

TEST_F(Watches, StructuresWithinStructures) {
    WatchElement* s = parsed("s", "&D#FFA000 { .a=*01 .b={ .c=*0002 .d=*03 } } ");
    EXPECT_EQ(s->getSeparator(), ".");
    EXPECT_EQ(s->getValueText(), "");
    EXPECT_EQ(s->getLocationText(), "D#FFA000");
    ASSERT_EQ(expressionsOf(s->childList()), (Strings{"a", "b"}));
    WatchElement* a = s->childList()->at(0);
    WatchElement* b = s->childList()->at(1);
    EXPECT_EQ(a->getValueText(), "01");
    EXPECT_EQ(b->getSeparator(), ".");
    ASSERT_EQ(expressionsOf(b->childList()), (Strings{"c", "d"}));
    WatchElement* c = b->childList()->at(0);
    EXPECT_EQ(c->getValueText(), "0002");
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(b->getParent(), s);
    EXPECT_EQ(s->getParent(), nullptr);
    EXPECT_EQ(c->buildFullExpression(), "s.b.c");
    EXPECT_EQ(a->buildFullExpression(), "s.a");
    // The watch's own expression is used unchanged.
    EXPECT_EQ(s->buildFullExpression(), "s");
    // The inner aggregate keeps its evaluation flag (it got a separator), so
    // the top element and the list ask for evaluation until rebuilt.
    EXPECT_TRUE(b->ownNeedsEvaluation());
    EXPECT_TRUE(s->needsEvaluation());
}

TEST_F(Watches, ArraysAndTheirElements) {
    WatchElement* arr = parsed("arr", "&D#FFA000 { [0]=*01 [1]=*02 [2]=*03 } ");
    EXPECT_TRUE(arr->hasArrayElements());
    EXPECT_EQ(arr->getSeparator(), "");
    ASSERT_EQ(expressionsOf(arr->childList()), (Strings{"[0]", "[1]", "[2]"}));
    WatchElement* third = arr->childList()->at(2);
    EXPECT_EQ(third->getValueText(), "03");
    EXPECT_TRUE(third->hasArrayElements());
    EXPECT_EQ(third->buildFullExpression(), "arr[2]");

    // Floating-point values: their '.' is value text, not a member.
    WatchElement* f = parsed("f", "{ [0]=*1.5 [1]=*-0.25 } ");
    EXPECT_EQ(f->getSeparator(), "");
    ASSERT_EQ(expressionsOf(f->childList()), (Strings{"[0]", "[1]"}));
    EXPECT_EQ(f->childList()->at(1)->getValueText(), "-0.25");

    // Elements left out are one child named by their range.
    WatchElement* t = parsed("big", "{ [0]=*01 [1...9]=truncated } ");
    ASSERT_EQ(expressionsOf(t->childList()), (Strings{"[0]", "[1...9]"}));
    EXPECT_EQ(t->childList()->at(1)->getValueText(), "truncated");

    // An array of structures: elements with members.
    WatchElement* p = parsed("pts", "{ [0]={ .x=*01 .y=*02 } [1]={ .x=*03 .y=*04 } } ");
    ASSERT_EQ(expressionsOf(p->childList()), (Strings{"[0]", "[1]"}));
    WatchElement* y1 = p->childList()->at(1)->childList()->at(1);
    EXPECT_EQ(y1->getValueText(), "04");
    EXPECT_EQ(y1->buildFullExpression(), "pts[1].y");
}

TEST_F(Watches, PointersAndStrings) {
    WatchElement* p = parsed("p", "&D#FFA003 *@D#FFA010 ");
    EXPECT_TRUE(p->isPointer());
    EXPECT_EQ(p->getValueText(), "D#FFA010");
    EXPECT_EQ(p->getLocationText(), "D#FFA003");
    // The string a character pointer points to comes after its address,
    // with its quotes and the blank that follows it.
    WatchElement* s = parsed("name", "&D#FFA003 *@D#FFA010 \"hi there\" ");
    EXPECT_TRUE(s->isPointer());
    EXPECT_TRUE(s->hasStringValue());
    EXPECT_EQ(s->getValueText(), "D#FFA010  \"hi there\" ");
    // A member named like a pointer's target: a pointer member is a pointer
    // child.
    WatchElement* m = parsed("node", "{ .next=*@D#FFA020 .v=*05 } ");
    EXPECT_TRUE(m->childList()->at(0)->isPointer());
    EXPECT_FALSE(m->childList()->at(1)->isPointer());
    EXPECT_FALSE(m->isPointer());
}

TEST_F(Watches, CharacterValues) {
    WatchElement* c = parsed("c", "&D#FFA000 *'41'A' ");
    EXPECT_TRUE(c->hasCharValue());
    EXPECT_EQ(c->getValueText(), "41'A' ");
    // The blank character ends at the blank after its closing quote.
    WatchElement* blank = parsed("c", "&D#FFA000 *'20' ' ");
    EXPECT_EQ(blank->getValueText(), "20' ' ");
    // Characters of a structure: each member its own value.
    WatchElement* s = parsed("s", "{ .a=*'41'A' .b=*'20' ' .n=*07 } ");
    ASSERT_EQ(expressionsOf(s->childList()), (Strings{"a", "b", "n"}));
    EXPECT_EQ(s->childList()->at(0)->getValueText(), "41'A' ");
    EXPECT_EQ(s->childList()->at(1)->getValueText(), "20' ' ");
    EXPECT_EQ(s->childList()->at(2)->getValueText(), "07");
    EXPECT_TRUE(s->childList()->at(2)->hasCharValue());  // the top's state when made
}

TEST_F(Watches, OneChildPerNameAndDecimalLabels) {
    WatchElement* s = parsed("s", "{ .a=*01 .a=*02 } ");
    ASSERT_EQ(expressionsOf(s->childList()), (Strings{"a"}));
    EXPECT_EQ(s->childList()->at(0)->getValueText(), "02");

    EXPECT_TRUE(parsed("x", "*0A ", "dec x")->showDecimal());
    EXPECT_TRUE(parsed("x", "*0A ", "DEC x")->showDecimal());
    EXPECT_FALSE(parsed("x", "*0A ", "dec")->showDecimal());
    EXPECT_FALSE(parsed("x", "*0A ", "hex x")->showDecimal());
    // Members never take the flag.
    WatchElement* d = parsed("s", "{ .a=*01 } ", "dec s");
    EXPECT_FALSE(d->childList()->at(0)->showDecimal());
}

TEST_F(Watches, FullExpressions) {
    WatchElement* p = parsed("*ptr", "{ .x=*01 } ");
    EXPECT_EQ(p->childList()->at(0)->buildFullExpression(), "(*ptr).x");
    WatchElement* q = parsed("*pp", "{ .in={ .x=*01 } } ");
    EXPECT_EQ(q->childList()->at(0)->childList()->at(0)->buildFullExpression(), "(*pp).in.x");
    // Only the outermost expression is put in parentheses.
    WatchElement* a = parsed("arr", "{ [0]={ .x=*01 } } ");
    EXPECT_EQ(a->childList()->at(0)->childList()->at(0)->buildFullExpression(), "arr[0].x");
}

TEST_F(Watches, ConstructionCopiesAndEquality) {
    WatchElement fresh;
    EXPECT_TRUE(fresh.ownNeedsEvaluation());
    EXPECT_TRUE(fresh.ownNeedsRedraw());
    EXPECT_TRUE(fresh.valueValid());
    EXPECT_EQ(fresh.getChildren()->getOwner(), &fresh);  // made on asking

    WatchElement three("e", ".", "label");
    EXPECT_EQ(three.getSeparator(), ".");
    EXPECT_EQ(three.getLabel(), "label");
    EXPECT_EQ(WatchElement("e", "").getLabel(), "e");

    WatchElement* s = parsed("s", "{ .a=*01 .b={ .c=*02 } } ");
    WatchElement copy(*s);
    EXPECT_EQ(copy.getExpression(), "s");
    ASSERT_NE(copy.childList(), nullptr);
    EXPECT_EQ(copy.childList()->getOwner(), &copy);
    EXPECT_EQ(expressionsOf(copy.childList()), (Strings{"a", "b"}));
    EXPECT_EQ(copy.childList()->at(1)->childList()->at(0)->buildFullExpression(), "s.b.c");
    // The copy's children are its own, so the two are not equal.
    EXPECT_NE(copy, *s);
    WatchElement plain("x", "");
    WatchElement other(plain);
    EXPECT_EQ(other, plain);
    other.setRow(3);
    EXPECT_NE(other, plain);

    // The list keeps its own copy.
    WatchElementList l;
    WatchElement mine("m", "");
    WatchElement* kept = l.append(mine);
    EXPECT_NE(kept, &mine);
    EXPECT_EQ(kept->getOwnerList(), &l);
    EXPECT_EQ(mine.getOwnerList(), nullptr);
    WatchElementList assigned;
    assigned = l;
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned.at(0)->getOwnerList(), &assigned);

    // clear empties the texts and drops the children, marking the element.
    WatchElement* cleared = parsed("s", "{ .a=*01 } ");
    cleared->setNeedsRedraw(false);
    cleared->clear();
    EXPECT_EQ(cleared->getExpression(), "");
    EXPECT_FALSE(cleared->hasChildren());
    EXPECT_TRUE(cleared->ownNeedsEvaluation());
}

TEST_F(Watches, EvaluationThroughThePrintCommand) {
    PrintRecorder print;
    print.answers = {
        {"n", "&D#FFA000 *000002 "}, {"s", "&D#FFA010 { .a=*01 .b={ .c=*02 } } "}, {"s.b.c", "&D#FFA013 *02 "}};
    list.append(WatchElement("n", ""));
    list.append(WatchElement("s", ""));
    list.append(WatchElement("missing", ""));
    list.evaluateElements(false);
    EXPECT_EQ(print.expressions(), (Strings{"n", "s", "missing"}));
    WatchElement* n = list.at(0);
    EXPECT_EQ(n->getValueText(), "000002");
    EXPECT_TRUE(n->valueValid());
    EXPECT_FALSE(n->ownNeedsEvaluation());
    // The first value after construction: changed from the empty text.
    EXPECT_TRUE(n->valueChanged());
    WatchElement* missing = list.at(2);
    EXPECT_FALSE(missing->valueValid());
    EXPECT_EQ(missing->getValueText(), "Not valid for current scope");
    EXPECT_EQ(missing->getLocationText(), "");

    // Nothing is asked again unless forced (the inner aggregate still
    // wants evaluation, so the list does go through its elements).
    print.asked.clear();
    n->evaluate(false);
    EXPECT_TRUE(print.asked.empty());
    // A forced evaluation asks and leaves valueChanged false.
    print.answers["n"] = "&D#FFA000 *000003 ";
    n->evaluate(true);
    EXPECT_EQ(n->getValueText(), "000003");
    EXPECT_FALSE(n->valueChanged());

    // Re-evaluating rebuilds the children collapsed; the watch stays
    // expanded.
    WatchElement* s = list.at(1);
    s->setExpanded(true);
    s->childList()->at(1)->setExpanded(true);
    s->evaluate(true);
    EXPECT_TRUE(s->isExpanded());
    ASSERT_TRUE(s->hasChildren());
    EXPECT_FALSE(s->childList()->at(1)->isExpanded());

    // A failure drops the children and keeps the error text.
    print.answers["s"] = "Expression Error: no such member";
    s->evaluate(true);
    EXPECT_FALSE(s->hasChildren());
    EXPECT_EQ(s->getValueText(), " no such member");
    EXPECT_FALSE(s->valueValid());
}

TEST_F(Watches, WhileTheTargetRuns) {
    PrintRecorder print;
    print.answers = {{"s", "{ .a=*01 } "}};
    WatchElement* s = list.append(WatchElement("s", ""));
    s->evaluate(true);
    ASSERT_TRUE(s->hasChildren());
    Debugger& d = Debugger::instance();
    d.runState = Debugger::RUN;
    print.asked.clear();
    s->evaluate(true);
    EXPECT_TRUE(print.asked.empty());
    EXPECT_EQ(s->getValueText(), "Watch data unavailable (processor running)");
    EXPECT_EQ(s->getLocationText(), "");
    EXPECT_FALSE(s->valueValid());
    EXPECT_TRUE(s->hasChildren());  // the children stay as they were
    // While a stop location is shown, the debugger is asked.
    d.showingStopLocation = true;
    s->evaluate(true);
    EXPECT_EQ(print.expressions(), (Strings{"s"}));
    EXPECT_TRUE(s->valueValid());
    d.showingStopLocation = false;
    d.runState = Debugger::STOP;
}

TEST_F(Watches, RowsOfExpandedElements) {
    list.append(WatchElement("a", ""));
    WatchElement* s = list.append(WatchElement("s", ""));
    list.append(WatchElement("z", ""));
    s->updateChildren("{ .x=*01 .y={ .p=*02 .q=*03 } } ", false);
    EXPECT_EQ(list.countRows(), 3);
    EXPECT_EQ(s->getRow(), 1);
    EXPECT_TRUE(list.at(2)->isLast());
    EXPECT_FALSE(list.needsRedraw());

    s->setExpanded(true);
    s->setNeedsRedraw(true);
    EXPECT_EQ(list.numberRows(0, 0, false), 5);
    WatchElement* y = s->childList()->at(1);
    EXPECT_EQ(s->childList()->at(0)->getRow(), 2);
    EXPECT_EQ(y->getRow(), 3);
    EXPECT_EQ(y->getDepth(), 1);
    EXPECT_TRUE(y->isLast());
    EXPECT_EQ(list.at(2)->getRow(), 4);
    // A collapsed child's children are not found by row.
    EXPECT_EQ(list.findByRow(3), y);
    EXPECT_EQ(list.findByRow(4), list.at(2));
    EXPECT_EQ(list.findByRow(9), nullptr);
    y->setExpanded(true);
    y->setNeedsRedraw(true);
    EXPECT_EQ(list.countRows(), 7);
    EXPECT_EQ(list.findByRow(5), y->childList()->at(1));
    EXPECT_EQ(y->childList()->at(1)->getDepth(), 2);
    WatchElement out;
    ASSERT_TRUE(list.copyElementAtRow(5, out));
    EXPECT_EQ(out.getExpression(), "q");
    EXPECT_FALSE(list.copyElementAtRow(40, out));
    // Without a redraw wanted, the rows stay.
    EXPECT_EQ(list.numberRows(10, 0, false), 7);
    EXPECT_EQ(s->getRow(), 1);

    // Removing never takes a child.
    EXPECT_FALSE(list.removeByRow(2));
    EXPECT_FALSE(list.removeByExpression("x"));
    EXPECT_TRUE(list.removeByRow(6));  // z
    EXPECT_TRUE(list.removeByExpression("a"));
    EXPECT_EQ(expressionsOf(&list), (Strings{"s"}));
    EXPECT_TRUE(list.needsRedraw());
    EXPECT_TRUE(list.containsExpression("s"));
    EXPECT_FALSE(list.containsExpression("S"));
}

TEST_F(Watches, Sorting) {
    auto make = [](const Strings& labels) {
        auto l = std::make_unique<WatchElementList>();
        for (const std::string& x : labels) l->append(WatchElement(x, ""));
        l->numberRows(0, 0, true);
        return l;
    };
    auto one = make({"only"});
    one->sort(0);
    EXPECT_EQ(expressionsOf(one.get()), (Strings{"only"}));

    auto l = make({"delta", "Alpha", "charlie", "Bravo"});
    l->sort(2);
    EXPECT_EQ(expressionsOf(l.get()), (Strings{"delta", "Alpha", "charlie", "Bravo"}));
    l->sort(0);
    EXPECT_EQ(expressionsOf(l.get()), (Strings{"Alpha", "Bravo", "charlie", "delta"}));
    // The rows moved with the positions.
    std::vector<int> rows;
    for (const auto& e : l->elements()) rows.push_back(e->getRow());
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    l->sort(1);
    EXPECT_EQ(expressionsOf(l.get()), (Strings{"delta", "charlie", "Bravo", "Alpha"}));

    // Equal display names never exchange; the label is the display name.
    auto same = std::make_unique<WatchElementList>();
    same->append(WatchElement("third", "a"));
    same->append(WatchElement("first", "x"));
    same->append(WatchElement("second", "X"));
    same->sort(0);
    EXPECT_EQ(expressionsOf(same.get()), (Strings{"third", "first", "second"}));
    same->sort(1);
    EXPECT_EQ(expressionsOf(same.get()), (Strings{"first", "second", "third"}));
    // Child lists are not sorted.
    auto parent = make({"b", "a"});
    parent->at(0)->updateChildren("{ .z=*01 .y=*02 } ", false);
    parent->sort(0);
    EXPECT_EQ(expressionsOf(parent->at(1)->childList()), (Strings{"z", "y"}));
}

TEST_F(Watches, TheXmlOfProjectFiles) {
    list.append(WatchElement("counter", ""));
    WatchElement* s = list.append(WatchElement("s.b", "dec s"));
    s->updateChildren("{ .c=*01 } ", false);
    s->setExpanded(true);
    list.append(WatchElement("a[i] < \"q\" && b > 2", ""));
    std::string xml;
    ASSERT_TRUE(list.writeXml(xml));
    EXPECT_EQ(xml,
              "<watch-elements>\n"
              "<watch-element expression=\"counter\" />\n"
              "<watch-element expression=\"s.b\" />\n"
              "<watch-element expression=\"a[i] &lt; &quot;q&quot; &amp;&amp; b &gt; 2\" />\n"
              "</watch-elements>\n");
    WatchElementList back;
    ASSERT_TRUE(back.readXml(xml, "", ""));
    EXPECT_EQ(expressionsOf(&back), expressionsOf(&list));
    for (const auto& e : back.elements()) {
        EXPECT_FALSE(e->hasChildren());
        EXPECT_EQ(e->getValueText(), "");
        EXPECT_FALSE(e->isExpanded());
        EXPECT_EQ(e->getLabelText(), "");
        EXPECT_TRUE(e->ownNeedsEvaluation());
    }
    // An older writer's unescaped expression reads as it stands.
    ASSERT_TRUE(back.readXml("<watch-elements>\n<watch-element expression=\"x>1\" />\n</watch-elements>\n"));
    EXPECT_EQ(expressionsOf(&back), (Strings{"x>1"}));
}

TEST_F(Watches, XmlThatIsRefused) {
    struct Case {
        const char* xml;
        bool ok;
        Strings kept;
    } cases[] = {
        {"<watch-elements>\n<watch-element expression=\"a\" />\n<watch-element />\n"
         "<watch-element expression=\"c\" />\n</watch-elements>\n",
         false,
         {"a"}},
        {"<Watch-Elements></Watch-Elements>", false, {}},
        {"no element", false, {}},
        {"<watch-elements><other expression=\"x\" />text<WATCH-ELEMENT expression=\"y\" /></watch-elements>",
         false,
         {}},
        {"<watch-elements><other expression=\"x\" />text</watch-elements>", true, {}},
        {"<watch-elements></watch-elements>", true, {}},
        {"<watch-elements><watch-element expression=\"ok\" /></watch-elements>", true, {"ok"}},
    };
    for (const Case& c : cases) {
        WatchElementList l;
        l.append(WatchElement("old", ""));
        EXPECT_EQ(l.readXml(c.xml, "", ""), c.ok) << c.xml;
        EXPECT_EQ(expressionsOf(&l), c.kept) << c.xml;
    }
    WatchElement e;
    EXPECT_FALSE(e.readXml("<watch-elements expression=\"x\" />"));
    EXPECT_FALSE(e.readXml("<watch-element expr=\"x\" />"));
    EXPECT_TRUE(e.readXml("<watch-element expression=\"x\" />"));
    EXPECT_EQ(e.getExpression(), "x");
}

// The windows' entry takes the display radix from the IDE options.
class WatchOptions : public debugtest::DebugTest {};

TEST_F(WatchOptions, EvaluateAllSetsTheRadixAndCountsTheRows) {
    PrintRecorder print;
    print.answers = {{"n", "*0A "}, {"s", "{ .a=*01 .b=*02 } "}};
    WatchElementList l;
    l.append(WatchElement("n", ""));
    l.append(WatchElement("s", ""))->setExpanded(true);
    Core* core = Core::acquire();
    core->getAppOptions()->hexadecimalDisplay = false;
    EXPECT_EQ(l.evaluateAll(false), 4);
    EXPECT_EQ(CommandInterpreter::process().defaultRadix(), 10);
    core->getAppOptions()->hexadecimalDisplay = true;
    EXPECT_EQ(l.evaluateAll(true), 4);
    EXPECT_EQ(CommandInterpreter::process().defaultRadix(), 16);
    Core::release();
}
