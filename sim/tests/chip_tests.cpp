// The QX3350 register file: power-on values, read-only registers, the access hooks and the
// chip's address on the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/qx3350.h"
#include "sim/tests/board_fixture.h"
#include "sim/tests/register_defaults.h"

using namespace qx::sim;
using namespace qx::sim::testing;

namespace {

TEST(Qx3350, PowersOnWithTheRegisterTableDefaults)
{
    BoardFixture f;
    for (const Default& d : kDefaults) {
        EXPECT_EQ(f.board.chip().peek(d.reg), d.value) << std::hex << int(d.reg);
        EXPECT_EQ(Qx3350::powerOnValue(d.reg), d.value) << std::hex << int(d.reg);
    }
    // and over the bus: the identification the device search looks for
    EXPECT_EQ(f.master.readRegister(0x5C, 0x3E), 0x41);

    // powerOn() puts everything back
    f.board.chip().writeRegister(0x4E, 0x10);
    f.board.chip().powerOn();
    EXPECT_EQ(f.board.chip().peek(0x4E), 0x81);
}

TEST(Qx3350, WritesLeaveReadOnlyRegistersUnchanged)
{
    std::vector<uint8_t> readOnly = {0x3D, 0x3E, 0x3F, 0x41, 0x42, 0x79};
    for (int r = 0x20; r <= 0x2F; ++r) readOnly.push_back(static_cast<uint8_t>(r));

    Qx3350 chip;
    for (uint8_t reg : readOnly) {
        const uint8_t before = chip.peek(reg);
        chip.writeRegister(reg, static_cast<uint8_t>(~before));
        EXPECT_EQ(chip.peek(reg), before) << std::hex << int(reg);
    }
    for (const Default& d : kDefaults) {
        if (std::find(readOnly.begin(), readOnly.end(), d.reg) != readOnly.end()) continue;
        chip.writeRegister(d.reg, static_cast<uint8_t>(~d.value));
        EXPECT_EQ(chip.peek(d.reg), static_cast<uint8_t>(~d.value)) << std::hex << int(d.reg);
    }

    // the same over the bus
    BoardFixture f;
    EXPECT_TRUE(f.master.writeRegister(0x5C, 0x3E, 0x00));  // acknowledged, but nothing changes
    EXPECT_EQ(f.master.readRegister(0x5C, 0x3E), 0x41);
    EXPECT_TRUE(f.master.writeRegister(0x5C, 0x7E, 0xA5));
    EXPECT_EQ(f.master.readRegister(0x5C, 0x7E), 0xA5);
}

TEST(Qx3350, HooksSeeEveryBusAccessAndPeekPokeBypassThem)
{
    BoardFixture f;
    Qx3350& chip = f.board.chip();
    std::vector<std::string> seen;
    auto hex = [](int v) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", v);
        return std::string(b);
    };
    chip.beforeAccess = [&](uint8_t reg, Qx3350::Access a) {
        seen.push_back((a == Qx3350::Access::Read ? "before read " : "before write ") + hex(reg));
    };
    chip.afterRead = [&](uint8_t reg, uint8_t v) { seen.push_back("read " + hex(reg) + "=" + hex(v)); };
    chip.afterWrite = [&](uint8_t reg, uint8_t v) { seen.push_back("wrote " + hex(reg) + "=" + hex(v)); };

    f.master.writeRegister(0x5C, 0x6A, 0x50);
    f.master.writeRegister(0x5C, 0x26, 0x50);  // read-only: the hook runs, nothing is written
    f.master.readRegister(0x5C, 0x6A);
    EXPECT_EQ(seen, (std::vector<std::string>{"before write 6A", "wrote 6A=50", "before write 26", "before read 6A",
                                              "read 6A=50"}));

    seen.clear();
    chip.poke(0x26, 0x1E);  // the chip's own logic: no read-only rule, no hooks
    EXPECT_EQ(chip.peek(0x26), 0x1E);
    EXPECT_TRUE(seen.empty());

    // a register that clears when it is read, built on the hooks
    chip.afterRead = [&](uint8_t reg, uint8_t) {
        if (reg == 0x79) chip.poke(0x79, 0);
    };
    chip.poke(0x79, 0x2C);
    EXPECT_EQ(f.master.readRegister(0x5C, 0x79), 0x2C);
    EXPECT_EQ(f.master.readRegister(0x5C, 0x79), 0x00);
}

// What a host-controller model does: whole bytes, no bits.
TEST(Qx3350, TransactionsWithoutBitsReachTheSameRegisters)
{
    Qx3350 chip(0x5A);
    ASSERT_TRUE(chip.acceptsAddress(0x5A));
    ASSERT_FALSE(chip.acceptsAddress(0x5C));
    chip.start(false);
    EXPECT_TRUE(chip.writeByte(0x6B));  // pointer
    EXPECT_TRUE(chip.writeByte(0x48));  // data
    chip.stop();
    chip.start(true);
    EXPECT_EQ(chip.readByte(), 0x48);
    chip.stop();
    chip.start(true);  // receive byte: the pointer was kept
    EXPECT_EQ(chip.readByte(), 0x48);
    chip.stop();
    EXPECT_EQ(chip.peek(0x6B), 0x48);
}

TEST(Qx3350, AnswersOnlyItsOwnAddress)
{
    for (uint8_t address : {0x58, 0x5A, 0x5C}) {
        BoardFixture f(Wiring::Plain, address);
        for (uint8_t probe : {0x58, 0x5A, 0x5C}) {
            const uint8_t value = f.master.readRegister(probe, 0x3E);
            EXPECT_EQ(value, probe == address ? 0x41 : 0xFF) << std::hex << int(address) << " " << int(probe);
        }
        char expected[40];
        std::snprintf(expected, sizeof expected, "S A%02X+ W3E+ P S A%02X+ R41- P", address, address + 1);
        EXPECT_EQ(f.board.log(f.board.chip()).text(), expected);
    }
}

}  // namespace
