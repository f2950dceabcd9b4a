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

// Each test repeats its cases under both Wiring values, so every expectation must hold whatever
// the wiring.
constexpr Wiring kWirings[] = {Wiring::Plain, Wiring::Inverted};

// The exact give-up text; attempts is the number of back-offs made: 3 with
// MaxArbitrationDenials(3), 0 when no retry is allowed, and 1 when the port is lost during the
// first back-off.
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

// Lets a transfer that returns nothing fill the int-returning run slot; 0 is also what the give-up
// test expects of every transfer.
int noValue(const std::function<void()>& f)
{
    f();
    return 0;
}

// Every transfer that reports a give-up through event 2.
const std::vector<Transfer>& reportingTransfers()
{
    // Built once; each lambda takes the fixture it runs on, so every case gets a fresh board. Both
    // START styles and block transfers with PEC are in the list.
    static const std::vector<Transfer> transfers = {
        {"PortRead", [](SimBoardFixture& f) { return int(f.protocol->PortRead(0x5C, 0x3E)); }},
        {"PortRead, repeated START",
         [](SimBoardFixture& f) {
             // With repeated START the read is one frame, as the healthy-bus log "S A5C+ W3E+ S
             // A5D+ R41- P" shows.
             f.protocol->RepeatedStart(true);
             return int(f.protocol->PortRead(0x5C, 0x3E));
         }},
        {"PortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->PortWrite(0x5C, 0x67, 0x3C); }); }},
        {"ReadWord", [](SimBoardFixture& f) { return int(f.protocol->ReadWord(0x5C, 0x3E)); }},
        {"WriteWord", [](SimBoardFixture& f) { return noValue([&] { f.protocol->WriteWord(0x5C, 0x6A, 0x1234); }); }},
        {"ShortRead", [](SimBoardFixture& f) { return int(f.protocol->ShortRead(0x90)); }},
        {"ShortWrite", [](SimBoardFixture& f) { return noValue([&] { f.protocol->ShortWrite(0x90, 0x85); }); }},
        {"BlockRead",
         [](SimBoardFixture& f) {
             f.protocol->DeviceAddress(0xB0);
             f.protocol->UsePEC(true);
             f.protocol->BlockRead(0, 0);
             // Index 2 holds the first data byte of a block read, as the healthy-bus test compares
             // data[2 + i] with the device's bytes; after a give-up it must be 0.
             return int(f.protocol->GetBlockReadData().int16Array()[2]);
         }},
        {"BlockWrite",
         [](SimBoardFixture& f) {
             f.protocol->DeviceAddress(0xB0);
             f.protocol->UsePEC(true);
             // The data start at index 3: BlockWrite(2, {0, 0, 0, 0x11, 0x22}) writes 0x11 and
             // 0x22 in the healthy-bus test, so this writes the single byte 0x77.
             return noValue([&] { f.protocol->BlockWrite(1, std::vector<int16_t>{0, 0, 0, 0x77}); });
         }},
    };
    return transfers;
}

// SCL held low: three back-offs of floor(r * 10) ms for r = 0.25, 0.55, 0.95, then event 2 with
// the number of attempts, the lines set idle and the port let go; nothing was read.
TEST(ArbitrationGiveUp, TransfersBackOffThreeTimesThenRaiseEventTwo)
{
    for (Wiring wiring : kWirings) {
        for (const Transfer& t : reportingTransfers()) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + t.name);
            SimBoardFixture f(wiring);
            f.protocol->ArbitrationOn(true);
            f.protocol->MaxArbitrationDenials(3);
            // With SCL stuck low every line check fails, so each attempt ends in a back-off until
            // the limit of 3 is used up.
            f.board->bus().setSclStuckLow(true);
            // The back-offs come out as floor(0.25 * 10) = 2, floor(0.55 * 10) = 5 and floor(0.95
            // * 10) = 9 ms, the waits checked below.
            f.randoms = {0.25, 0.55, 0.95};
            // Cleared after setup, so that only the transfer's own waits, draws, events and trace
            // entries are counted.
            f.clearRecords();

            EXPECT_EQ(t.run(f), 0);
            EXPECT_EQ(f.loop.waits(), (std::vector<int>{2, 5, 9}));
            // One random per back-off; a fourth draw would mean a retry beyond
            // MaxArbitrationDenials.
            EXPECT_EQ(f.randomsDrawn, 3);
            EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{2, giveUpText(3)}}));
            // The library's claim and the kit's hold must both be gone after a give-up, with the
            // abort flag down and the attempt count reset to 0.
            EXPECT_FALSE(f.engine->port.claimed);
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_FALSE(f.engine->bus.abortFlag());
            EXPECT_EQ(f.engine->bus.attemptCount(), 0);
            // After the event the lines are set idle, in a claim of their own.
            const auto entries = f.trace().entries();
            ASSERT_GE(entries.size(), 3u);
            // The last three accesses are Claim, Out and Release: setting the lines idle claims
            // and releases the port by itself, after the transfer's own claim has ended.
            EXPECT_EQ(entries[entries.size() - 3].op, sim::PortAccess::Op::Claim);
            EXPECT_EQ(entries[entries.size() - 2].op, sim::PortAccess::Op::Out);
            EXPECT_EQ(entries[entries.size() - 1].op, sim::PortAccess::Op::Release);

            // Healthy again: the next transfer starts counting from zero and needs no back-off.
            f.board->bus().setSclStuckLow(false);
            f.clearRecords();
            // Same fixture, bus freed: register 0x3E reads 0x41 with no event and no random drawn,
            // so no attempt count is left over from the give-up.
            EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0x41);
            EXPECT_TRUE(f.events.empty());
            EXPECT_EQ(f.randomsDrawn, 0);
        }
    }
}

