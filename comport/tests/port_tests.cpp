// Parallel-port detection, selection, claiming, the guarded access and the raw registers, on a
// recording port.
#include <gtest/gtest.h>

#include "tests/support/error_of.h"

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "comport/src/engine.h"
#include "comport/src/objects.h"
#include "recording_kit.h"

namespace qx::comport {
namespace {

using testing::KitCall;
using testing::RecordingKit;

using qx::testing::errorOf;

// Each test gets fresh host services, a recording kit and an engine built on that kit. The kit
// pointer is kept so the test can set the kit's answers and read back its record of calls.
class PortTest : public ::testing::Test {
protected:
    // The kinds of the recorded calls in order, so a whole call sequence can be compared at once.
    std::vector<KitCall::Kind> kinds() const
    {
        std::vector<KitCall::Kind> k;
        for (const auto& c : kit->calls) k.push_back(c.kind);
        return k;
    }

    // Declared first, so the host services are set up before the kit and engine are built and are
    // torn down after them.
    host::ScopedHostServices host;
    std::shared_ptr<RecordingKit> kit = std::make_shared<RecordingKit>();
    std::shared_ptr<Engine> enginePtr = std::make_shared<Engine>(kit);
    // A reference for tests that work on the engine's port state directly; the PrinterPort and
    // SMBusProtocall objects take the shared pointer instead.
    Engine& engine = *enginePtr;
};

TEST_F(PortTest, DetectionFindsThePortsOnce)
{
    kit->bases = {0x378, 0x278, 0x3BC};
    // Port 2's description fails, so its slot in the address list holds 0 while the count still
    // includes it.
    kit->undescribedPorts = {2};
    engine.port.DetectPrinterPorts();
    EXPECT_EQ(engine.port.portCount, 3);
    EXPECT_EQ(engine.port.portAddresses, (std::vector<int32_t>{0x378, 0, 0x3BC}));
    EXPECT_EQ(engine.port.PortAddress, 0x378);
    EXPECT_EQ(engine.port.PortAddressIndex, 0);

    // A second detection on the same engine makes no kit call at all, because the first result is
    // kept.
    kit->clearCalls();
    engine.port.DetectPrinterPorts();
    EXPECT_TRUE(kit->calls.empty());
}

TEST_F(PortTest, ChoosingThePortByIndexOrAddress)
{
    kit->bases = {0x378, 0x278};
    // Building the object detects the ports and selects the first one.
    PrinterPort printer(enginePtr);
    EXPECT_EQ(printer.PortAddress(), 0x378);
    EXPECT_EQ(printer.PortAddressIndex(), 0);

    printer.PortAddressIndex(1);
    EXPECT_EQ(printer.PortAddress(), 0x278);
    printer.PortAddress(0x378);
    EXPECT_EQ(printer.PortAddressIndex(), 0);
    printer.PortAddress(0x3BC);  // no such port: the current one stays
    EXPECT_EQ(printer.PortAddress(), 0x378);
    EXPECT_EQ(printer.PortAddressIndex(), 0);
    // The protocol object sets the same selection the printer object reads, so both work on the
    // engine's one port state.
    printer.SMBusProtocall()->PortAddress(0x278);
    EXPECT_EQ(printer.PortAddressIndex(), 1);

    // An index past the ports is kept, the address is not, and every claim asks for a port
    // the kit does not have.
    printer.PortAddressIndex(5);
    EXPECT_EQ(printer.PortAddressIndex(), 5);
    EXPECT_EQ(printer.PortAddress(), 0x278);
    kit->clearCalls();
    // The claim asks for port number index plus one, 5 + 1 = 6. The kit has only two ports and
    // refuses it, so no write follows.
    printer.SMBusProtocall()->PortWrite(0x5C, 0x3E, 1);
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim}));
    EXPECT_EQ(kit->calls[0].a, 6);
    // The second recorded value of a claim is its timeout, -1 here.
    EXPECT_EQ(kit->calls[0].v, -1);
}

TEST_F(PortTest, CountIsAskedAgainOnEveryReadButTheListIsKept)
{
    kit->bases = {0x378, 0x278};
    PrinterPort printer(enginePtr);
    kit->bases.push_back(0x3BC);
    // This gives three, though detection saw two, because the count comes from the kit on each
    // read.
    EXPECT_EQ(printer.PrinterPortsDetected(), 3);
    printer.PortAddressIndex(2);  // beyond the two ports found at detection
    // Index 2 is accepted under the new count, but the kept list has no entry for it, so the
    // address stays 0x378.
    EXPECT_EQ(printer.PortAddress(), 0x378);

    // PrinterPort.PortAddress takes the new count; the list does not have the third port.
    printer.PortAddress(0x3BC);
    EXPECT_EQ(printer.PortAddress(), 0x3BC);
    // Index 2, accepted above, now fails as out of range.
    EXPECT_TRUE(errorOf([&] { printer.PortAddressIndex(2); }).is(ErrorCode::SubscriptOutOfRange));
}

