// The trigger events of both emulators, with the documented results.
#include "iceevent.h"
#include "trace_fixture.h"
#include "traceutils.h"

using namespace tracetest;

namespace {

std::string tail(const std::string& text, std::size_t n) {
    return text.size() < n ? text : text.substr(text.size() - n);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PellaEvents : public TraceTest {};

}  // namespace

TEST(TirraEvent, NewEventAndFields) {
    TirraIceEvent e;
    std::string xml;
    ASSERT_TRUE(e.writeXml(xml));
    EXPECT_EQ(xml,
              "<ice-event>\n<data>000000000000</data>\n<mask>000000000000</mask>\n<action>0</action>\n"
              "</ice-event>\n");
    EXPECT_EQ(e.byteCount(), 6);
    EXPECT_FALSE(e.isModified());

    ASSERT_TRUE(e.setDataField(7, "1234"));
    EXPECT_EQ(e.getData(), (IceEventBytes{0, 0, 0, 0, 0x12, 0x34}));
    EXPECT_EQ(e.getDataFieldText(7), "1234");
    EXPECT_FALSE(e.isModified());  // the field setters leave the flag

    TirraIceEvent r;
    ASSERT_TRUE(r.setDataField(5, "ABC"));
    EXPECT_EQ(r.getData()[0], 0x0A);
    EXPECT_EQ(r.getData()[1], 0xBC);
    ASSERT_TRUE(r.setDataField(5, "FFFF"));
    EXPECT_EQ(r.getDataFieldText(5), "0FFF");
    EXPECT_EQ(r.getData()[0], 0x0F);

    EXPECT_EQ(r.getDataFieldText(15), "0000");
    EXPECT_EQ(r.getMaskFieldText(-3), "0000");
    EXPECT_FALSE(r.setMaskField(0, "1"));
    EXPECT_FALSE(r.setMaskField(15, "1"));
    EXPECT_EQ(r.getMask(), IceEventBytes(6, 0));
    // The stack pointer lies outside the event.
    try {
        r.getDataFieldText(1);
        ADD_FAILURE() << "no exception";
    } catch (const TraceUtils::Except& x) {
        EXPECT_EQ(x.code, -2);
    }
    IceFieldBits frame{48, 16}, event;
    EXPECT_EQ(copyIceEventField(event, frame), IceFieldBits(32, 16));
}

TEST(TirraEvent, DescriptionsOfTheActions) {
    const struct {
        int action;
        const char* end;
    } cases[] = {{0x60, "   Then [TriggerOutPulse] "},
                 {0x40, "   Then [TriggerOutToggle] "},
                 {0x20, "   Then "},
                 {0x10, "   Then "},
                 {0, "   Then No Action Defined "},
                 {0x8F, "   Then [TraceON] [TraceOFF] [TraceWhileTrue] [Break] [ArmNextEvent] "}};
    for (const auto& c : cases) {
        TirraIceEvent e;
        e.setAction(static_cast<std::int16_t>(c.action));
        EXPECT_TRUE(endsWith(e.describe(), c.end)) << c.action << ": " << tail(e.describe(), 80);
    }
    TirraIceEvent e;
    e.setDataField(7, "1234");
    e.setMaskField(7, "FFFF");
    e.setDataField(3, "1");
    const std::string text = e.describe();
    EXPECT_EQ(text.rfind("When PC 0x1234 Mask 0xFFFF RegAddr 0x0000 Mask 0x0000 RegData 0x0000 Mask 0x0000 RegRead ON "
                         "RegWrite OFF Flags 0x0000 Mask 0x0000 TriggerIN OFF \n   Then ",
                         0),
              0u)
        << text;
}

TEST(TirraEvent, TriggerInIsAConditionBit) {
    TirraIceEvent e;
    e.setAction(0x01);
    e.setModified(false);
    e.setTriggerIn(true);
    EXPECT_EQ(e.getAction(), 0x11);
    EXPECT_TRUE(e.hasTriggerIn());
    EXPECT_NE(e.describe().find("TriggerIN ON \n"), std::string::npos);
    EXPECT_FALSE(e.isModified());
    e.setTriggerIn(false);
    EXPECT_EQ(e.getAction(), 0x01);
}

TEST(TirraEvent, ReadingElements) {
    TirraIceEvent written;
    written.setAction(static_cast<std::int16_t>(0x8001));
    std::string xml;
    written.writeXml(xml);
    EXPECT_NE(xml.find("<action>FFFF8001</action>"), std::string::npos);

    TirraIceEvent e;
    e.setDataField(7, "55");
    e.setModified(false);
    ASSERT_TRUE(e.readXml("<ice-event><action>FFFF8001</action></ice-event>", "", ""));
    EXPECT_EQ(static_cast<std::uint16_t>(e.getAction()), 0x8001);
    EXPECT_EQ(e.getDataFieldText(7), "0055");  // data and mask as they were
    EXPECT_FALSE(e.isModified());

    EXPECT_FALSE(e.readXml("<ICE-EVENT><action>1</action></ICE-EVENT>", "", ""));
    EXPECT_FALSE(e.readXml("", "", ""));
    EXPECT_FALSE(e.readXml("<other/>", "", ""));
    ASSERT_TRUE(e.readXml("<ice-event>\n<DATA>0102030405</DATA>\n<Mask>FFFFFFFFFFFFFFFF</Mask>\n<x>1</x>\n</ice-event>",
                          "", ""));
    // Stored bytes are made the event's six: short text padded, long cut.
    EXPECT_EQ(e.getData(), (IceEventBytes{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(e.getMask(), IceEventBytes(6, 0xFF));
    ASSERT_TRUE(e.readXml("<ice-event><data></data><mask/></ice-event>", "", ""));
    EXPECT_EQ(e.getData(), IceEventBytes(6, 0));
    EXPECT_EQ(e.getMask(), IceEventBytes(6, 0));
}

TEST(TirraEvent, AssignTakesTheOthersFlagOnlyWhenDifferent) {
    TirraIceEvent a, b;
    a.setAction(3);  // modified
    b.setAction(3);
    b.setModified(false);
    a.assign(b);
    EXPECT_TRUE(a.isModified());  // equal: nothing changes
    b.setDataField(7, "1");
    a.assign(b);
    EXPECT_FALSE(a.isModified());
    EXPECT_TRUE(a == b);
    a.reset();
    EXPECT_EQ(a.getAction(), 0);
    EXPECT_FALSE(a.isModified());  // reset leaves the flag
}

TEST(PellaEvent, ActionsLimitsAndFields) {
    PellaIceEvent e;
    EXPECT_EQ(e.byteCount(), 16);
    EXPECT_EQ(e.getAction(), 1);
    EXPECT_TRUE(endsWith(e.describe(), " THEN [Break]")) << e.describe();
    EXPECT_EQ(e.describe().rfind("WHEN PC 0x0000 Mask 0x0000 Port0 0x0000 Mask 0x0000", 0), 0u);
    e.reset();
    EXPECT_TRUE(endsWith(e.describe(), " THEN [undefined]"));
    e.setActionAndLimit(2, 16);
    EXPECT_TRUE(e.isModified());
    EXPECT_TRUE(endsWith(e.describe(), " [BreakOnBufferLimit:16]"));
    std::string xml;
    e.writeXml(xml);
    EXPECT_NE(xml.find("<action>2</action>\n<buffer-limit>16</buffer-limit>\n</ice-event>\n"), std::string::npos);
    e.setActionAndLimit(3, 16);
    EXPECT_TRUE(endsWith(e.describe(), " [undefined]"));

    ASSERT_TRUE(e.setDataField(13, "5A"));
    EXPECT_EQ(e.getData()[7], 0x5A);
    EXPECT_EQ(e.getDataFieldText(13), "005A");
    ASSERT_TRUE(e.setMaskField(9, "FFFF"));
    EXPECT_EQ(e.getMask()[2], 0xFF);
    EXPECT_EQ(e.getMask()[3], 0xFF);
    ASSERT_TRUE(e.setDataField(14, "12345"));
    EXPECT_EQ(e.getDataFieldText(14), "12345");
    EXPECT_EQ(e.getDataFieldText(17), "0000");
    EXPECT_FALSE(e.setDataField(0, "1"));
    EXPECT_NE(e.describe().find(" TriggerIn 0000 Mask 0000 THEN"), std::string::npos);

    // Reading keeps the limit as stored (the command clamps it).
    ASSERT_TRUE(e.readXml("<ice-event><buffer-limit>70</buffer-limit><action>1</action></ice-event>", "", ""));
    std::int16_t action = 0;
    std::uint16_t limit = 0;
    e.getActionAndLimit(action, limit);
    EXPECT_EQ(action, 1);
    EXPECT_EQ(limit, 70);
    // A "data" child without text gives zero data, of the event's size.
    ASSERT_TRUE(e.readXml("<ice-event><data/><mask>FF</mask></ice-event>", "", ""));
    EXPECT_EQ(e.getData(), IceEventBytes(16, 0));
    EXPECT_EQ(e.getMask().size(), 16u);
    EXPECT_EQ(e.getMask()[0], 0xFF);
    EXPECT_FALSE(e.readXml("<Ice-Event/>", "", ""));
    IceFieldBits frame{16, 16}, event;
    EXPECT_EQ(copyPellaIceEventField(event, frame), frame);
}

TEST_F(PellaEvents, PortsTheCpuLacksAreCleared) {
    TraceSetup setup;
    setup.ports = "PORT0, port1";
    start(setup);
    PellaIceEvent e;
    // All port masks 0: nothing changes.
    e.applyCpuPorts();
    EXPECT_FALSE(e.isModified());
    e.setMaskField(10, "FF");  // port 3
    e.setMaskField(13, "FF");  // port 0
    e.setMaskField(12, "0F");  // port 1
    e.setDataField(10, "AA");
    e.applyCpuPorts();
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(e.getMaskFieldText(10), "0000");
    EXPECT_EQ(e.getDataFieldText(10), "00AA");  // data bits stay
    EXPECT_EQ(e.getMaskFieldText(13), "00FF");
    EXPECT_EQ(e.getMaskFieldText(12), "000F");
}
