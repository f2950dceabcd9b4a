// The wizard's row texts, the port address as text and the verdict on the SMBus controller.
#include <gtest/gtest.h>

#include <string>

#include "evalapp/link/init_form_rows.h"

namespace qx::app {
namespace {

TEST(InitFormRows, PortBaseAddressIsUpperCaseHexWithoutLeadingZeros)
{
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{0x378, "378"}, {0x278, "278"}, {0xEC00, "EC00"}, {0x3BC, "3BC"}, {0x0, "0"}, {0x1EC00, "EC00"}};
    for (const Case& c : cases) EXPECT_EQ(Hex_Word(c.value), c.text) << std::hex << c.value;
}

TEST(InitFormRows, RowTextsCarryTheirTagAfterTheBlanks)
{
    EXPECT_EQ(printerPortRowText(0x2E, 0x378, 1),
              "Found an QX3350 at:2Eh, on printer port:378h" + std::string(50, ' ') + "Printer 1");
    EXPECT_EQ(printerPortRowText(0x2C, 0xEC00, 12),
              "Found an QX3350 at:2Ch, on printer port:EC00h" + std::string(50, ' ') + "Printer 12");
    EXPECT_EQ(smbusRowText(0x2C), "An QX3350 was found at:2Ch, on the SMBus" + std::string(98, ' ') + "SMBus2C");
    EXPECT_EQ(smbusRowText(0x2D), "An QX3350 was found at:2Dh, on the SMBus" + std::string(98, ' ') + "SMBus2D");
}

TEST(InitFormRows, ChipsetTextDecidesTheMotherboardChoice)
{
    const std::string designLabel;  // unchanged: the design's label, colour and box stay
    struct Case {
        const char* info;
        bool changes;
        std::string caption;
        uint32_t colour;
        bool ticked;
        bool enabled;
    } cases[] = {
        {"Unsupported and unrecognised", true, "The available southbridge or ICH is currently unsupported.", 192, false,
         false},
        {"ICH Type Undefined", true, "The Intel chipset is not recognised click next to assume it is a standard ICH.",
         192, true, true},
        // A listed bridge with the generic type text still reads as not recognised (first rule wins).
        {"ICH Type  , Bus:0,Dev:0,Fn:FB,Reg:0", true,
         "The Intel chipset is not recognised click next to assume it is a standard ICH.", 192, true, true},
        {"ICH 4     , Bus:0,Dev:0,Fn:FB,Reg:0", true, "Found an ICH 4, Bus:0,Dev:0,Fn:FB,Reg:0", 32768, true, true},
        // Every run of five blanks goes; what is left of a longer run stays.
        {"ICH 0       , x", true, "Found an ICH 0  , x", 32768, true, true},
        {"ALi M1535+, Bus:0, Dev:0,Fn:18,Reg:0", true, "Found an ALi M1535+, Bus:0, Dev:0,Fn:18,Reg:0", 32768, true,
         true},
        {"ALi M1535+ Bus", false, designLabel, 0, false, true},
        {"PIIX4 Type, Bus:0,Dev:7,Fn:3,Reg:0", false, designLabel, 0, false, true},
        {"", false, designLabel, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        const ChipsetVerdict v = chipsetVerdict(c.info);
        EXPECT_EQ(v.changes, c.changes);
        if (!c.changes) continue;
        EXPECT_EQ(v.caption, c.caption);
        EXPECT_EQ(v.colour, c.colour);
        EXPECT_EQ(v.ticked, c.ticked);
        EXPECT_EQ(v.enabled, c.enabled);
    }
}

}  // namespace
}  // namespace qx::app