TEST_F(PortTest, CountAboveAByteOverflows)
{
    // The count must fit a byte, 0 to 255, and 256 is one past it.
    kit->reportedCount = 256;
    EXPECT_TRUE(errorOf([&] { engine.port.DetectPrinterPorts(); }).is(ErrorCode::Overflow));
    // A failed detection is not marked done, so the next read tries again and fails the same way.
    EXPECT_FALSE(engine.port.detected);
    EXPECT_TRUE(errorOf([&] { engine.port.PrinterPortsDetected(); }).is(ErrorCode::Overflow));
}

TEST_F(PortTest, WithoutAPortNothingIsClaimedOrTouched)
{
    kit->bases.clear();
    PrinterPort printer(enginePtr);
    // With no ports the address is 0, and every access below returns at once without a kit call.
    // Reads give 0 and the lock stays off.
    EXPECT_EQ(printer.PortAddress(), 0);
    EXPECT_EQ(printer.PrinterPortsDetected(), 0);
    kit->clearCalls();
    printer.SMBusProtocall()->PortWrite(0x5C, 0x3E, 1);
    EXPECT_EQ(printer.SMBusProtocall()->PortRead(0x5C, 0x3E), 0);
    printer.DataPort()->Value(0x55);
    EXPECT_EQ(printer.StatusPort()->Value(), 0);
    printer.LockPortOpen(true);
    EXPECT_FALSE(printer.LockPortOpen());
    EXPECT_TRUE(kit->calls.empty());
}

TEST_F(PortTest, OsBuildTextAndTheWindows95FamilyRule)
{
    const struct {
        uint32_t platform, build;
        const char* text;
        bool family;
    } cases[] = {
        {1, 0x040A07CE, " 1998", true},
        {1, 0x040003B6, " 950", true},
        {1, 0x04000457, " 1111", true},
        {1, 0x040A08AE, " 2222", true},
        {1, 0x045A0BB8, " 3000", true},
        {1, 0x04000500, " 1280", false},
        {2, 2600, " 2600", false},
        {2, 1998, " 1998", true},  // the rule looks at the number only
        {2, 40000, " 40000", false},
        {3, 5, "Unrecognised Build Number ( 5)", false},
        {10, 7, "Unrecognised Build Number ( 7)", false},
        {0, 1998, "", false},
        {11, 1998, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.os.record.platformId = c.platform;
        host.os.record.buildNumber = c.build;
        // For platform 1 the text is the low 16 bits of the build in decimal, e.g. 0x040A07CE
        // gives 0x07CE, which is 1998. For platform 2 it is the whole build number. Platforms 3
        // and 10 get the unrecognised text, and 0 and 11 an empty one.
        EXPECT_EQ(ParallelPort::OSBuildText(), c.text);
        // Each case needs a fresh engine, because an engine detects only once and would keep the
        // first case's answer.
        Engine fresh(kit);
        fresh.port.DetectPrinterPorts();
        EXPECT_EQ(fresh.port.win9x, c.family);
    }
}

TEST_F(PortTest, OnTheWindows95FamilyClaimsNeverReachTheKit)
{
    host.os.record = {4, 10, 0x040A07CE, 1, "A"};
    // The kit stops faulting I/O done without a claim, so the writes below are checked only by the
    // call counts.
    kit->requireClaim = false;
    PrinterPort printer(enginePtr);
    kit->clearCalls();
    printer.SMBusProtocall()->PortWrite(0x5C, 0x3E, 1);
    printer.DataPort()->Value(0x12);
    printer.LockPortOpen(true);
    EXPECT_TRUE(printer.LockPortOpen());
    printer.LockPortOpen(false);
    EXPECT_EQ(kit->count(KitCall::Claim) + kit->count(KitCall::Release), 0u);
    // The bus write alone makes well over a hundred data writes, none of them inside a claim.
    EXPECT_GT(kit->count(KitCall::Out), 100u);
    EXPECT_EQ(kit->latch(0x378), 0x12);
}

TEST_F(PortTest, LockPortOpenHoldsTheClaim)
{
    PrinterPort printer(enginePtr);
    kit->clearCalls();
    // The hold takes one claim, which the data write, the bus write and the status read below all
    // share.
    printer.LockPortOpen(true);
    EXPECT_TRUE(printer.LockPortOpen());
    printer.DataPort()->Value(0x0F);
    printer.SMBusProtocall()->PortWrite(0x5C, 0x3E, 1);
    EXPECT_EQ(printer.StatusPort()->Value(), 0x00);
    EXPECT_EQ(kit->count(KitCall::Claim), 1u);
    EXPECT_EQ(kit->count(KitCall::Release), 0u);
    // No write or read reached an unclaimed port.
    EXPECT_TRUE(kit->faults.empty());

    printer.LockPortOpen(false);
    EXPECT_EQ(kit->count(KitCall::Release), 1u);
    // Ending the hold releases the kit's port.
    EXPECT_TRUE(kit->claimedPorts.empty());

    kit->refuseClaims = true;
    printer.LockPortOpen(true);
    // A refused claim leaves the lock off.
    EXPECT_FALSE(printer.LockPortOpen());

    // A claim the kit fails with an error counts as refused.
    kit->refuseClaims = false;
    kit->claimThrows = true;
    printer.LockPortOpen(true);
    EXPECT_FALSE(printer.LockPortOpen());
}

TEST_F(PortTest, ClaimOfAClaimedPortReleasesItFirst)
{
    engine.port.DetectPrinterPorts();
    EXPECT_TRUE(engine.port.ClaimPort());
    // Claiming a port that is already claimed gives a Release followed by a fresh Claim, after the
    // Count and Info calls of detection.
    EXPECT_TRUE(engine.port.ClaimPort());
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Count, KitCall::Info, KitCall::Info, KitCall::Claim,
                                                   KitCall::Release, KitCall::Claim}));
}

