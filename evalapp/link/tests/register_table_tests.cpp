/*
 * Tests RegisterModel's register table and its cache of chip settings in ProgramState, driven
 * through a FakeChipLink. The fake keeps register bytes in regs and logs each bus operation in
 * ops, and it can alter what it stores through keep or fail a read through failReadOf. The fixture
 * points the link's hooks at the model, so each chip.write runs the model's bookkeeping. Each row
 * of Register_Table holds an address, a power-on default, a changed flag and the last value seen
 * that differed from the default. Several tests show which registers are read back after a write,
 * and in what order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "evalapp/link/register_table.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

class RegisterTableTest : public ::testing::Test {
protected:
    // Hooking the model up before Init means every write in a test reaches the model.
    void SetUp() override
    {
        chip.hooks = &model;
        model.Init_Register_Table();
    }
    // Searches only the tracked rows and returns a reference into the live state. An untracked
    // register throws, which gtest reports as a failure of the test.
    const std::array<int16_t, 4>& rowOf(uint8_t reg) const
    {
        for (int row = 0; row < kTrackedRegisters; ++row)
            if (s.Register_Table[row][kColAddress] == reg) return s.Register_Table[row];
        throw std::logic_error("register not tracked");
    }

    // Members are built in declaration order: the state first, then the link that takes it, then
    // the model that takes both.
    ProgramState s;
    FakeChipLink chip{s};
    RegisterModel model{s, chip};
};

// Uses its own state and an unhooked link to show Init touches no bus. The row 14 setup checks
// that Init clears the changed flag but keeps the last value.
TEST_F(RegisterTableTest, InitFillsAddressesAndDefaultsAndKeepsLastValues)
{
    ProgramState fresh;
    FakeChipLink quiet{fresh};
    RegisterModel m{fresh, quiet};
    fresh.Register_Table[14][kColChanged] = 1;
    fresh.Register_Table[14][kColLastValue] = 0x90;
    fresh.Register_Table[70][kColLastValue] = 0;
    m.Init_Register_Table();

    EXPECT_TRUE(quiet.ops.empty());
    EXPECT_EQ(fresh.Register_Table[14][kColChanged], 0);
    EXPECT_EQ(fresh.Register_Table[14][kColLastValue], 0x90);  // kept

    // Rows 4..56 are the consecutive registers 0x44..0x78; no register twice; rows 65..70 unused.
    std::set<int16_t> seen;
    // insert().second is false on a repeated address. Example for the run formula: row 14 gives
    // 0x44 + 10 = 0x4E, which agrees with the case table below.
    for (int row = 0; row < kTrackedRegisters; ++row) {
        EXPECT_TRUE(seen.insert(fresh.Register_Table[row][kColAddress]).second) << row;
        if (row >= 4 && row <= 56) {
            EXPECT_EQ(fresh.Register_Table[row][kColAddress], 0x44 + row - 4);
        }
    }
    for (int row = kTrackedRegisters; row < kRegisterTableRows; ++row)
        EXPECT_EQ(fresh.Register_Table[row], (std::array<int16_t, 4>{0, 0, 0, 0})) << row;

    struct Case {
        int row;
        int16_t reg;
        int16_t def;
    };
    // Spot checks of address and default, including rows outside the consecutive run such as 59
    // (0x33) and 61 (0x35).
    for (const Case c : {Case{0, 0x30, 0xFF},
                         {3, 0x40, 0x00},
                         {14, 0x4E, 0x81},
                         {15, 0x4F, 0x7F},
                         {28, 0x5C, 0x62},
                         {31, 0x5F, 0xC4},
                         {36, 0x64, 0x80},
                         {39, 0x67, 0x5A},
                         {42, 0x6A, 0x64},
                         {45, 0x6D, 0x44},
                         {46, 0x6E, 0x40},
                         {57, 0x7A, 0x00},
                         {58, 0x7B, 0x55},
                         {59, 0x33, 0x64},
                         {61, 0x35, 0x64},
                         {64, 0x7D, 0x00}}) {
        EXPECT_EQ(fresh.Register_Table[c.row][kColAddress], c.reg) << c.row;
        EXPECT_EQ(fresh.Register_Table[c.row][kColDefault], c.def) << c.row;
    }
}

// Mirrors the model's rule on the low byte of each write: a row is changed when the chip differs
// from its default, and it remembers the last differing byte. For {0x30, 0x1FF} the low byte 0xFF
// equals 0x30's default, so 0x30's last differing value stays 0x40.
TEST_F(RegisterTableTest, FlagsAndLastValuesMatchTheChipAfterASequenceOfWrites)
{
    struct Write {
        uint8_t reg;
        int16_t value;
    };
    const std::vector<Write> sequence = {
        {0x4E, 0x90}, {0x30, 0x40}, {0x5C, 0xE2}, {0x4E, 0x81},   // 0x4E back to its default
        {0x7B, 0x55}, {0x64, 0x33}, {0x73, 0x05}, {0x64, 0x80},   // 0x64 back to its default
        {0x7D, 0x04}, {0x36, 0x41}, {0x37, 0xD8}, {0x30, 0x1FF},  // 0x30 back (low byte 0xFF)
        {0x76, 0x12}, {0x77, 0x34}, {0x6E, 0x50}, {0x7E, 0x99},
    };
    std::map<uint8_t, int16_t> lastDiffering;
    for (const auto& w : sequence) {
        chip.write(w.reg, w.value);
        for (const auto& t : kTrackedRegisterDefaults)
            if (t.address == w.reg && (w.value & 0xFF) != t.powerOnDefault) lastDiffering[w.reg] = w.value & 0xFF;
    }

    for (int row = 0; row < kTrackedRegisters; ++row) {
        const auto& r = s.Register_Table[row];
        const auto reg = static_cast<uint8_t>(r[kColAddress]);
        // The expected flag is worked out from the chip's current byte, not from the write list.
        const bool differs = chip.regs[reg] != r[kColDefault];
        if (reg == 0x76 || reg == 0x77) {
            EXPECT_EQ(r[kColChanged], 0) << "extended resolution is never tracked";
            continue;
        }
        EXPECT_EQ(r[kColChanged], differs ? 1 : 0) << std::hex << int(reg);
        if (differs) {
            EXPECT_EQ(r[kColLastValue], chip.regs[reg]) << std::hex << int(reg);
        }
        // Registers only ever written with their default are absent from the map. 0x7B written
        // 0x55 is one, since 0x55 is its default.
        if (lastDiffering.count(reg)) {
            EXPECT_EQ(r[kColLastValue], lastDiffering[reg]);
        }
    }
    // 0x4E went 0x90 and then back to default 0x81: the flag clears, but 0x90 remains as the last
    // differing value.
    EXPECT_EQ(rowOf(0x4E)[kColChanged], 0);
    EXPECT_EQ(rowOf(0x4E)[kColLastValue], 0x90);  // the last differing value stays
    EXPECT_EQ(rowOf(0x30)[kColChanged], 0);
}

TEST_F(RegisterTableTest, TrackingUsesTheValueReadBackNotTheValueWritten)
{
    // The fake stores 0x01 | 0x04 = 0x05. That differs from 0x40's default 0x00, so the row
    // records 0x05 rather than 0x01.
    chip.keep = [](uint8_t reg, uint8_t data) -> uint8_t { return reg == 0x40 ? data | 0x04 : data; };
    chip.write(0x40, 0x01);
    EXPECT_EQ(rowOf(0x40)[kColChanged], 1);
    EXPECT_EQ(rowOf(0x40)[kColLastValue], 0x05);
}

// Writes to 0x76 and 0x77 are one bus write with no read-back. Reg_Address still moves to the
// register, while Reg_Read_Value keeps its earlier value.
TEST_F(RegisterTableTest, ExtendedResolutionWritesReadNothingAndLeaveTheState)
{
    for (const uint8_t reg : {0x76, 0x77}) {
        chip.ops.clear();
        s.Reg_Read_Value = 0x1234;
        chip.write(reg, 0x55);
        EXPECT_EQ(chip.ops, (std::vector<BusOp>{{'W', reg, 0x55}}));
        EXPECT_EQ(s.Reg_Read_Value, 0x1234);
        EXPECT_EQ(s.Reg_Address, reg);
        EXPECT_EQ(rowOf(reg)[kColChanged], 0);
    }
}

// An untracked register is still read back after the write, but no row changes.
TEST_F(RegisterTableTest, UntrackedRegisterIsReadBackAndChangesNoRow)
{
    const auto before = s.Register_Table;
    chip.write(0x7E, 0x99);
    EXPECT_EQ(chip.ops, (std::vector<BusOp>{{'W', 0x7E, 0x99}, {'R', 0x7E, 0x99}}));
    EXPECT_EQ(s.Register_Table, before);
}

// Reg_Write_Value keeps the full value written (0x190), while the chip gets the low byte. For PWM
// configuration the read value is the top three bits, so 0xE2 >> 5 = 7 and 0x62 >> 5 = 3. Writing
// 0x36 ends on a read of 0x37, so its value 0x2A is what remains.
TEST_F(RegisterTableTest, WriteLeavesTheLinkStateAsTheLinkDescribes)
{
    chip.regs[0x37] = 0x2A;
    struct Case {
        uint8_t reg;
        int16_t value;
        int16_t readValue;
    };
    for (const Case c : {Case{0x4E, 0x190, 0x90},                      // low byte written, read back
                         Case{0x5D, 0xE2, 7},                          // the behaviour code
                         Case{0x5C, 0x62, 3}, Case{0x36, 0x01, 0x2A},  // the value of 0x37
                         Case{0x40, 0x10, 0x10}, Case{0x62, 0xA0, 0xA0}}) {
        chip.write(c.reg, c.value);
        EXPECT_EQ(s.Reg_Read_Value, c.readValue) << std::hex << int(c.reg);
        EXPECT_EQ(s.Reg_Address, c.reg);
        EXPECT_EQ(s.Reg_Write_Value, c.value);
    }
    // Set by the 0x5D write of 0xE2, whose behaviour code 7 puts output 1 into manual.
    EXPECT_TRUE(s.PWM_Manual[1]);
}

// Registers 0x5C..0x5E are outputs 0..2. A byte whose top three bits are 7 sets manual, and any
// other code clears it: 0xC2 >> 5 = 6 clears output 2.
TEST_F(RegisterTableTest, PwmManualFollowsTheByteWritten)
{
    struct Case {
        uint8_t reg;
        uint8_t data;
        std::array<bool, 3> manual;
    };
    const Case cases[] = {
        {0x5C, 0xE2, {true, false, false}}, {0x5E, 0xFF, {true, false, true}},
        {0x5D, 0xE0, {true, true, true}},   {0x5C, 0x62, {false, true, true}},  // written back out of manual mode
        {0x5F, 0xE0, {false, true, true}},                                      // not a PWM configuration register
        {0x5E, 0xC2, {false, true, false}},                                     // behaviour 6
    };
    for (const auto& c : cases) {
        chip.write(c.reg, c.data);
        EXPECT_EQ(s.PWM_Manual, c.manual) << std::hex << int(c.reg) << " " << int(c.data);
    }

    // A chip that keeps none of the write: the flag follows the byte, the behaviour the chip.
    chip.keep = [&](uint8_t reg, uint8_t) { return chip.regs[reg]; };
    chip.write(0x5D, 0x02);
    EXPECT_FALSE(s.PWM_Manual[1]);
    EXPECT_EQ(s.PWM_Behaviour[1], 7);
}

TEST_F(RegisterTableTest, ConfigurationCacheFollowsWrites)
{
    // Only bit 4 differs between 0x10 and 0xEF, so the current-mode flag tracks that bit of
    // register 0x40.
    chip.write(0x40, 0x10);
    EXPECT_TRUE(s.Current_Mode);
    chip.write(0x40, 0xEF);
    EXPECT_FALSE(s.Current_Mode);

    // With this case and the start-up case (0x40 gives output 1), output n's hysteresis-off flag
    // is bit 5 + n of 0x62. Here 0xA0 sets bits 5 and 7.
    chip.write(0x62, 0xA0);
    EXPECT_EQ(s.Hyst_Off, (std::array<bool, 3>{true, false, true}));

    // Op_Point index 0 comes from 0x34, index 1 from 0x33 and index 2 from 0x35. 0xC8 stays 200
    // and is not sign-extended.
    chip.write(0x33, 0x46);
    chip.write(0x34, 0xC8);
    chip.write(0x35, 0x20);
    EXPECT_EQ(s.Op_Point, (std::array<int16_t, 3>{0xC8, 0x46, 0x20}));  // stored unsigned

    chip.write(0x5E, 0x82);
    EXPECT_EQ(s.PWM_Behaviour[2], 4);

    chip.regs[0x37] = 0xD8;
    chip.ops.clear();
    chip.write(0x36, 0x41);
    // Writing 0x36 reads it back, rereads the operating points (0x34, 0x33, 0x35, 0x36) and then
    // the cycle times (0x36, 0x37).
    EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{0x36, 0x34, 0x33, 0x35, 0x36, 0x36, 0x37}));
    EXPECT_EQ(s.Dyn_Tmin_On, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(s.Cycle_Code, (std::array<int16_t, 3>{3, 7, 0}));

    // A register with no cached field reads back once and leaves the cache alone.
    const ProgramState before = s;
    chip.ops.clear();
    // 0x50 has no cached field, so only its own read-back happens.
    chip.write(0x50, 0x20);
    EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{0x50}));
    EXPECT_EQ(s.Op_Point, before.Op_Point);
    EXPECT_EQ(s.Cycle_Code, before.Cycle_Code);
}

TEST_F(RegisterTableTest, CycleCodesComeFromTheirFields)
{
    struct Case {
        uint8_t dyn1;
        uint8_t dyn2;
        std::array<int16_t, 3> codes;
    };
    // The cases fix the codes as follows. Code 0 is bits 5:3 of 0x37 and code 2 is bits 2:0. Code
    // 1 is bits 7:6 of 0x37 with bit 0 of 0x36 above them. Example: 0x01, 0xD8 gives 3, (1<<2)|3 =
    // 7, 0.
    for (const Case c : {Case{0x01, 0xC0, {0, 7, 0}}, Case{0x01, 0xD8, {3, 7, 0}}, Case{0x00, 0xC0, {0, 3, 0}},
                         Case{0xFE, 0x3F, {7, 0, 7}}, Case{0x00, 0x4D, {1, 1, 5}}}) {
        chip.regs[0x36] = c.dyn1;
        chip.regs[0x37] = c.dyn2;
        model.Read_Cycle_Times();
        EXPECT_EQ(s.Cycle_Code, c.codes) << std::hex << int(c.dyn1) << " " << int(c.dyn2);
        // Read_Cycle_Times ends on the 0x37 read, so its raw byte is left as the read value.
        EXPECT_EQ(s.Reg_Read_Value, c.dyn2);
    }
}

TEST_F(RegisterTableTest, StartUpReadsFillTheCacheFromTheChip)
{
    chip.regs[0x5C] = 0xE2;  // manual
    chip.regs[0x5D] = 0x62;  // always on
    chip.regs[0x5E] = 0xF0;  // manual
    chip.regs[0x62] = 0x40;
    chip.regs[0x40] = 0x11;
    chip.regs[0x34] = 0x50;
    chip.regs[0x33] = 0x51;
    chip.regs[0x35] = 0x52;
    chip.regs[0x36] = 0xA1;
    chip.regs[0x37] = 0x5A;
    // Start-up reads only set manual flags for code 7. Output 1 (0x62 >> 5 = 3) keeps the true it
    // already had.
    s.PWM_Manual[1] = true;  // never cleared by the start-up read

    // After the three PWM reads, the state shows the last register and its behaviour code (0xF0 >>
    // 5 = 7), not the raw byte.
    model.Read_PWM_Behaviour();
    EXPECT_EQ(s.Reg_Address, 0x5E);
    EXPECT_EQ(s.Reg_Read_Value, 7);
    model.Read_Hyst_Flags();
    model.Read_Current_Mode();
    model.Read_OpPoint_Settings();

    EXPECT_EQ(chip.readsInOrder(),
              (std::vector<uint8_t>{0x5C, 0x5D, 0x5E, 0x62, 0x40, 0x34, 0x33, 0x35, 0x36, 0x36, 0x37}));
    EXPECT_TRUE(chip.writes().empty());
    EXPECT_EQ(s.PWM_Behaviour, (std::array<int16_t, 3>{7, 3, 7}));
    EXPECT_EQ(s.PWM_Manual, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(s.Hyst_Off, (std::array<bool, 3>{false, true, false}));
    EXPECT_TRUE(s.Current_Mode);
    EXPECT_EQ(s.Op_Point, (std::array<int16_t, 3>{0x50, 0x51, 0x52}));
    EXPECT_EQ(s.Dyn_Tmin_On, (std::array<bool, 3>{false, true, true}));
    // Worked from 0xA1 and 0x5A: bits 5:3 = 3, bit 0 of 0xA1 over bits 7:6 gives (1<<2)|1 = 5, and
    // bits 2:0 = 2.
    EXPECT_EQ(s.Cycle_Code, (std::array<int16_t, 3>{3, 5, 2}));
    EXPECT_EQ(s.Reg_Address, 0x37);
    EXPECT_EQ(s.Reg_Read_Value, 0x5A);
}

// The read of 0x36 throws after the three operating points are stored, so they stay while the
// dynamic-Tmin flags keep their defaults.
TEST_F(RegisterTableTest, FailedReadLeavesTheFieldsReadSoFar)
{
    chip.regs[0x34] = 0x50;
    chip.regs[0x33] = 0x51;
    chip.regs[0x35] = 0x52;
    chip.regs[0x36] = 0xE0;
    chip.failReadOf = 0x36;
    EXPECT_THROW(model.Read_OpPoint_Settings(), AutomationError);
    EXPECT_EQ(s.Op_Point, (std::array<int16_t, 3>{0x50, 0x51, 0x52}));
    EXPECT_EQ(s.Dyn_Tmin_On, (std::array<bool, 3>{false, false, false}));
}

// Read-modify-write with a read-back: 0x01 becomes 0x05. 0xF6 already has bit 2, so the same byte
// is written back. Each result differs from 0x7D's default of 0x00, so the row is flagged.
TEST_F(RegisterTableTest, SetConfig4Bit2WritesTheValueReadWithBit2)
{
    struct Case {
        uint8_t before;
        uint8_t written;
    };
    for (const Case c : {Case{0x01, 0x05}, Case{0x00, 0x04}, Case{0xF6, 0xF6}}) {
        chip.regs[0x7D] = c.before;
        chip.ops.clear();
        model.Set_Config4_Bit2();
        EXPECT_EQ(chip.ops,
                  (std::vector<BusOp>{{'R', 0x7D, c.before}, {'W', 0x7D, c.written}, {'R', 0x7D, c.written}}));
        EXPECT_EQ(rowOf(0x7D)[kColChanged], 1);
        EXPECT_EQ(rowOf(0x7D)[kColLastValue], c.written);
    }
}

}  // namespace
}  // namespace qx::app
