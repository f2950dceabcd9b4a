// Line checks on the simulated board: a transfer whose check fails is run again from its START
// after a random back-off, gives up after MaxArbitrationDenials back-offs with event 2, and
// always lets go of the port; WaitAck waits for a device to pull SDA low.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_board_fixture.h"

namespace qx::comport {
namespace {

using testing::BusEventRecord;
using testing::SimBoardFixture;
using testing::wiringName;
using sim::Wiring;

constexpr Wiring kWirings[] = {Wiring::Plain, Wiring::Inverted};

std::string giveUpText(int attempts)
{
    return "Arbitration Error, another device is using the SMBus.  " + std::to_string(attempts) +
           " communication attempts were interrupted";
}

// A transfer and what it gives back (0 when it returns nothing).
struct Transfer {
    const char* name;
    std::function<int(SimBoardFixture&)> run;
};

int noValue(const std::function<void()>& f)
{
    f();
    return 0;
}

const std::vector<Transfer>& byteAndWordTransfers()
{
    static const std::vector<Transfer> transfers = {
        {"PortRead", [](SimBoardFixture& f) { return int(f.protocol->PortRead(0x5C, 0x3E)); }},
        {"PortRead, repeated START",
         [](SimBoardFixture& f) {
             f.protocol->RepeatedStart(true);
             return int(f.protocol->PortRead(0x5C, 0x3E));
         }},
        {"PortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->PortWrite(0x5C, 0x67, 0x3C); }); }},
        {"ReadWord", [](SimBoardFixture& f) { return int(f.protocol->ReadWord(0x5C, 0x3E)); }},
        {"WriteWord", [](SimBoardFixture& f) { return noValue([&] { f.protocol->WriteWord(0x5C, 0x6A, 0x1234); }); }},
        {"ShortRead", [](SimBoardFixture& f) { return int(f.protocol->ShortRead(0x90)); }},
        {"ShortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->ShortWrite(0x90, 0x85); }); }},
    };
    return transfers;
}

// SCL held low: three back-offs of floor(r * 10) ms for r = 0.25, 0.55, 0.95, then event 2 with
// the number of attempts, the lines set idle and the port let go; nothing was read.
TEST(ArbitrationGiveUp, ByteAndWordTransfersBackOffThreeTimesThenRaiseEventTwo)
{
    for (Wiring wiring : kWirings) {
        for (const Transfer& t : byteAndWordTransfers()) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + t.name);
            SimBoardFixture f(wiring);
            f.protocol->ArbitrationOn(true);
            f.protocol->MaxArbitrationDenials(3);
            f.board->bus().setSclStuckLow(true);
            f.randoms = {0.25, 0.55, 0.95};
            f.clearRecords();

            EXPECT_EQ(t.run(f), 0);
            EXPECT_EQ(f.loop.waits(), (std::vector<int>{2, 5, 9}));
            EXPECT_EQ(f.randomsDrawn, 3);
            EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{2, giveUpText(3)}}));
            EXPECT_FALSE(f.engine->port.claimed);
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_FALSE(f.engine->bus.abortFlag);
            EXPECT_EQ(f.engine->bus.attemptCount, 0);
            // After the event the lines are set idle, in a claim of their own.
            const auto entries = f.trace().entries();
            ASSERT_GE(entries.size(), 3u);
            EXPECT_EQ(entries[entries.size() - 3].op, sim::PortAccess::Op::Claim);
            EXPECT_EQ(entries[entries.size() - 2].op, sim::PortAccess::Op::Out);
            EXPECT_EQ(entries[entries.size() - 1].op, sim::PortAccess::Op::Release);

            // Healthy again: the next transfer starts counting from zero and needs no back-off.
            f.board->bus().setSclStuckLow(false);
            f.clearRecords();
            EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0x41);
            EXPECT_TRUE(f.events.empty());
            EXPECT_EQ(f.randomsDrawn, 0);
        }
    }
}

TEST(ArbitrationGiveUp, NoRetryAllowedGivesUpAtTheFirstFailedCheck)
{
    for (int16_t allowed : {0, -1}) {
        SCOPED_TRACE(allowed);
        SimBoardFixture f(Wiring::Plain);
        f.protocol->ArbitrationOn(true);
        f.protocol->MaxArbitrationDenials(allowed);
        f.board->bus().setSdaStuckLow(true);
        f.clearRecords();
        EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0);
        EXPECT_EQ(f.randomsDrawn, 0);
        EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{2, giveUpText(0)}}));
        EXPECT_FALSE(f.kitHoldsThePort());
    }
}

// A message loop that makes the kit refuse every claim from its first turn on.
class ClaimsRefusedFromNowOn final : public host::MessageLoop {
public:
    explicit ClaimsRefusedFromNowOn(host::FakeClock& clock) : clock_(clock) {}
    void processEvents() override
    {
        sim::Machine::instance().parallelKit().refuseClaims(-1);
        clock_.advance(0.0010001);
    }

private:
    host::FakeClock& clock_;
};

