/*
 * Tests the unit conversions the chip link uses, in both directions: tach counts and RPM, signed
 * bytes, rail volts, current-sense amperes, pulse corrections, fan duty percentages and the tach
 * limit's two bytes. The free functions are checked with tables of inputs and their expected
 * results. The fixture's tests run the Conversions members against a fake chip whose recorded bus
 * operations show which registers are written and read, and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/errors.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

// RPM is 5400000 over the count, so 1000 gives 5400 and 82 gives 65853.66 with no clamp. A count
// of 0 gives 65535, and counts from 65061 up give 0.
TEST(TachToRpm, CountsAndSpeeds)
{
    struct Case {
        float x;
        float rpm;
    };
    for (const Case c :
         {Case{0, 65535}, {65535, 0}, {65061, 0}, {1000, 5400}, {2000, 2700}, {5400000, 1}, {82, 65853.66f}}) {
        EXPECT_FLOAT_EQ(Tach_To_RPM(c.x), c.rpm) << c.x;
    }
    // 65060 is the highest count still shown as a speed: 5400000 / 65060 is just over 83.
    const float slowest = Tach_To_RPM(65060);
    EXPECT_NEAR(slowest, 83.0f, 0.001f);
    EXPECT_GT(slowest, 83.0f);
}

TEST(SignedByte, UpperHalfIsNegative)
{
    struct Case {
        int16_t code;
        int16_t value;
    };
    // Codes 128 to 255 lose 256, so 200 becomes -56.
    for (const Case c : {Case{0, 0}, {1, 1}, {127, 127}, {128, -128}, {200, -56}, {255, -1}}) {
        EXPECT_EQ(signedByte(c.code), c.value) << c.code;
    }
}

TEST(Volts, EachRailHasItsOwnScale)
{
    struct Case {
        int16_t rail;
        int16_t code;
        float v8;
        float v10;
    };
    // Rail 0 is 0.026 V a count in 8 bits (192 gives 4.992) and a quarter of that in 10 bits.
    // Rails outside 0 to 4 give 0. Code 769 on rail 0 gives 19.994, so the 8-bit function does not
    // limit the code to a byte.
    for (const Case c :
         {Case{0, 192, 4.992f, 1.248f}, Case{1, 192, 11.9808f, 2.9952f}, Case{2, 192, 2.25024f, 0.56256f},
          Case{3, 192, 3.2256f, 0.8064f}, Case{4, 192, 2.4576f, 0.6144f}, Case{0, 769, 19.994f, 4.9985f},
          Case{5, 192, 0, 0}, Case{-1, 192, 0, 0}}) {
        EXPECT_NEAR(Volts_8Bit(c.rail, c.code), c.v8, 1e-4) << c.rail;
        EXPECT_NEAR(Volts_10Bit(c.rail, c.code), c.v10, 1e-4) << c.rail;
    }
}

TEST(Volts, ToCodeRoundsDownClampsAboveAndRefusesUnknownRails)
{
    struct Case {
        float volts;
        const char* rail;
        int16_t code;
    };
    // Codes are volts over the rail's scale, rounded down, so 5.0 / 0.026 = 192.3 gives 192.
    // Results above 255 become 255, but negative volts are not clamped: -0.1 / 0.026 = -3.85
    // rounds down to -4.
    for (const Case c :
         {Case{5.0f, "5V", 192}, Case{20.0f, "12V", 255}, Case{0.0f, "Vcc", 0}, Case{0.0167f, "Vcc", 0},
          Case{-0.026f, "5V", -1}, Case{-0.1f, "5V", -4}, Case{3.3f, "2.5V", 255}, Case{2.25f, "Vccp", 191}}) {
        EXPECT_EQ(Volts_To_Code(c.volts, c.rail), c.code) << c.volts << " " << c.rail;
    }
    // Rail names must match exactly, case and spacing included. An unknown name, the empty one
    // among them, raises DivisionByZero.
    for (const char* bad : {"5v", "", "2.5 V", "VCC"}) {
        try {
            Volts_To_Code(1.0f, bad);
            ADD_FAILURE() << bad;
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.is(ErrorCode::DivisionByZero)) << e.what();
        }
    }
}

TEST(Volts, EveryCodeOfEveryRailComesBackAsItself)
{
    // ASSERT_EQ stops at the first code that fails to come back, rather than reporting all 1280.
    for (int16_t rail = 0; rail < kRails; ++rail) {
        for (int16_t code = 0; code <= 255; ++code) {
            ASSERT_EQ(Volts_To_Code(Volts_8Bit(rail, code), kRailNames[rail]), code)
                << kRailNames[rail] << " code " << code;
        }
    }
    // Without the tolerance, 0.26 V / 0.026 falls just short of 10.
    EXPECT_LT(Volts_8Bit(0, 10) / kVoltsPerCount8Bit[0], 10.0f);
}

TEST(Amps, ToCode)
{
    struct Case {
        float amps;
        int16_t code;
    };
    // 0 A gives 77, 180 A gives 252, and anything past the top gives 255. Negative results are not
    // clamped: -100 A gives -20.
    for (const Case c : {Case{0, 77}, {180, 252}, {1000, 255}, {-100, -20}, {-80, -1}}) {
        EXPECT_EQ(Amps_To_Code(c.amps), c.code) << c.amps;
    }
    // A code turned into amps comes back as the same code.
    for (int16_t code = 0; code <= 255; ++code) {
        // Amperes of a code, worked in double and then narrowed to float, as a reading would give
        // them.
        const float amps = static_cast<float>((code * 4 - 310) * 3.3 / 12.8);
        ASSERT_EQ(Amps_To_Code(amps), code) << code;
        // ampsOfLimitCode has to land back on the same code through Amps_To_Code as well.
        ASSERT_EQ(Amps_To_Code(static_cast<float>(ampsOfLimitCode(code))), code) << code;
    }
}

// The current sense: (count - 310) x 3.3 / 12.8 amperes, the count from the reading's volts
// (/ 0.0032) or from a limit code (x 4).
TEST(Amps, OfTheSenseInputsCount)
{
    struct Case {
        int16_t code;
        double amps;
    };
    // Code 0 is count 0, so (0 - 310) x 3.3 / 12.8 = -79.921875. Codes 77 and 78 straddle zero
    // amperes.
    for (const Case c : {Case{0, -79.921875}, {77, -0.515625}, {78, 0.515625}, {252, 179.953125}, {255, 183.046875}}) {
        EXPECT_NEAR(ampsOfLimitCode(c.code), c.amps, 1e-9) << c.code;
    }
    struct VoltsCase {
        float volts;
        double amps;
    };
    // 0.992 V / 0.0032 is count 310, which gives exactly 0 A.
    for (const VoltsCase c : {VoltsCase{0.992f, 0}, {1.6f, 48.984375}, {0, -79.921875}, {3.2736f, 183.8203125}}) {
        EXPECT_NEAR(ampsOfVolts(c.volts), c.amps, 1e-4) << c.volts;
    }
}

// A tach count or RPM times the pulses the chip counts over the pulses the fan gives; a fan
// without real pulses gives 0.
TEST(Pulses, CorrectCountsAndSpeeds)
{
    struct Case {
        float value;
        float measured;
        float actual;
        float corrected;
    };
    // With measured 2 and actual 1, 5400 becomes 10800. An actual of 0 gives 0 instead of dividing
    // by it.
    for (const Case c : {Case{5400, 1, 1, 5400},
                         {5400, 2, 1, 10800},
                         {5400, 2, 4, 2700},
                         {1000, 1, 3, 333.33334f},
                         {1000, 2, 0, 0},
                         {0, 2, 1, 0}}) {
        EXPECT_FLOAT_EQ(pulseCorrected(c.value, c.measured, c.actual), c.corrected)
            << c.value << " " << c.measured << "/" << c.actual;
    }
}

// No register value lies on a half percent, so the shown percentage (halves away from zero) and
// the minimum duty's (halves to even) agree on every one; truncation would show 1 as 0 and 254 as 99.
TEST(DutyPercent, OfARegisterValue)
{
    struct Case {
        int16_t duty;
        int16_t percent;
    };
    // 2 / 255 x 100 = 0.78 shows as 1, and 254 gives 99.6, which shows as 100.
    for (const Case c :
         {Case{0, 0}, {1, 0}, {2, 1}, {64, 25}, {102, 40}, {128, 50}, {153, 60}, {254, 100}, {255, 100}}) {
        EXPECT_EQ(shownDutyPercent(c.duty), c.percent) << c.duty;
        EXPECT_EQ(minDutyPercent(c.duty), c.percent) << c.duty;
    }
}

// percent x 2.55 in double: 30 % is 76.5 exactly, 25 % just below 63.75, 100 % just below 255.
TEST(DutyPercent, RegisterValueOfAPercentage)
{
    struct Case {
        double percent;
        int16_t halvesToEven;
        int16_t roundedDown;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0},     {15, 38, 38},   {20, 51, 51},   {25, 64, 63},
        {30, 76, 76},  {50, 127, 127}, {70, 178, 178}, {100, 255, 254},
    };
    // clang-format on
    for (const Case& c : cases) {
        // 30 % is 76.5 and halves to the even 76. 25 % lies just below 63.75 and rounds to the
        // nearest value, 64, while rounding down gives 63.
        EXPECT_EQ(dutyOfPercent(c.percent), c.halvesToEven) << c.percent;
        EXPECT_EQ(minDutyOfPercentRoundedDown(c.percent), c.roundedDown) << c.percent;
    }
    // The slider's place is not rounded.
    EXPECT_DOUBLE_EQ(sliderDutyOfPercent(39), 99.45);
    EXPECT_DOUBLE_EQ(sliderDutyOfPercent(100), 255);
}

// The fan configuration's tach limit goes by these bytes without the chip link's checks: a fan
// that gives no pulses, or a count that is no number, gives 0.
TEST(TachLimitBytes, CountOfAnRpmLimit)
{
    struct Case {
        float rpm;
        float measured;
        float actual;
        int16_t low;
        int16_t high;
    };
    const Case cases[] = {
        {2700, 2, 1, 0xA0, 0x0F},     // count 4000
        {2160000, 1, 1, 0x02, 0x00},  // count 2.5, halves to even
        {100, 2, 1, 0xFF, 0xFF},      // 108000 does not fit: no limit
        {1000, 1, 0, 0x00, 0x00},     // no pulses from the fan
        {NAN, 1, 1, 0x00, 0x00},      // no number
    };
    for (const Case& c : cases) {
        // A count that does not fit in 16 bits gives 0xFFFF, meaning no limit. The bytes come back
        // little-endian: count 4000 is 0x0FA0.
        const TachLimitBytes b = tachLimitBytes(c.rpm, c.measured, c.actual);
        EXPECT_EQ(b.low, c.low) << c.rpm << " rpm, " << c.measured << "/" << c.actual;
        EXPECT_EQ(b.high, c.high) << c.rpm << " rpm, " << c.measured << "/" << c.actual;
    }
}

class ChipConversionsTest : public ::testing::Test {
protected:
    // The fake chip's hooks point at the register model, and the model's register table is set up
    // before any test touches the chip. Every fan starts at one pulse measured and one actual, so
    // no correction applies unless a case sets one.
    void SetUp() override
    {
        chip.hooks = &model;
        model.Init_Register_Table();
        s.Pulses_Measured.fill(1.0f);
        s.Pulses_Actual.fill(1.0f);
    }
    // Members are built in declaration order. The fake chip takes the state, and the model and the
    // conversions take both, so s must come first.
    ProgramState s;
    FakeChipLink chip{s};
    RegisterModel model{s, chip};
    Conversions conv{s, chip};
};

TEST_F(ChipConversionsTest, TachLimitWritesLowThenHighByte)
{
    struct Case {
        float rpm;
        int16_t fan;
        float measured;
        float actual;
        uint8_t lowReg;
        uint8_t low;
        uint8_t high;
    };
    // Fans 1 to 4 have their low limit register at 0x54, 0x56, 0x58 and 0x5A, with the high byte
    // in the next register. An RPM of 0 stands for no limit (0xFFFF), and with two measured pulses
    // it becomes 131070, which is too big for 16 bits and so is also written as no limit.
    const Case cases[] = {
        {0, 2, 1, 1, 0x56, 0xFF, 0xFF},       {2700, 1, 1, 1, 0x54, 0xD0, 0x07},  // count 2000
        {2700, 1, 2, 1, 0x54, 0xA0, 0x0F},                                        // count 4000
        {2160000, 3, 1, 1, 0x58, 0x02, 0x00},                                     // count 2.5, halves to even
        {3600000, 4, 1, 1, 0x5A, 0x02, 0x00},                                     // count 1.5
        {5400, 4, 4, 2, 0x5A, 0xD0, 0x07},    {100, 3, 2, 1, 0x58, 0xFF, 0xFF},   // 108000 does not fit: no limit
        {0, 1, 2, 1, 0x54, 0xFF, 0xFF},                                           // 131070 does not fit
        {-100, 2, 1, 1, 0x56, 0x00, 0x00},                                        // a negative count is 0
    };
    for (const auto& c : cases) {
        // Fan numbers start at 1, so fan n uses pulse slot n - 1.
        s.Pulses_Measured[c.fan - 1] = c.measured;
        s.Pulses_Actual[c.fan - 1] = c.actual;
        chip.ops.clear();
        conv.Write_Tach_Limit(c.rpm, c.fan);
        const auto high = static_cast<uint8_t>(c.lowReg + 1);
        // Each byte is written and then read back before the next one is written, low register
        // first.
        EXPECT_EQ(chip.ops,
                  (std::vector<BusOp>{
                      {'W', c.lowReg, c.low}, {'R', c.lowReg, c.low}, {'W', high, c.high}, {'R', high, c.high}}))
            << c.rpm << " rpm, fan " << c.fan;
    }
}

TEST_F(ChipConversionsTest, TachCountReadsTheLowByteThenTheHighByte)
{
    // readTachCount takes a 0-based fan and combines the bytes as high x 256 + low. The low byte
    // must be read before the high one.
    for (size_t fan = 0; fan < kFans; ++fan) {
        const uint8_t low = reg::TachLow[fan];
        const auto high = static_cast<uint8_t>(low + 1);
        chip.regs[low] = 0x34;
        chip.regs[high] = static_cast<uint8_t>(0x12 + fan);
        chip.ops.clear();
        EXPECT_EQ(readTachCount(chip, fan), static_cast<int32_t>((0x12 + fan) * 256 + 0x34)) << fan;
        EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{low, high})) << fan;
    }
}

TEST_F(ChipConversionsTest, TachLimitRefusesBadFanOrFactorBeforeWriting)
{
    struct Case {
        int16_t fan;
        float actual;
        ErrorCode error;
    };
    // Fans 0 and 5 are outside 1 to 4. An actual pulse count of 0 would divide by zero. In each
    // case the call throws before any bus operation takes place.
    for (const Case c : {Case{0, 1, ErrorCode::SubscriptOutOfRange}, Case{5, 1, ErrorCode::SubscriptOutOfRange},
                         Case{2, 0, ErrorCode::DivisionByZero}}) {
        s.Pulses_Actual.fill(c.actual);
        chip.ops.clear();
        try {
            conv.Write_Tach_Limit(2700, c.fan);
            ADD_FAILURE() << "fan " << c.fan;
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.is(c.error)) << e.what();
        }
        EXPECT_TRUE(chip.ops.empty());
    }
}

TEST_F(ChipConversionsTest, QuarterDegreesFromExtendedResolution2)
{
    struct Case {
        uint8_t ext2;
        int16_t zone;
        int16_t field;
        const char* text;
    };
    // Register 0x77 keeps zone 0's quarter degrees in bits 5-4, zone 1's in bits 3-2 and zone 2's
    // in bits 7-6. Field values 0 to 3 show as " ", ".25", ".5" and ".75".
    for (const Case c :
         {Case{0x10, 0, 1, ".25"}, Case{0x10, 1, 0, " "}, Case{0xE4, 0, 2, ".5"}, Case{0xE4, 1, 1, ".25"},
          Case{0xE4, 2, 3, ".75"}, Case{0x0F, 0, 0, " "}, Case{0x0F, 1, 3, ".75"}}) {
        chip.regs[0x77] = c.ext2;
        chip.ops.clear();
        EXPECT_EQ(conv.Temp_Fraction_Text(c.zone), c.field);
        EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{0x77}));
        // Besides returning the field, the call leaves the field, its text and the register it
        // read in the program state.
        EXPECT_EQ(s.Reg_Read_Value, c.field) << std::hex << int(c.ext2) << " zone " << c.zone;
        EXPECT_EQ(s.Temp_Fraction, c.text);
        EXPECT_EQ(s.Reg_Address, 0x77);
    }
}

TEST_F(ChipConversionsTest, ExtensionBitsOfEachRail)
{
    chip.regs[0x76] = 0x1B;  // 00 01 10 11
    chip.regs[0x77] = 0x02;
    struct Case {
        int16_t rail;
        uint8_t reg;
        int16_t field;
    };
    // Rail 0's extension bits are bits 7-6 of 0x76, rail 3's bits 5-4, rail 2's bits 3-2 and rail
    // 4's bits 1-0. Rail 1's are bits 1-0 of 0x77.
    for (const Case c : {Case{0, 0x76, 0}, Case{1, 0x77, 2}, Case{2, 0x76, 2}, Case{3, 0x76, 1}, Case{4, 0x76, 3}}) {
        chip.ops.clear();
        EXPECT_EQ(conv.Get_Ext_Res_Bits(c.rail), c.field) << c.rail;
        EXPECT_EQ(s.Reg_Read_Value, c.field);
        EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{c.reg}));
    }
}

TEST(NegateTempBits, NegativeTemperaturesThroughTheMagnitude)
{
    // The result is 128 minus the input, so 2 gives 126. Negating it after masking off the top bit
    // decodes a negative byte: 0xFE & 0x7F = 126, 128 - 126 = 2, giving -2 degrees. Setting the
    // top bit on 128 - 10 = 118 encodes -10 as 0xF6.
    for (const auto& [in, out] : {std::pair{0, 128}, {1, 127}, {127, 1}, {2, 126}})
        EXPECT_EQ(Negate_Temp_Bits(static_cast<int16_t>(in)), out) << in;
    // Decoding a register byte of 128 and above.
    for (const auto& [byte, degrees] : {std::pair{0xFE, -2}, {0x80, -128}, {0xFF, -1}, {0x81, -127}})
        EXPECT_EQ(-Negate_Temp_Bits(static_cast<int16_t>(byte & 0x7F)), degrees) << byte;
    // Encoding a negative limit.
    EXPECT_EQ(Negate_Temp_Bits(10) | 0x80, 0xF6);
}

}  // namespace
}  // namespace qx::app
