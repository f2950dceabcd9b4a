// The PCI configuration space, the south bridges and their SMBus host controllers.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/pci.h"
#include "sim/south_bridge.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::sim;

namespace {

// Configuration mechanism: the address goes to the latch at 0xCF8, then data is read from or
// written to the window at 0xCFC.
uint32_t configRead(Machine& m, uint32_t address)
{
    m.out32(0xCF8, address);
    return m.in32(0xCFC);
}

void configWrite(Machine& m, uint32_t address, uint32_t value)
{
    m.out32(0xCF8, address);
    m.out32(0xCFC, value);
}

// Bit 31 enables the cycle, the device goes in bits 15:11, the function in bits 10:8 and the
// register in the low byte, on bus 0. For example, device 7, function 3, register 0 gives
// 0x80003B00.
uint32_t configAddress(uint8_t device, uint8_t function, uint8_t reg)
{
    return 0x80000000u | (static_cast<uint32_t>(device) << 11) | (static_cast<uint32_t>(function) << 8) | reg;
}

// A configuration space over the fixture's machine, and one function whose register 0 reads
// 0x12345678.
class PciTest : public ::testing::Test {
protected:
    Machine machine;
    PciConfigSpace pci{machine};
    PciFunction f{0x12345678};
};

TEST_F(PciTest, TheLatchReadsBackWhatWasWrittenAndRegistersDecodeDwordAligned)
{
    // Bus 0, device 7, function 3: the address 0x80003B00 used below.
    pci.attach(0, 7, 3, f);
    f.poke(0xD0, 0x00AB0000);
    f.setWritable(0xD0, 0xFFFFFFFF);

    machine.out32(0xCF8, 0xFF0000FF);
    EXPECT_EQ(machine.in32(0xCF8), 0xFF0000FFu);  // verbatim, reserved bits included

    EXPECT_EQ(configRead(machine, 0x80003B00), 0x12345678u);
    EXPECT_EQ(configRead(machine, 0x80003BD2), 0x00AB0000u);  // bits 1:0 select nothing
    // The write lands on the whole double word at 0xD0, which was made fully writable above.
    configWrite(machine, 0x80003BD2, 0x00AB0001);
    EXPECT_EQ(f.peek(0xD0), 0x00AB0001u);

    machine.out32(0xCF8, 0x80003BD0);  // byte and word lanes of the window
    // Port 0xCFE is byte lane 2 of register 0xD0, so it reads 0xAB from 0x00AB0001.
    EXPECT_EQ(machine.in8(0xCFE), 0xAB);
    // A byte write to lane 3 changes only the top byte, giving 0x5AAB0001.
    machine.out8(0xCFF, 0x5A);
    EXPECT_EQ(machine.in16(0xCFE), 0x5AAB);
    EXPECT_EQ(f.peek(0xD0), 0x5AAB0001u);

    machine.out8(0xCF8, 0);  // only double words reach the latch
    EXPECT_EQ(pci.addressLatch(), 0x80003BD0u);
    // A byte read of the latch port gives 0xFF rather than latch bits.
    EXPECT_EQ(machine.in8(0xCF8), 0xFF);
}

TEST_F(PciTest, AbsentFunctionsReadAllOnesAndNothingAnswersWithConfigurationCyclesOff)
{
    pci.attach(0, 0, 0, f);
    struct Case {
        const char* what;
        uint32_t address;
        uint32_t value;
    };
    // 0x80002800 is device 5, 0x80000100 is function 1 and 0x80010000 is bus 1; only device 0,
    // function 0 on bus 0 is attached.
    for (const Case& c : {Case{"present", 0x80000000, 0x12345678}, Case{"absent device", 0x80002800, 0xFFFFFFFF},
                          Case{"absent function", 0x80000100, 0xFFFFFFFF}, Case{"bus 1", 0x80010000, 0xFFFFFFFF},
                          Case{"enable bit clear", 0x00000000, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(configRead(machine, c.address), c.value);
    }
    configWrite(machine, 0x80002810, 0x11111111);  // ignored, but seen
    ASSERT_FALSE(pci.log().empty());
    // The write to an absent device is still logged, decoded as device 5, register 0x10, with its
    // value.
    EXPECT_EQ(pci.log().back(), (PciConfigSpace::Access{true, 0, 5, 0, 0x10, 0x11111111}));
    EXPECT_EQ(pci.reads(), 4u);  // the read with configuration cycles off never reached the space
}

TEST_F(PciTest, ReadOnlyBitsKeepTheirValue)
{
    pci.attach(0, 0, 0, f);
    f.poke(0x40, 0x000000F0);
    f.setWritable(0x40, 0x0000000F);
    // The writable mask covers only the low nibble, so the 3 is taken from the write while 0xF0
    // stays, giving 0xF3.
    configWrite(machine, 0x80000040, 0xFFFFFF03);
    EXPECT_EQ(f.peek(0x40), 0x000000F3u);
    // Register 0 has no writable bits, so its identifier survives a write of zero.
    configWrite(machine, 0x80000000, 0);
    EXPECT_EQ(f.peek(0), 0x12345678u);
}

// The default set-up with each south bridge.
class BridgeTest : public ::testing::Test {
protected:
    // Rebuilds the singleton with the given bridge and requires that the option produced no
    // warning.
    void use(const std::string& bridge)
    {
        ::testing::internal::CaptureStderr();
        Machine::resetToDefault("bridge=" + bridge);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override { Machine::resetInstance(); }
    Machine& m() { return Machine::instance(); }
    // Host services for the fixture's lifetime; the tests advance its clock to let timed transfers
    // finish.
    host::ScopedHostServices host;
};

TEST_F(BridgeTest, EachBridgeSitsWhereItsFamilyPutsItWithItsIdBaseAndHostBridge)
{
    for (const SouthBridgeModel& model : southBridgeModels()) {
        char id[16];
        // A model without a key is chosen by its identifier written as 0x%08X, a form
        // findSouthBridgeModel also accepts.
        std::snprintf(id, sizeof id, "0x%08X", model.id);
        const std::string key = model.key ? model.key : id;
        SCOPED_TRACE(key);
        use(key);
        SouthBridge* sb = m().southBridge();
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sb->model(), &model);
        const bool intel = model.family == HostFamily::Intel;
        // The host bridge at 0:0.0 reports vendor 0x8086 for the Intel family and 0x10B9
        // otherwise.
        EXPECT_EQ(configRead(m(), configAddress(0, 0, 0)) & 0xFFFF, intel ? 0x8086u : 0x10B9u);
        EXPECT_EQ(configRead(m(), configAddress(model.device, model.function, 0)), model.id);
        // On Intel the base 0x5000 reads back with bit 0 set; the same register holds 0x60000000
        // for the base 0x6000 otherwise.
        EXPECT_EQ(configRead(m(), configAddress(model.device, model.function, model.baseRegister)),
                  intel ? 0x5001u : 0x60000000u);
        EXPECT_EQ(sb->host()->base(), intel ? 0x5000 : 0x6000);
        EXPECT_FALSE(sb->host()->enabled());
        EXPECT_EQ(m().in8(sb->host()->base()), 0xFF);  // the host interface is off at power-on
    }
    EXPECT_EQ(findSouthBridgeModel("ICH4")->id, 0x24C38086u);
    EXPECT_EQ(findSouthBridgeModel("0x24138086")->id, 0x24138086u);
    EXPECT_EQ(findSouthBridgeModel("0x12345678"), nullptr);
}

TEST_F(BridgeTest, WithoutABridgeNothingIsOnThePciBus)
{
    use("none");
    EXPECT_EQ(m().southBridge()->host(), nullptr);
    EXPECT_EQ(configRead(m(), configAddress(0, 0, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(m().in32(0xCF8), configAddress(0, 0, 0));  // the mechanism itself is there

    ::testing::internal::CaptureStderr();
    // An unknown bridge name is reported with the accepted names, and piix4 is used instead, whose
    // identifier is 0x71138086.
    Machine::resetToDefault("bridge=via");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "bridge \"via\" not understood (piix4, ich, ich0, ich2, ich3, ich4, "
                  "ich5, ali, intel, none or a listed PCI id); piix4 used"),
              std::string::npos);
    EXPECT_EQ(m().southBridge()->model()->id, 0x71138086u);
}

TEST_F(BridgeTest, TheHostInterfaceAnswersOnceItsEnableBitsAreSet)
{
    use("piix4");  // host enable: register 0xD2 bit 0, written as bit 16 of the double word at 0xD0
    // The register is read first so the other bits of the double word at 0xD0 keep their values
    // when bit 16 is set.
    const uint32_t e = configRead(m(), 0x80003BD2);
    configWrite(m(), 0x80003BD2, e | 0x10000);
    EXPECT_TRUE(m().southBridge()->host()->enabled());
    EXPECT_EQ(m().in8(0x5000), 0x00);

    use("ich4");  // register 0x42 bit 0
    // Bit 16 of the double word at 0x40 is bit 0 of register 0x42, at device 31, function 3.
    configWrite(m(), configAddress(31, 3, 0x40), 0x10000);
    EXPECT_TRUE(m().southBridge()->host()->enabled());

    use("ali");  // both 0xD0 bit 10 and 0xF0 bit 0, at the function's own location
    // Bit 10 of 0xD0 alone does not enable the host.
    configWrite(m(), configAddress(7, 3, 0xD0), 0x400);
    EXPECT_FALSE(m().southBridge()->host()->enabled());
    // Function 0x1E does not fit in three bits and runs into the device field: 0x1E << 8 is
    // 0x1E00, which decodes as device 3, function 6.
    configWrite(m(), configAddress(0, 0x1E, 0xF0), 1);  // device 3, function 6: another function
    EXPECT_FALSE(m().southBridge()->host()->enabled());
    configWrite(m(), configAddress(7, 3, 0xF0), 1);
    EXPECT_TRUE(m().southBridge()->host()->enabled());
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kIdle);
}

// The two controllers reaching the motherboard's chip (0x5C, register 0x3E reads 0x41).
class HostTest : public BridgeTest {
protected:
    // Enables the controller directly rather than through configuration writes, so each test can
    // start a transfer at once.
    SmbusHostController& enabled(const std::string& bridge)
    {
        use(bridge);
        SmbusHostController& h = *m().southBridge()->host();
        h.setEnabled(true);
        return h;
    }
    Qx3350& chip() { return m().motherboard()->chip(); }
};

TEST_F(HostTest, IntelByteDataReadTakesItsTimeAndAnAbsentDeviceLeavesTheDataAsItWas)
{
    SmbusHostController& h = enabled("ich3");
    // A transfer completes only once the clock has advanced by this latency after it starts.
    h.latency = 0.001;
    // Register index 0x3E, then the address byte 0x5D, which the log shows as device 0x5C with the
    // read bit; writing 0x48 to the control register starts the transfer.
    m().out8(0x5003, 0x3E);
    m().out8(0x5004, 0x5D);
    m().out8(0x5002, 0x48);
    EXPECT_EQ(m().in8(0x5000), IntelSmbusHost::kBusy);
    host.clock.advance(0.001);
    EXPECT_EQ(m().in8(0x5000), IntelSmbusHost::kDone);
    EXPECT_EQ(m().in8(0x5005), 0x41);
    // S is a start, A an address byte, W and R data bytes written and read, + an acknowledge, - a
    // missing acknowledge and P a stop.
    EXPECT_EQ(h.log().text(), "S A5C+ W3E+ S A5D+ R41- P");

    // Writing 0x1F to the status register clears every status bit it reports.
    m().out8(0x5000, 0x1F);
    EXPECT_EQ(m().in8(0x5000), 0x00);
    m().out8(0x5004, 0x5F);  // nobody at 0x5E
    m().out8(0x5002, 0x48);
    host.clock.advance(0.001);
    EXPECT_EQ(m().in8(0x5000), IntelSmbusHost::kDeviceError);
    EXPECT_EQ(m().in8(0x5005), 0x41);  // unchanged
    EXPECT_EQ(h.log().text(), "S A5C+ W3E+ S A5D+ R41- P S A5E- P");

    m().out8(0x5002, 0x44);  // a protocol the controller does not offer
    EXPECT_EQ(m().in8(0x5000) & IntelSmbusHost::kFailed, IntelSmbusHost::kFailed);
}

TEST_F(HostTest, IntelWriteReachesTheMotherboardsChip)
{
    SmbusHostController& h = enabled("piix4");
    // With zero latency the transfer has finished by the next status read.
    h.latency = 0;
    m().out8(0x5003, 0x40);
    m().out8(0x5004, 0x5C);
    // The byte to write goes in the data register at 0x5005.
    m().out8(0x5005, 0x9A);
    m().out8(0x5002, 0x48);
    EXPECT_EQ(m().in8(0x5000), IntelSmbusHost::kDone);
    EXPECT_EQ(chip().peek(0x40), 0x9A);
    EXPECT_EQ(h.log().text(), "S A5C+ W40+ W9A+ P");
}

TEST_F(HostTest, AliReadWriteAndErrors)
{
    SmbusHostController& h = enabled("ali");
    h.latency = 0.001;
    // ALi layout: command at 0x6007, address at 0x6003 and protocol 0x20 at 0x6001; the write to
    // 0x6002 starts the transfer.
    m().out8(0x6007, 0x3E);
    m().out8(0x6003, 0x5D);
    m().out8(0x6001, 0x20);
    m().out8(0x6002, 0x00);
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kBusy);
    host.clock.advance(0.001);
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kIdle);
    EXPECT_EQ(m().in8(0x6004), 0x41);

    m().out8(0x6003, 0x5F);  // nobody there
    // Writing 0xFF to 0x6002 starts a transfer just as writing 0x00 does, with the protocol left
    // unchanged.
    m().out8(0x6002, 0xFF);
    host.clock.advance(0.001);
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kIdle | AliSmbusHost::kDeviceError);
    EXPECT_EQ(m().in8(0x6004), 0x41);
    // Writing 0xF0 to the status register clears the device-error bit and leaves the idle bit set.
    m().out8(0x6000, 0xF0);
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kIdle);

    m().out8(0x6007, 0x40);
    m().out8(0x6003, 0x5C);
    m().out8(0x6004, 0x77);
    m().out8(0x6002, 0x00);
    host.clock.advance(0.001);
    EXPECT_EQ(m().in8(0x6000), AliSmbusHost::kIdle);
    EXPECT_EQ(chip().peek(0x40), 0x77);
    EXPECT_EQ(h.log().text(), "S A5C+ W3E+ S A5D+ R41- P S A5E- P S A5C+ W40+ W77+ P");
}

TEST_F(HostTest, ATransferThatNeverEndsKeepsTheControllerBusy)
{
    for (const char* bridge : {"ich5", "ali"}) {
        SCOPED_TRACE(bridge);
        SmbusHostController& h = enabled(bridge);
        // A negative latency never completes: after an hour of clock time the controller is still
        // busy and nothing has been logged.
        h.latency = -1;
        const uint16_t b = h.base();
        // ALi starts a transfer with the protocol at base + 1 and a write to base + 2; Intel
        // writes the byte-data start 0x48 to its control register at base + 2.
        if (std::string(bridge) == "ali") {
            m().out8(b + 1, 0x20);
            m().out8(b + 2, 0);
        } else {
            m().out8(b + 2, 0x48);
        }
        host.clock.advance(3600);
        EXPECT_TRUE(h.busy());
        EXPECT_TRUE(h.log().empty());
    }
}

}  // namespace