TEST(ArbitrationGiveUp, PortLostDuringTheBackOffIsAGiveUpToo)
{
    SimBoardFixture f(Wiring::Plain);
    f.protocol->ArbitrationOn(true);
    f.board->bus().otherMasterHoldsSda(1);
    f.randoms = {0.45};
    f.clearRecords();
    ClaimsRefusedFromNowOn loop(f.host.clock);
    host::services().messageLoop = &loop;
    EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0);
    host::services().messageLoop = &f.loop;
    EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{2, giveUpText(1)}}));
    EXPECT_FALSE(f.kitHoldsThePort());
    EXPECT_EQ(f.engine->bus.attemptCount, 0);
}

// Another master holds SDA low for the first line check only: one back-off, then the transfer
// runs whole, with no event.
TEST(ArbitrationRetry, ConflictOnTheFirstCheckOnlyCostsOneBackOff)
{
    const struct {
        const char* name;
        std::function<int(SimBoardFixture&)> run;
        int expected;
        std::function<bool(SimBoardFixture&)> reached;
    } cases[] = {
        {"PortRead", [](SimBoardFixture& f) { return int(f.protocol->PortRead(0x5C, 0x3E)); }, 0x41, nullptr},
        {"PortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->PortWrite(0x5C, 0x67, 0x3C); }); }, 0,
         [](SimBoardFixture& f) { return f.board->chip().peek(0x67) == 0x3C; }},
        {"ShortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->ShortWrite(0x92, 0x5A); }); }, 0,
         [](SimBoardFixture& f) { return f.board->switchState(0x92) == 0x5A; }},
        {"ReadWord", [](SimBoardFixture& f) { return int(f.protocol->ReadWord(0x5C, 0x3E)); }, 0x4141, nullptr},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            f.protocol->ArbitrationOn(true);
            f.board->bus().otherMasterHoldsSda(1);
            f.randoms = {0.35};
            f.clearRecords();
            EXPECT_EQ(c.run(f), c.expected);
            if (c.reached) {
                EXPECT_TRUE(c.reached(f));
            }
            EXPECT_EQ(f.loop.waits(), std::vector<int>{3});
            EXPECT_TRUE(f.events.empty());
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_EQ(f.engine->bus.attemptCount, 0);
        }
    }
}

TEST(ArbitrationRetry, ChecksOffLetADeviceHoldingSdaSpoilTheTransferSilently)
{
    SimBoardFixture f(Wiring::Plain);
    f.board->bus().setSdaStuckLow(true);
    f.clearRecords();
    EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0x00);
    f.protocol->PortWrite(0x5C, 0x67, 0x3C);
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.randomsDrawn, 0);
    EXPECT_TRUE(f.loop.turnsAt.empty());
}

// WaitAck after an address byte: the device's acknowledge ends the wait (after as many polls as
// it is late); with nobody there the wait ends after its timeout. The port is let go unless it
// was held before.
TEST(WaitAck, WaitsForTheDeviceToPullSdaLow)
{
    const struct {
        const char* name;
        bool held;
        uint8_t address;
        int lateReads;
        bool acknowledged;
        size_t turns;
    } cases[] = {
        {"held, device at once", true, 0x90, 0, true, 0},
        {"held, device 5 polls late", true, 0x90, 5, true, 5},
        {"held, nobody", true, 0x50, 0, false, 1000},
        {"not held, device at once", false, 0x90, 0, true, 0},
        {"not held, device 7 polls late", false, 0x90, 7, true, 7},
        {"not held, nobody", false, 0x50, 0, false, 1000},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            f.board->bus().acknowledgeLate(c.lateReads);
            if (c.held) f.printer->LockPortOpen(true);
            f.protocol->StartBit();
            float address = c.address;
            f.protocol->WriteData(address);
            f.loop.turnsAt.clear();
            const double t0 = f.host.clock.monotonicSeconds();

            EXPECT_EQ(f.protocol->WaitAck(1), c.acknowledged);
            EXPECT_EQ(f.loop.turnsAt.size(), c.turns);
            if (!c.acknowledged) {
                EXPECT_GT(f.host.clock.monotonicSeconds() - t0, 1.0);
            }
            EXPECT_EQ(f.kitHoldsThePort(), c.held);
            EXPECT_EQ(f.printer->LockPortOpen(), c.held);
            f.protocol->StopBit();
            EXPECT_EQ(f.board->log(f.board->switchDevice(0)).text(), c.address == 0x90 ? "S A90+ P" : "");
            EXPECT_TRUE(f.busIdle());
        }
    }
}

}  // namespace
}  // namespace qx::comport