TEST_F(PortTest, GuardedAccessClaimsForWritesOnly)
{
    SMBusProtocall protocol(enginePtr);
    kit->clearCalls();
    // Reads are not claimed: with the port released and not held, Portin returns 0 without
    // touching the kit.
    EXPECT_EQ(protocol.Portin(0x379), 0);  // released and not held: no kit call
    EXPECT_TRUE(kit->calls.empty());

    // Each write is wrapped in its own claim and release.
    protocol.Portout(0x37A, 0x0C);
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim, KitCall::Out, KitCall::Release}));
    EXPECT_EQ(kit->latch(0x37A), 0x0C);

    kit->refuseClaims = true;
    kit->clearCalls();
    protocol.Portout(0x378, 0x55);
    // A refused claim stops the write, so only the claim is recorded.
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim}));
}

TEST_F(PortTest, PortoutAndPortinReachOnlyThePortInUse)
{
    SMBusProtocall protocol(enginePtr);
    // No bits are forced high, so each written byte reads back as given.
    protocol.BitsToStayHigh(0);
    // The port is held, so the valid accesses below need no claim of their own.
    engine.port.SetLockPortOpen(true);
    kit->clearCalls();
    // Each of these addresses lies outside 0x378 to 0x37A, the three registers of the port in use.
    // Each is refused as an invalid argument before any kit call.
    for (int32_t address : {0x377, 0x37B, 0xCF8, 0x80, -1}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(errorOf([&] { protocol.Portout(address, 0xFF); }).is(ErrorCode::InvalidArgument));
        EXPECT_TRUE(errorOf([&] { protocol.Portin(address); }).is(ErrorCode::InvalidArgument));
    }
    EXPECT_TRUE(kit->calls.empty());
    for (int32_t address : {0x378, 0x379, 0x37A}) {
        protocol.Portout(address, 0x21);
        // The status register reads back the kit's loopback, not the written byte. Calling
        // kit->InByte for the expected value records one more read. With sdaLowReadAfterClaim left
        // at -1, both reads still give the same answer.
        EXPECT_EQ(protocol.Portin(address), address == 0x379 ? kit->InByte(0x379) & 0xFF : 0x21);
    }
}

