// The kit's functions on the simulated machine: ports, claims, the access trace and faults.
#include <gtest/gtest.h>

#include <functional>

#include "common/errors.h"
#include "platform/parport/parport2k.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"

using namespace qx::sim;
using Op = PortAccess::Op;

namespace {

class Kit : public ::testing::Test {
protected:
    // Every test starts on the default simulated machine; teardown resets it so no port or claim
    // carries over.
    void SetUp() override
    {
        installSimulatedBackends();
        Machine::resetToDefault("");
    }
    void TearDown() override { Machine::resetInstance(); }
    ParallelKit& kit() { return Machine::instance().parallelKit(); }
};

TEST_F(Kit, ReportsItsPortsAndTheirBaseAddresses)
{
    // The default machine has one port; adding one at 0x278 makes it port 2.
    EXPECT_EQ(GetParallelPortCount(), 1);
    Machine::instance().addParallelPort(0x278);
    EXPECT_EQ(GetParallelPortCount(), 2);

    struct Case {
        int32_t port;
        int32_t size;
        int32_t result;
        int32_t base;
    };
    // Ports 0 and 3 do not exist, and a first field of 8 is refused. Each failure leaves record[1]
    // at the -1 it was set to.
    for (const Case& c :
         {Case{1, 12, 1, 0x378}, Case{2, 12, 1, 0x278}, Case{3, 12, 0, -1}, Case{0, 12, 0, -1}, Case{1, 8, 0, -1}}) {
        int32_t record[3] = {c.size, -1, -1};
        EXPECT_EQ(GetParallelPortInfo(c.port, record), c.result) << c.port << "/" << c.size;
        EXPECT_EQ(record[1], c.base) << c.port << "/" << c.size;
    }
    EXPECT_EQ(GetParallelPortInfo(1, nullptr), 0);
}

TEST_F(Kit, ByteAccessNeedsAClaimedPort)
{
    // Checks that the access throws InvalidArgument and that the message contains the reason text.
    auto expectRefused = [](const std::function<void()>& access, const char* why) {
        try {
            access();
            ADD_FAILURE() << "no error: " << why;
        } catch (const qx::AutomationError& e) {
            EXPECT_TRUE(e.is(qx::ErrorCode::InvalidArgument)) << e.number();
            EXPECT_NE(e.description().find(why), std::string::npos) << e.description();
        }
    };
    expectRefused([] { OutByte(0x378, 0x03); }, "not claimed");
    expectRefused([] { InByte(0x379); }, "not claimed");

    ASSERT_EQ(ClaimParallelPort(1, -1), 1);
    // The control register at base + 2 reads back the value written to it.
    OutByte(0x37A, 0x0C);
    EXPECT_EQ(InByte(0x37A), 0x0C);
    // 0x37B is one past port 1's registers, and 0xCF8 belongs to no port.
    expectRefused([] { OutByte(0x37B, 0); }, "not a parallel-port register");
    expectRefused([] { InByte(0xCF8); }, "not a parallel-port register");

    EXPECT_EQ(ReleaseParallelPort(1), 1);
    // The second release fails because the port was already released.
    EXPECT_EQ(ReleaseParallelPort(1), 0);
    expectRefused([] { InByte(0x37A); }, "not claimed");
    // The control register keeps 0x0C after the release; releasing does not reset the port.
    EXPECT_EQ(kit().port(1)->control(), 0x0C);

    // Without claims, access works directly, but only to addresses that are port registers.
    kit().setClaimRequired(false);  // the Windows 95 family: no claims, direct access
    OutByte(0x37A, 0x04);
    EXPECT_EQ(InByte(0x37A), 0x04);
    expectRefused([] { OutByte(0x3BC, 0); }, "not a parallel-port register");
}

TEST_F(Kit, TracesEveryAccessWithAddressAndValue)
{
    kit().trace().clear();
    ClaimParallelPort(1, -1);
    OutByte(0x378, 0x1F3);  // the low byte goes out
    const int32_t status = InByte(0x379);
    ReleaseParallelPort(1);
    // Each entry holds the operation, the port, the address and the value. A claim or release is
    // recorded at the port's base with 1 for success.
    const std::vector<PortAccess> expected = {{Op::Claim, 1, 0x378, 1},
                                              {Op::Out, 0, 0x378, 0xF3},
                                              {Op::In, 0, 0x379, static_cast<uint8_t>(status)},
                                              {Op::Release, 1, 0x378, 1}};
    EXPECT_EQ(kit().trace().entries(), expected);
    // The text form prints the address and value in hex with no prefix, one access per line.
    EXPECT_EQ(formatTrace(kit().trace().entries()), "claim 1 ok\nout 378 F3\nin 379 38\nrelease 1\n");
    kit().trace().clear();
    EXPECT_EQ(kit().trace().size(), 0u);
}

TEST(PortTrace, KeepsTheNewestEntriesInOrderWhenFull)
{
    PortTrace trace;
    // Five more entries than the trace holds: the five oldest, addresses 0 to 4, must be dropped.
    const size_t total = PortTrace::kCapacity + 5;
    for (size_t i = 0; i < total; ++i) trace.record({Op::Out, 0, static_cast<uint16_t>(i), 0});
    const auto entries = trace.entries();
    ASSERT_EQ(entries.size(), PortTrace::kCapacity);
    EXPECT_EQ(entries.front().address, 5u);
    EXPECT_EQ(entries.back().address, static_cast<uint16_t>(total - 1));
    // Consecutive addresses prove that no entry was lost or reordered inside the kept window.
    for (size_t i = 1; i < entries.size(); ++i)
        ASSERT_EQ(static_cast<uint16_t>(entries[i].address - entries[i - 1].address), 1) << i;
}

TEST_F(Kit, RefusedClaimsLeaveThePortUnusable)
{
    // refuseClaims(1) refuses a single claim; refuseClaims() with no count refuses until
    // acceptClaims.
    kit().refuseClaims(1);
    EXPECT_EQ(ClaimParallelPort(1, -1), 0);
    EXPECT_THROW(OutByte(0x378, 0), qx::AutomationError);
    EXPECT_EQ(ClaimParallelPort(1, -1), 1);  // only the one was refused
    ReleaseParallelPort(1);

    kit().refuseClaims();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ClaimParallelPort(1, -1), 0);
    kit().acceptClaims();
    EXPECT_EQ(ClaimParallelPort(1, -1), 1);
    EXPECT_EQ(ClaimParallelPort(2, -1), 0);  // no such port
    // Seven claims in all: one refused, one granted, three refused, one granted, and the one for
    // port 2.
    EXPECT_EQ(kit().trace().count(Op::Claim), 7u);
    EXPECT_NE(formatTrace(kit().trace().entries()).find("claim 1 refused\n"), std::string::npos);
}

TEST_F(Kit, MissingKitFailsEveryFunctionAsALibraryThatCannotBeLoaded)
{
    // Port 1 is claimed first, so any failure of the byte calls below can only come from the
    // missing kit.
    ClaimParallelPort(1, -1);
    kit().setMissing(true);
    const std::vector<std::function<void()>> calls = {
        [] { GetParallelPortCount(); },
        [] {
            int32_t record[3] = {12, 0, 0};
            GetParallelPortInfo(1, record);
        },
        [] { ClaimParallelPort(1, -1); },
        [] { ReleaseParallelPort(1); },
        [] { OutByte(0x378, 0); },
        [] { InByte(0x379); },
    };
    // Every function, queries included, must throw LibraryNotLoadable.
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            calls[i]();
            ADD_FAILURE() << "call " << i << " did not fail";
        } catch (const qx::AutomationError& e) {
            EXPECT_TRUE(e.is(qx::ErrorCode::LibraryNotLoadable)) << i;
        }
    }
    // Once the kit is back, the functions work again and report the default single port.
    kit().setMissing(false);
    EXPECT_EQ(GetParallelPortCount(), 1);
}

}  // namespace
