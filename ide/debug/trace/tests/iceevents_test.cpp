// The trigger-event list: slots by family, indexes, switches and the
// "ice-events" element, and the project files that hold it.
#include "iceevents.h"
#include "trace_fixture.h"

using namespace tracetest;

namespace {

class EventList : public TraceTest {
protected:
    // The list, held for the test.
    IceEvents* list() {
        if (!held) held = IceEvents::acquire();
        return held;
    }
    void TearDown() override {
        if (held) IceEvents::release();
        held = nullptr;
        TraceTest::TearDown();
    }
    static int codeOf(const std::function<void()>& call, int* index = nullptr) {
        try {
            call();
        } catch (const IceEvents::Exception& e) {
            if (index) *index = e.index;
            return e.code;
        }
        return 0;
    }
    IceEvents* held = nullptr;
};

}  // namespace

TEST_F(EventList, FourTirraEvents) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    IceEvents* events = list();
    ASSERT_EQ(events->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(events->getTirraEvent(i), nullptr);
        EXPECT_FALSE(events->getEvent(i)->isModified());
    }
    EXPECT_FALSE(events->isModified());
    int index = 0;
    EXPECT_EQ(codeOf([&] { events->getEvent(4); }, &index), -1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(codeOf([&] { events->getEvent(-1); }, &index), -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(codeOf([&] { events->getPellaEvent(0); }), -2);  // the other kind counts as empty

    // Shrinking deletes the last events; growing keeps the first.
    events->getTirraEvent(1)->setDataField(7, "77");
    events->setCount(2);
    EXPECT_EQ(events->count(), 2);
    events->setCount(4);
    EXPECT_EQ(events->count(), 4);
    EXPECT_EQ(events->getTirraEvent(1)->getDataFieldText(7), "0077");
    EXPECT_EQ(events->getTirraEvent(3)->getDataFieldText(7), "0000");
}

TEST_F(EventList, OnePellaEventAndTheSwitches) {
    start();
    IceEvents* events = list();
    ASSERT_EQ(events->count(), 1);
    EXPECT_NE(events->getPellaEvent(0), nullptr);
    events->setEnabled(true);
    EXPECT_TRUE(events->isModified());
    events->setModified(false);
    events->setEnabled(true);  // no change, not marked
    EXPECT_FALSE(events->isModified());
    EXPECT_TRUE(events->isEnabled());
    events->setBreakOnFull(true);
    EXPECT_TRUE(events->isModified());
    events->setModified(false);
    EXPECT_FALSE(events->isModified());
    std::string xml;
    ASSERT_TRUE(events->writeXml(xml));
    EXPECT_EQ(xml.substr(0, xml.find('\n')), "<ice-events count=\"1\" enable=\"1\" breakOnFull=\"1\">");
    EXPECT_EQ(xml.substr(xml.size() - 14), "</ice-events>\n");
}

TEST_F(EventList, NoEventsForOtherFamilies) {
    TraceSetup setup;
    setup.group = "Draxi";
    start(setup);
    IceEvents* events = list();
    EXPECT_EQ(events->count(), 0);
    events->setCount(1);
    int index = 7;
    EXPECT_EQ(codeOf([&] { events->getEvent(0); }, &index), -2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(events->eventAt(0), nullptr);
    std::string xml;
    ASSERT_TRUE(events->writeXml(xml));
    EXPECT_EQ(xml, "<ice-events count=\"1\" enable=\"0\" breakOnFull=\"0\">\n</ice-events>\n");
    // An element's events cannot be made: false.
    EXPECT_FALSE(events->readXml("<ice-events count=\"1\"><ice-event/></ice-events>", "", ""));
}

TEST_F(EventList, ReadingTheElement) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    IceEvents* events = list();
    // Count 2 with three children: the third is skipped.
    ASSERT_TRUE(
        events->readXml("<ice-events count=\"2\" enable=\"7\">"
                        "<ice-event><action>1</action></ice-event>"
                        "<ice-event><action>2</action></ice-event>"
                        "<ice-event><action>4</action></ice-event></ice-events>",
                        "", ""));
    EXPECT_EQ(events->count(), 2);
    EXPECT_TRUE(events->isEnabled());
    EXPECT_EQ(events->getEvent(1)->getAction(), 2);
    EXPECT_FALSE(events->isModified());  // reading marks nothing
    // Count 4 with one child: events 1 to 3 keep what they held.
    events->setCount(4);
    events->getTirraEvent(2)->setAction(0x42);
    ASSERT_TRUE(
        events->readXml("<ice-events count=\"4\" enable=\"on\"><ice-event><action>8</action></ice-event>"
                        "</ice-events>",
                        "", ""));
    EXPECT_FALSE(events->isEnabled());  // not a number
    EXPECT_EQ(events->getEvent(0)->getAction(), 8);
    EXPECT_EQ(events->getEvent(1)->getAction(), 2);
    EXPECT_EQ(events->getEvent(2)->getAction(), 0x42);

    EXPECT_FALSE(events->readXml("<ICE-EVENTS count=\"1\"/>", "", ""));
    // The list takes the child, the event refuses its name.
    EXPECT_FALSE(events->readXml("<ice-events count=\"1\"><ICE-EVENT/></ice-events>", "", ""));
    EXPECT_EQ(events->count(), 1);  // the count stays as the attribute set it
    events->setCount(4);
    // A count no list can hold is refused, the list left as it was.
    for (const char* count : {"-1", "256", "2000000000"}) {
        EXPECT_FALSE(events->readXml(std::string("<ice-events count=\"") + count + "\"/>", "", "")) << count;
        EXPECT_EQ(events->count(), 4);
    }
    EXPECT_TRUE(events->readXml("<ice-events count=\"255\"/>", "", ""));
    EXPECT_EQ(events->count(), 255);
    EXPECT_FALSE(events->readXml("<ice-events count=\"2\"", "", ""));
}

TEST_F(EventList, EventsFollowTheFamily) {
    start();  // Pella: one Pella event
    IceEvents* events = list();
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Tirra"));
    // The Pella event left in slot 0 counts as empty for a Tirra user.
    EXPECT_NE(events->eventAt(0), nullptr);
    int code = 0;
    try {
        events->getTirraEvent(0);
    } catch (const IceEvents::Exception& e) {
        code = e.code;
    }
    EXPECT_EQ(code, -2);
    // Reading puts a Tirra event in its slot.
    ASSERT_TRUE(
        events->readXml("<ice-events count=\"2\"><ice-event><data>000000001234</data></ice-event>"
                        "<ice-event/></ice-events>",
                        "", ""));
    EXPECT_EQ(events->getTirraEvent(0)->getDataFieldText(7), "1234");
    EXPECT_NE(events->getTirraEvent(1), nullptr);
    // The legacy reader's way in.
    EXPECT_TRUE(events->setEvent(1, {0, 0, 0, 0, 0xAB}, {0xFF}, 0x81));
    EXPECT_EQ(events->getTirraEvent(1)->getDataFieldText(7), "AB00");
    EXPECT_FALSE(events->setBufferLimit(1, 5));  // not a Pella event
    EXPECT_FALSE(events->setEvent(9, {}, {}, 0));
}