TEST_F(PortTest, RawRegistersWriteTheByteAsGiven)
{
    PrinterPort printer(enginePtr);
    // Bits to stay high do not apply to the raw registers: the writes below carry 0x0F, not 0x0F |
    // 0xF0.
    printer.SMBusProtocall()->BitsToStayHigh(0xF0);
    const struct {
        std::function<void(uint8_t)> set;
        std::function<uint8_t()> get;
        int32_t address;
    } registers[] = {
        {[&](uint8_t v) { printer.DataPort()->Value(v); }, [&] { return printer.DataPort()->Value(); }, 0x378},
        {[&](uint8_t v) { printer.StatusPort()->Value(v); }, [&] { return printer.StatusPort()->Value(); }, 0x379},
        {[&](uint8_t v) { printer.ControlPort()->Value(v); }, [&] { return printer.ControlPort()->Value(); }, 0x37A},
    };
    // There is one scripted answer, and the status register's read uses it up. The data and
    // control reads give back their latches.
    kit->scriptedStatus = {0x5A};
    for (const auto& r : registers) {
        SCOPED_TRACE(r.address);
        kit->clearCalls();
        r.set(0x0F);
        EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim, KitCall::Out, KitCall::Release}));
        EXPECT_EQ(kit->calls[1].a, r.address);
        EXPECT_EQ(kit->calls[1].v, 0x0F);  // no bits to stay high added
        EXPECT_EQ(r.get(), r.address == 0x379 ? 0x5A : 0x0F);
    }
    kit->refuseClaims = true;
    // With claims refused, every read gives 0.
    for (const auto& r : registers) EXPECT_EQ(r.get(), 0);
}

// ---- PortClaim ---------------------------------------------------------------------------------

TEST_F(PortTest, ClaimReleasesThePortOnEveryWayOut)
{
    engine.port.DetectPrinterPorts();
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the operation fails" : "the operation ends");
        kit->clearCalls();
        // A claim that gets the port sets the attempt count to 0.
        int16_t attempts = 3;
        const auto operation = [&] {
            // With UnlessHeld, the claim and release wrap the operation only when the port is not
            // already held open.
            PortClaim claim(engine.port, PortClaim::When::UnlessHeld, &attempts);
            ASSERT_TRUE(claim);
            engine.port.kit().OutByte(0x378, 0x55);
            // The throw comes after the write, to check that the release still happens as the
            // exception leaves the scope.
            if (fails) throw AutomationError(ErrorCode::InvalidArgument, "the operation");
        };
        if (fails) EXPECT_TRUE(errorOf(operation).is(ErrorCode::InvalidArgument));
        else operation();
        EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim, KitCall::Out, KitCall::Release}));
        EXPECT_FALSE(engine.port.claimed);
        EXPECT_TRUE(kit->claimedPorts.empty());
        EXPECT_TRUE(kit->faults.empty());
        EXPECT_EQ(attempts, 0);
    }
}

TEST_F(PortTest, ClaimLeavesAHeldPortHeld)
{
    engine.port.DetectPrinterPorts();
    engine.port.SetLockPortOpen(true);
    kit->clearCalls();
    EXPECT_TRUE(errorOf([&] {
                    // With the port held, the claim makes no Claim or Release call.
                    PortClaim claim(engine.port);
                    ASSERT_TRUE(claim);
                    engine.port.kit().OutByte(0x378, 0x55);
                    throw AutomationError(ErrorCode::InvalidArgument, "the operation");
                }).is(ErrorCode::InvalidArgument));
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Out}));
    EXPECT_TRUE(engine.port.LockPortOpen);
    EXPECT_EQ(kit->claimedPorts.size(), 1u);

    // A hold taken while the operation runs is kept at its end too.
    engine.port.SetLockPortOpen(false);
    kit->clearCalls();
    {
        PortClaim claim(engine.port);
        // Taking the hold inside the scope claims the port again, Release then Claim, as a second
        // claim does. The end of the scope then leaves the port claimed.
        engine.port.SetLockPortOpen(true);
    }
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim, KitCall::Release, KitCall::Claim}));
    EXPECT_EQ(kit->claimedPorts.size(), 1u);

    // Claiming always ends the hold: the port is claimed afresh and released at the end.
    kit->clearCalls();
    {
        // With Always, the held port is released, claimed afresh, and released again when the
        // scope ends, which ends the hold.
        PortClaim claim(engine.port, PortClaim::When::Always);
        EXPECT_TRUE(claim);
    }
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Release, KitCall::Claim, KitCall::Release}));
    EXPECT_FALSE(engine.port.LockPortOpen);
    EXPECT_TRUE(kit->claimedPorts.empty());
}

TEST_F(PortTest, RefusedClaimReleasesNothingAndKeepsTheAttemptCount)
{
    engine.port.DetectPrinterPorts();
    kit->refuseClaims = true;
    kit->clearCalls();
    int16_t attempts = 3;
    {
        PortClaim claim(engine.port, PortClaim::When::UnlessHeld, &attempts);
        // A refused claim tests false, and the end of its scope releases nothing.
        EXPECT_FALSE(claim);
    }
    EXPECT_EQ(kinds(), (std::vector<KitCall::Kind>{KitCall::Claim}));
    EXPECT_EQ(attempts, 3);  // an operation that never got the port counts nothing
}

}  // namespace
}  // namespace qx::comport