// The memory frames give up the same way, silently.
TEST(ArbitrationGiveUp, MemoryFramesBackOffThreeTimesThenReturnWithoutAnEvent)
{
    for (Wiring wiring : kWirings) {
        SCOPED_TRACE(wiringName(wiring));
        SimBoardFixture f(wiring);
        // Stored at 0x0123 so that the read after recovery, ReadByte(0x01, 0x23), has a non-zero
        // value to find.
        f.board->eeprom().set(0x0123, 0x5A);
        f.protocol->ArbitrationOn(true);
        f.protocol->MaxArbitrationDenials(3);
        f.eeprom->DeviceAddress(0xA0);
        f.board->bus().setSclStuckLow(true);
        f.randoms = {0.25, 0.55, 0.95};
        f.clearRecords();
        // During the give-up the read returns 0 and, unlike the protocol transfers, raises no
        // event.
        EXPECT_EQ(f.eeprom->ReadByte(0x01, 0x23), 0);
        EXPECT_EQ(f.loop.waits(), (std::vector<int>{2, 5, 9}));
        EXPECT_TRUE(f.events.empty());
        EXPECT_FALSE(f.kitHoldsThePort());
        EXPECT_EQ(f.engine->bus.attemptCount(), 0);

        f.board->bus().setSclStuckLow(false);
        f.clearRecords();
        EXPECT_EQ(f.eeprom->ReadByte(0x01, 0x23), 0x5A);
        EXPECT_EQ(f.randomsDrawn, 0);
    }
}

TEST(ArbitrationGiveUp, NoRetryAllowedGivesUpAtTheFirstFailedCheck)
{
    // Both 0 and -1 allow no back-off: the first failed check gives up with 0 attempts and draws
    // no random.
    for (int16_t allowed : {0, -1}) {
        SCOPED_TRACE(allowed);
        SimBoardFixture f(Wiring::Plain);
        f.protocol->ArbitrationOn(true);
        f.protocol->MaxArbitrationDenials(allowed);
        // SDA stuck low instead of SCL makes the check fail just the same.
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
    // Runs on each turn of the message loop during the back-off, so the retry after it cannot get
    // the port.
    void processEvents() override
    {
        sim::Machine::instance().parallelKit().refuseClaims(-1);
        // Moves the fake clock on by just over a millisecond each turn, so the back-off's wait
        // ends without real time passing.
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
    // floor(0.45 * 10) gives a 4 ms back-off, during which claims start to be refused.
    f.randoms = {0.45};
    f.clearRecords();
    ClaimsRefusedFromNowOn loop(f.host.clock);
    // The swapped loop is put back right after the read, so later host calls go through the
    // fixture's loop again.
    host::services().messageLoop = &loop;
    EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0);
    host::services().messageLoop = &f.loop;
    // Losing the port after one back-off counts as a give-up with 1 attempt.
    EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{2, giveUpText(1)}}));
    EXPECT_FALSE(f.kitHoldsThePort());
    EXPECT_EQ(f.engine->bus.attemptCount(), 0);
}

// Another master holds SDA low for the first line check only: one back-off, then the transfer
// runs whole, with no event.
TEST(ArbitrationRetry, ConflictOnTheFirstCheckOnlyCostsOneBackOff)
{
    const struct {
        const char* name;
        std::function<int(SimBoardFixture&)> run;
        int expected;
        // When set, confirms that the write reached the device; reads are checked by their value
        // alone.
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
            // Another master holds SDA for the first line check only; the retry then finds the bus
            // free.
            f.board->bus().otherMasterHoldsSda(1);
            // floor(0.35 * 10) = 3 ms, the single wait expected below.
            f.randoms = {0.35};
            f.clearRecords();
            EXPECT_EQ(c.run(f), c.expected);
            if (c.reached) {
                EXPECT_TRUE(c.reached(f));
            }
            EXPECT_EQ(f.loop.waits(), std::vector<int>{3});
            EXPECT_TRUE(f.events.empty());
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_EQ(f.engine->bus.attemptCount(), 0);
        }
    }
}

// Arbitration is off by default: a stuck SDA makes the read give 0x00 and the write go through
// unchecked, with no event, no random and no loop turn.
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

// With the checks on, a healthy bus passes every check of every transfer in both wirings: the
// data are right, no back-off is made and no event is raised.
TEST(ArbitrationHealthyBus, EveryTransferPassesItsChecks)
{
    const struct {
        const char* name;
        std::function<void(SimBoardFixture&)> run;
        std::function<void(SimBoardFixture&)> check;
    } cases[] = {
        {"PortWrite, PortRead",
         [](SimBoardFixture& f) {
             f.protocol->PortWrite(0x5C, 0x67, 0x3C);
             EXPECT_EQ(f.protocol->PortRead(0x5C, 0x67), 0x3C);
         },
         [](SimBoardFixture& f) {
             // S is a START, A an address byte, W a written and R a read byte, + an acknowledge
             // and - none, P a STOP; the read without repeated START sets the pointer in one frame
             // and reads in the next.
             EXPECT_EQ(f.board->log(f.board->chip()).text(), "S A5C+ W67+ W3C+ P S A5C+ W67+ P S A5D+ R3C- P");
         }},
        {"PortRead, repeated START",
         [](SimBoardFixture& f) {
             f.protocol->RepeatedStart(true);
             EXPECT_EQ(f.protocol->PortRead(0x5C, 0x3E), 0x41);
         },
         [](SimBoardFixture& f) { EXPECT_EQ(f.board->log(f.board->chip()).text(), "S A5C+ W3E+ S A5D+ R41- P"); }},
        {"WriteWord, ReadWord",
         [](SimBoardFixture& f) {
             f.protocol->WriteWord(0x5C, 0x6A, 0x1234);
             // Both bytes read back as 0x34, as the log's R34+ R34- shows, so the word is 0x34 *
             // 256 + 0x34.
             EXPECT_EQ(f.protocol->ReadWord(0x5C, 0x6A), 0x34 * 256 + 0x34);
         },
         [](SimBoardFixture& f) {
             EXPECT_EQ(f.board->log(f.board->chip()).text(),
                       "S A5C+ W6A+ W12+ W34+ P S A5C+ W6A+ P S A5D+ R34+ R34- P");
         }},
        {"ShortWrite, ShortRead",
         [](SimBoardFixture& f) {
             f.protocol->ShortWrite(0x96, 0xA5);
             EXPECT_EQ(f.protocol->ShortRead(0x96), 0xA5);
         },
         [](SimBoardFixture& f) {
             EXPECT_EQ(f.board->log(f.board->switchDevice(3)).text(), "S A96+ WA5+ P S A97+ RA5- P");
         }},
        {"BlockWrite and BlockRead with PEC",
         [](SimBoardFixture& f) {
             f.protocol->DeviceAddress(0xB0);
             f.protocol->UsePEC(true);
             // Count 2 with the data from index 3, so the device must record exactly 0x11, 0x22.
             f.protocol->BlockWrite(2, std::vector<int16_t>{0, 0, 0, 0x11, 0x22});
             EXPECT_TRUE(f.protocol->PECOK());
             // Reset so that the PECOK seen after BlockRead comes from the read alone.
             f.protocol->PECOK(false);
             f.protocol->BlockRead(0, 0);
             EXPECT_TRUE(f.protocol->PECOK());
         },
         [](SimBoardFixture& f) {
             EXPECT_EQ(f.board->blockDevice().written(), (std::vector<uint8_t>{0x11, 0x22}));
             const auto data = f.protocol->GetBlockReadData().int16Array();
             // The block read's 32 data bytes start at index 2.
             for (size_t i = 0; i < 32; ++i) EXPECT_EQ(data[2 + i], f.board->blockDevice().readData()[i]) << i;
         }},
        {"BlockWrite and BlockRead without PEC",
         [](SimBoardFixture& f) {
             f.protocol->DeviceAddress(0xB0);
             f.protocol->BlockWrite(1, std::vector<int16_t>{0, 0, 0, 0x33});
             f.protocol->BlockRead(0, 0);
         },
         [](SimBoardFixture& f) {
             EXPECT_EQ(f.board->blockDevice().written(), (std::vector<uint8_t>{0x33}));
             const auto data = f.protocol->GetBlockReadData().int16Array();
             for (size_t i = 0; i < 32; ++i) EXPECT_EQ(data[2 + i], f.board->blockDevice().readData()[i]) << i;
         }},
        {"memory frames",
         [](SimBoardFixture& f) {
             f.eeprom->DeviceAddress(0xA0);
             f.eeprom->WriteByte(0x01, 0x23, 0x5A);
             EXPECT_EQ(f.eeprom->ReadByte(0x01, 0x23), 0x5A);
             f.eeprom->SetAddress(0x02, 0x00);
             f.eeprom->SetEEPROMAddress(0x03, 0x00);
             EXPECT_FALSE(f.eeprom->PageErase(0x80, 0x04, 0x00));
             f.eeprom->SingleCommand(0xA0, 0x11);
         },
         [](SimBoardFixture& f) {
             // Each memory read writes its two address bytes in one frame and reads in a separate
             // one, as PortRead does.
             EXPECT_EQ(f.board->log(f.board->eeprom()).text(),
                       "S AA0+ W01+ W23+ W5A+ P S AA0+ W01+ W23+ P S AA1+ R5A- P S AA0+ W02+ W00+ P "
                       "S AA0+ W03+ W00+ P S AA0+ W80+ W04+ W00+ P S AA0+ W11+ P");
         }},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            f.protocol->ArbitrationOn(true);
            c.run(f);
            c.check(f);
            EXPECT_TRUE(f.events.empty());
            // No random drawn means no check failed on the healthy bus.
            EXPECT_EQ(f.randomsDrawn, 0);
            EXPECT_FALSE(f.kitHoldsThePort());
            // Every transfer must leave the port released and both lines idle.
            EXPECT_TRUE(f.busIdle());
        }
    }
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
        // Number of polls before the device acknowledges; it should equal the loop turns counted
        // on 924.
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
            // A held port stays claimed across StartBit, WriteData and WaitAck; without the hold
            // each call claims and releases on its own.
            if (c.held) f.printer->LockPortOpen(true);
            f.protocol->StartBit();
            // WriteData is given a float variable, so the byte address is converted into one
            // first.
            float address = c.address;
            f.protocol->WriteData(address);
            // Cleared so that only WaitAck's own polls are counted.
            f.loop.turnsAt.clear();
            const double t0 = f.host.clock.monotonicSeconds();

            EXPECT_EQ(f.protocol->WaitAck(1), c.acknowledged);
            EXPECT_EQ(f.loop.turnsAt.size(), c.turns);
            if (!c.acknowledged) {
                EXPECT_GT(f.host.clock.monotonicSeconds() - t0, 1.0);
            }
            // The kit still holds the port after WaitAck only when LockPortOpen held it before.
            EXPECT_EQ(f.kitHoldsThePort(), c.held);
            EXPECT_EQ(f.printer->LockPortOpen(), c.held);
            f.protocol->StopBit();
            // switchDevice(0) answers 0x90; a frame sent to 0x50 leaves its log empty.
            EXPECT_EQ(f.board->log(f.board->switchDevice(0)).text(), c.address == 0x90 ? "S A90+ P" : "");
            EXPECT_TRUE(f.busIdle());
        }
    }
}

}  // namespace
}  // namespace qx::comport
