// The bit-banged SMBus engine on a recording port: line values, the exact write, check and pause
// order of every primitive and transfer, the bytes on the bus, pauses, settings and the rule that
// one transfer cannot start inside another.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/errors.h"
#include "comport/src/engine.h"
#include "comport/src/objects.h"
#include "comport/tests/bus_test_access.h"
#include "recording_kit.h"
#include "tests/support/error_of.h"

namespace qx::comport {
namespace {

using testing::busTokens;
using testing::countTrace;
using testing::KitCall;
using testing::lineTrace;
using testing::RecordingKit;
using testing::TraceCounts;
using testing::TraceLoop;
using qx::testing::errorOf;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before InitialiseProtocol and before any pause runs, because each pause turns
        // the host message loop, and only this loop records those turns in the kit's calls.
        host::services().messageLoop = &loop;
        engine.InitialiseProtocol();
        // Clearing after initialisation keeps the protocol's own start-up kit calls out of every
        // trace and count the tests compare.
        kit->clearCalls();
    }

    // Sets the engine's DataInverted flag and the kit's wiring model together, so the levels the
    // engine writes and the levels the kit reads back agree. Plain wiring means DataInverted
    // False. Setting only one side would make every read disagree with what was driven.
    void useTable(bool plain)
    {
        engine.bus.SetDataInverted(plain ? kFalse : kTrue);
        kit->plainWiring = plain;
    }
    // Every BitDelayWait becomes one marked message-loop turn ("D").
    void pausesAsTurns()
    {
        // With RelativeDelayOn, a pause runs Delay message-loop turns, rounded up, so a Delay of
        // 1.0 gives exactly one marked turn per pause.
        engine.bus.settings.RelativeDelayOn = true;
        engine.bus.settings.Delay = 1.0f;
    }
    std::string trace() const
    {
        // Decodes the recorded data writes with the engine's current table and stay-high mask. It
        // must be read before either setting changes, or the letters come out wrong.
        return lineTrace(kit->calls, engine.bus.lineTable(), engine.bus.settings.BitsToStayHigh);
    }
    // Decodes the same calls into frames, for example "S 5C n 3E n A5 n P". In these frames
    // ReadWord's master acknowledge between its two bytes shows as "a", and every other
    // acknowledge bit shows as "n".
    std::string bus() const { return busTokens(kit->calls, kit->plainWiring); }
    // Only Out calls to port 0x378 are kept, in call order. Status reads, claims and releases are
    // left out, so the vector holds exactly the data bytes written.
    std::vector<int32_t> dataWrites() const
    {
        std::vector<int32_t> v;
        for (const auto& c : kit->calls)
            if (c.kind == KitCall::Out && c.a == 0x378) v.push_back(c.v);
        return v;
    }

    // Members are built in declaration order. The kit must exist before the loop that binds *kit,
    // and enginePtr must exist before the engine reference taken from it.
    host::ScopedHostServices host;
    std::shared_ptr<RecordingKit> kit = std::make_shared<RecordingKit>();
    TraceLoop loop{*kit, &host.clock};
    std::shared_ptr<Engine> enginePtr = std::make_shared<Engine>(kit);
    Engine& engine = *enginePtr;
};

// ---- Line values ---------------------------------------------------------------------------------

TEST_F(EngineTest, LineStatesDriveTheTableValuesWithTheBitsToStayHigh)
{
    // With BitsToStayHigh 0xF0, every write keeps the high nibble set. Plain wiring drives Idle
    // 0xF3, SDA low 0xF1 and both low 0xF0. Inverted wiring flips the two low bits: 0xF0, 0xF2 and
    // 0xF3. STOP steps through both-low, SDA-low, idle, and START steps through the reverse.
    const struct {
        bool plain;
        std::vector<int32_t> stop, start;
    } cases[] = {
        {true, {0xF0, 0xF1, 0xF3}, {0xF3, 0xF1, 0xF0}},
        {false, {0xF3, 0xF2, 0xF0}, {0xF0, 0xF2, 0xF3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain ? "plain" : "inverted");
        useTable(c.plain);
        // The mask is written straight into settings, not through SetBitsToStayHigh, so nothing is
        // sent to the port until the primitive runs.
        engine.bus.settings.BitsToStayHigh = 0xF0;
        kit->clearCalls();
        // RunPrimitive puts a claim and a release around a lone primitive. A primitive called on
        // its own has no transfer to claim the port for it.
        engine.bus.RunPrimitive([&] { engine.bus.SendStopBit(); });
        EXPECT_EQ(dataWrites(), c.stop);
        kit->clearCalls();
        engine.bus.RunPrimitive([&] { engine.bus.SendStartBit(); });
        EXPECT_EQ(dataWrites(), c.start);
    }
}

// The line interface against the kit's own model of the wiring: every state drives, and reads
// back, the levels written out here; status bits outside the lines are left out of every read.
TEST_F(EngineTest, LinesReadBackTheLevelsTheyDrive)
{
    const struct {
        LineState state;
        bool sclHigh, sdaHigh;
    } levels[] = {
        {LineIdle, true, true},
        {LineSdaLow, true, false},
        {LineBothLow, false, false},
        {LineSclLow, false, true},
    };
    // Holds the port open, so the direct PortLines calls below act on a held port even though they
    // run outside any transfer.
    engine.port.SetLockPortOpen(true);
    // 0xC7 sets noise bits in every status read. sclHigh, sdaHigh and show must mask them away, or
    // the levels below would read wrong.
    kit->statusNoise = 0xC7;
    const uint8_t stayHigh = 0xF0;
    for (bool plain : {true, false}) {
        kit->plainWiring = plain;
        const LineTable table = plain ? LineTable::plain() : LineTable::inverted();
        PortLines lines(engine.port, table, stayHigh);
        for (const auto& l : levels) {
            SCOPED_TRACE(std::string(plain ? "plain, state " : "inverted, state ") + std::to_string(l.state));
            lines.drive(l.state);
            // Whichever state is driven, the high nibble from stayHigh stays set in the latched
            // data byte.
            EXPECT_EQ(kit->latch(0x378) & 0xF0, 0xF0);
            EXPECT_EQ(lines.sclHigh(), l.sclHigh);
            // Both SDA status bits, the normal one and the VideoSoftware one, must follow the
            // driven SDA level.
            EXPECT_EQ(lines.sdaHigh(kSdaStatusBit), l.sdaHigh);
            EXPECT_EQ(lines.sdaHigh(kVideoSdaStatusBit), l.sdaHigh);
            // show is true for the driven state alone, so each of the four states must be told
            // apart from the other three.
            for (const auto& other : levels) EXPECT_EQ(lines.show(other.state), other.state == l.state);
        }
    }
    EXPECT_TRUE(kit->faults.empty());
}

// ---- Golden traces ---------------------------------------------------------------------------------

// The primitives' sequences, "r" for a line check (only with ArbitrationOn) or a data sample.
struct Sequences {
    bool checks;
    std::string r() const { return checks ? " r" : ""; }
    // START: SDA falls while SCL is high, then SCL falls. Each of the two transitions is checked
    // when checks are on.
    std::string start() const { return "I" + r() + " D S" + r() + " D B"; }
    // STOP is the reverse of START: SDA rises while SCL is high, then both lines end idle.
    std::string stop() const { return "B D S" + r() + " D I" + r(); }
    // From both low, SDA is released with SCL still low and then checked twice. After that SCL
    // rises to idle.
    std::string preStart() const { return "B D C" + r() + " C" + r() + " D I" + r(); }
    // ClockAck releases SDA, raises SCL for the acknowledge clock, then lowers SCL and drives SDA
    // low again. SendNAck is the same sequence without the leading pause.
    std::string ack() const { return "D C I" + r() + " D C B"; }
    std::string nack() const { return "C I" + r() + " D C B"; }
    // Master acknowledge: SDA is held low for one full SCL pulse.
    std::string mack() const { return "B S" + r() + " D B"; }
    // Bits go most significant first. A 0 bit keeps SDA low under the clock (B S B). A 1 bit
    // releases SDA (C I C). The SCL-low check after bit 0 of a 1 is dropped, which the golden
    // trace below shows at its end.
    std::string out(uint8_t value) const
    {
        std::string s;
        for (int bit = 7; bit >= 0; --bit) {
            if (!s.empty()) s += ' ';
            if (((value >> bit) & 1) == 0) s += "D B S" + r() + " D B B";
            else s += "D C" + r() + " D I" + r() + " D C" + (bit ? r() : "") + " D B";
        }
        return s;
    }
    // Starts from both low. Each of the 8 bits releases SDA with SCL low, raises SCL, pauses,
    // samples the data and lowers SCL again.
    std::string in() const
    {
        std::string s = "B";
        for (int i = 0; i < 8; ++i) s += " D C I" + r() + " D r C";
        return s;
    }
};

// Empty parts are skipped, so a piece that produces no text leaves no doubled space in the joined
// sequence.
std::string join(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!s.empty()) s += ' ';
        s += p;
    }
    return s;
}

TEST_F(EngineTest, WriteDataTraceFollowsEachBitExactly)
{
    // 0xA5 = 1010 0101; no SCL-low check after the last bit.
    const std::string golden =
        "D C r D I r D C r D B  D B S r D B B  D C r D I r D C r D B  D B S r D B B  "
        "D B S r D B B  D C r D I r D C r D B  D B S r D B B  D C r D I r D C D B";
    // The golden text separates bits with double spaces for reading. This loop collapses each run
    // of spaces to one, to match the single-spaced trace.
    std::string expected;
    for (char ch : golden)
        if (!(ch == ' ' && !expected.empty() && expected.back() == ' ')) expected += ch;

    SMBusProtocall protocol(enginePtr);
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "inverted");
        useTable(plain);
        pausesAsTurns();
        engine.bus.settings.ArbitrationOn = true;
        kit->clearCalls();
        float data = 0xA5;
        protocol.WriteData(data);
        // WriteData clocks one byte's bits between claim and release, with no START, STOP or
        // acknowledge around them.
        EXPECT_EQ(trace(), "claim " + expected + " release");
        // 32 writes are 4 per bit. 15 reads: each of the four 1 bits of 0xA5 has 3 checks and each
        // of the four 0 bits has 1, giving 16, less the check dropped after bit 0.
        EXPECT_EQ(countTrace(kit->calls), (TraceCounts{32, 15, 24}));
        EXPECT_TRUE(kit->faults.empty());
    }
}

TEST_F(EngineTest, TransferTracesFollowTheirSequences)
{
    struct Case {
        const char* name;
        bool repeatedStart;
        std::function<BitBangedBus::Result(Engine&)> run;
        std::function<std::string(const Sequences&)> sequence;
        // For ShortWrite: 3 START writes plus 32 per byte plus 4 per acknowledge, twice, plus 3
        // for STOP gives 78. Its reads are 2 + 12 + 1 + 13 + 1 + 2 = 31. In the read cases, the +8
        // and +16 are the in() data samples, which are taken with checks on or off.
        TraceCounts withChecks;  // data writes, status reads, pauses
    };
    const Case cases[] = {
        {"PortWrite",
         false,
         [](Engine& e) { return e.bus.PortWrite(0x5C, 0x3E, 0xA5); },
         [](const Sequences& q) {
             return join({q.start(), q.out(0x5C), q.ack(), q.out(0x3E), q.ack(), q.out(0xA5), q.ack(), q.stop()});
         },
         {114, 56, 84}},
        {"PortRead",
         false,
         [](Engine& e) { return e.bus.PortRead(0x5C, 0x3E); },
         [](const Sequences& q) {
             // Without RepeatedStart, the pointer write ends in a full STOP and a pause. The read
             // then starts afresh with address 0x5D, the write address with its low bit set. A
             // NACK ends the single byte read.
             return join({q.start(), q.out(0x5C), q.ack(), q.out(0x3E), q.ack(), q.stop(), "D", q.start(), q.out(0x5D),
                          q.ack(), q.in(), "D", q.nack(), "D", q.stop()});
         },
         {149, 71 + 8, 110}},
        {"PortRead with RepeatedStart",
         true,
         [](Engine& e) { return e.bus.PortRead(0x5C, 0x3E); },
         [](const Sequences& q) {
             // With RepeatedStart, the STOP and pause are replaced by releasing SDA with SCL low
             // and raising SCL, which leaves the lines idle for the next START.
             return join({q.start(), q.out(0x5C), q.ack(), q.out(0x3E), q.ack(), "C" + q.r() + " D I" + q.r(),
                          q.start(), q.out(0x5D), q.ack(), q.in(), "D", q.nack(), "D", q.stop()});
         },
         {148, 71 + 8, 108}},
        {"WriteWord",
         false,
         [](Engine& e) { return e.bus.WriteWord(0x5C, 0x20, 0x1234); },
         [](const Sequences& q) {
             return join({q.start(), q.out(0x5C), q.ack(), q.out(0x20), q.ack(), q.out(0x12), q.ack(), q.out(0x34),
                          q.ack(), q.stop()});
         },
         {150, 60, 96}},
        {"ReadWord",
         false,
         [](Engine& e) { return e.bus.ReadWord(0x5C, 0x20); },
         [](const Sequences& q) {
             // The first byte read is followed by a master acknowledge and the second by a NACK.
             // Unlike the single-byte reads, no extra pauses are placed around them.
             return join({q.start(), q.out(0x5C), q.ack(), q.out(0x20), q.ack(), q.stop(), q.start(), q.out(0x5D),
                          q.ack(), q.in(), q.mack(), q.in(), q.nack(), q.stop()});
         },
         {177, 72 + 16, 116}},
        {"ShortWrite",
         false,
         [](Engine& e) { return e.bus.ShortWrite(0x90, 0x85); },
         [](const Sequences& q) {
             return join({q.start(), q.out(0x90), q.ack(), q.out(0x85), q.ack(), q.stop()});
         },
         {78, 31, 50}},
        {"ShortRead",
         false,
         [](Engine& e) { return e.bus.ShortRead(0x90); },
         [](const Sequences& q) {
             return join({q.start(), q.out(0x91), q.ack(), q.in(), "D", q.nack(), "D", q.stop()});
         },
         {71, 27 + 8, 47}},
    };
    for (const auto& c : cases) {
        for (bool plain : {true, false}) {
            for (bool checks : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (plain ? ", plain" : ", inverted") +
                             (checks ? ", checks on" : ", checks off"));
                useTable(plain);
                pausesAsTurns();
                engine.bus.settings.ArbitrationOn = checks;
                engine.bus.settings.RepeatedStart = c.repeatedStart;
                kit->clearCalls();
                EXPECT_EQ(c.run(engine).outcome, BitBangedBus::Outcome::Done);
                EXPECT_EQ(trace(), "claim " + c.sequence(Sequences{checks}) + " release");
                // The counts are compared only with checks on. With checks off, the sequence
                // string already pins the trace.
                if (checks) {
                    EXPECT_EQ(countTrace(kit->calls), c.withChecks);
                }
                EXPECT_TRUE(kit->faults.empty());
                // Each transfer must leave the port unclaimed, whichever wiring and check mode it
                // ran in.
                EXPECT_FALSE(engine.port.claimed);
            }
        }
    }
}

TEST_F(EngineTest, StandalonePrimitivesClaimAroundTheirSequence)
{
    // Checks are on here, so every check shows as "r" and a misplaced read in any primitive is
    // caught.
    const Sequences q{true};
    const struct {
        const char* name;
        std::function<void()> run;
        std::string expected;
    } cases[] = {
        {"StartBit", [&] { engine.bus.SendStartBit(); }, q.start()},
        {"StopBit", [&] { engine.bus.SendStopBit(); }, q.stop()},
        {"PreStart", [&] { engine.bus.SendPreStart(); }, q.preStart()},
        {"Ack", [&] { engine.bus.ClockAck(); }, q.ack()},
        {"NAck", [&] { engine.bus.SendNAck(); }, q.nack()},
        {"MAck", [&] { engine.bus.SendMAck(); }, q.mack()},
        {"ReadData", [&] { engine.bus.ClockInByte(); }, q.in()},
    };
    pausesAsTurns();
    engine.bus.settings.ArbitrationOn = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit->clearCalls();
        engine.bus.RunPrimitive(c.run);
        EXPECT_EQ(trace(), "claim " + c.expected + " release");
    }
}

// ---- Bytes on the bus --------------------------------------------------------------------------------

TEST_F(EngineTest, TransfersPutTheirFramesOnTheBusInBothWirings)
{
    const struct {
        const char* name;
        bool repeatedStart;
        std::function<void(Engine&)> run;
        const char* bus;
    } cases[] = {
        {"PortWrite", false, [](Engine& e) { e.bus.PortWrite(0x5C, 0x3E, 0xA5); }, "S 5C n 3E n A5 n P"},
        {"PortRead", false, [](Engine& e) { e.bus.PortRead(0x5C, 0x3E); }, "S 5C n 3E n P S 5D n FF n P"},
        {"PortRead, repeated START", true, [](Engine& e) { e.bus.PortRead(0x5C, 0x3E); }, "S 5C n 3E n S 5D n FF n P"},
        {"WriteWord 0x1234", false, [](Engine& e) { e.bus.WriteWord(0x5C, 0x20, 0x1234); }, "S 5C n 20 n 12 n 34 n P"},
        {"WriteWord 2.5", false, [](Engine& e) { e.bus.WriteWord(0x5C, 0x20, 2.5f); }, "S 5C n 20 n 00 n 02 n P"},
        {"WriteWord 3.5", false, [](Engine& e) { e.bus.WriteWord(0x5C, 0x20, 3.5f); }, "S 5C n 20 n 00 n 04 n P"},
        {"WriteWord -2", false, [](Engine& e) { e.bus.WriteWord(0x5C, 0x20, -2.0f); }, "S 5C n 20 n FF n FE n P"},
        {"ReadWord", false, [](Engine& e) { e.bus.ReadWord(0x5C, 0x20); }, "S 5C n 20 n P S 5D n FF a FF n P"},
        {"ShortWrite", false, [](Engine& e) { e.bus.ShortWrite(0x90, 0x85); }, "S 90 n 85 n P"},
        {"ShortRead", false, [](Engine& e) { e.bus.ShortRead(0x90); }, "S 91 n FF n P"},
    };
    for (const auto& c : cases) {
        for (bool plain : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (plain ? ", plain" : ", inverted"));
            useTable(plain);
            engine.bus.settings.RepeatedStart = c.repeatedStart;
            kit->clearCalls();
            c.run(engine);
            EXPECT_EQ(bus(), c.bus);
            // A whole transfer, START through STOP and including a read's second START, runs under
            // a single claim and a single release.
            EXPECT_EQ(kit->count(KitCall::Claim), 1u);
            EXPECT_EQ(kit->count(KitCall::Release), 1u);
            EXPECT_TRUE(kit->faults.empty());
        }
    }
}

TEST_F(EngineTest, WriteWordOutsideTheIntegerRangeFailsBeforeTheBus)
{
    // 3e9 in either sign and NaN must be refused with Overflow before any kit call. After the
    // refusal the engine is not left busy.
    for (float v : {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN()}) {
        kit->clearCalls();
        EXPECT_TRUE(errorOf([&] { engine.bus.WriteWord(0x5C, 0x20, v); }).is(ErrorCode::Overflow)) << v;
        EXPECT_TRUE(kit->calls.empty());
        EXPECT_FALSE(engine.busy());
    }
}

// Status bytes that show the given bits on SDA, in the polarity of the table, on status bit
// sdaBit; every other bit shows the opposite, so that a wrong mask or polarity reads wrong.
std::vector<uint8_t> sdaStatus(std::vector<uint8_t> bytes, bool plain, uint8_t sdaBit)
{
    // One status byte per bit, most significant first. For plain wiring with sdaBit 0x10, a high
    // bit gives 0x10 and a low bit gives 0xEF. Inverted wiring swaps the two.
    std::vector<uint8_t> status;
    for (uint8_t b : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            const bool high = (b >> bit) & 1;
            const bool set = plain ? high : !high;
            status.push_back(static_cast<uint8_t>(set ? sdaBit : static_cast<uint8_t>(~sdaBit)));
        }
    return status;
}

TEST_F(EngineTest, ReadsSampleSdaInTheTablePolarity)
{
    for (bool plain : {true, false}) {
        for (bool video : {false, true}) {
            SCOPED_TRACE(std::string(plain ? "plain" : "inverted") + (video ? ", VideoSoftware" : ""));
            useTable(plain);
            engine.bus.settings.VideoSoftware = video;
            // VideoSoftware moves the SDA sample from status bit 0x10 to 0x08.
            const uint8_t sdaBit = video ? 0x08 : 0x10;

            for (uint8_t s : sdaStatus({0x01, 0x02}, plain, sdaBit)) kit->scriptedStatus.push_back(s);
            const BitBangedBus::Result word = engine.bus.ReadWord(0x5C, 0x20);
            // The scripted bytes 0x01 then 0x02 read back as 0x0102, which is 258.
            EXPECT_EQ(word.value, 258u);  // the first byte is the high byte

            for (uint8_t s : sdaStatus({0xA6}, plain, sdaBit)) kit->scriptedStatus.push_back(s);
            EXPECT_EQ(engine.bus.PortRead(0x5C, 0x3E).value, 0xA6u);

            for (uint8_t s : sdaStatus({0x3C}, plain, sdaBit)) kit->scriptedStatus.push_back(s);
            EXPECT_EQ(engine.bus.ShortRead(0x90).value, 0x3Cu);
            // An empty script at the end shows that the three reads used every scripted status
            // byte.
            EXPECT_TRUE(kit->scriptedStatus.empty());
        }
    }
}

// ---- Pauses ----------------------------------------------------------------------------------------

TEST_F(EngineTest, RelativePausesCountMessageLoopTurns)
{
    const struct {
        float delay;
        long turns;
    } cases[] = {{0.5f, 1}, {2.0f, 2}, {2.5f, 3}, {-1.0f, 0}, {0.0f, 0}, {std::nanf(""), 0}};
    engine.bus.settings.RelativeDelayOn = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        engine.bus.settings.Delay = c.delay;
        loop.turns = 0;
        engine.bus.RunPrimitive([&] { engine.bus.SendStartBit(); });  // two pauses
        EXPECT_EQ(loop.turns, 2 * c.turns);
        // Relative pauses only turn the loop and never advance the clock.
        EXPECT_EQ(host.clock.elapsed(), 0.0);
    }
}

TEST_F(EngineTest, AbsolutePausesWaitOnTheClockWhileTheLoopRuns)
{
    const struct {
        float seconds;
        long turns;
    } cases[] = {{0.01f, 10}, {0.0105f, 11}, {-0.5f, 0}, {0.0f, 0}, {std::nanf(""), 0}};
    loop.secondsPerTurn = 0.001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        engine.bus.settings.Delay = c.seconds;
        loop.turns = 0;
        engine.bus.BitDelayWait();
        EXPECT_EQ(loop.turns, c.turns);
    }
}

TEST_F(EngineTest, FrameDelayIsKeptWithinItsRange)
{
    const struct {
        float set, read;
    } cases[] = {{-1.0f, 0.0f}, {2e10f, 1e10f}, {1e10f, 1e10f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        engine.bus.SetFrameDelay(c.set);
        EXPECT_EQ(engine.bus.settings.FrameDelay, c.read) << c.set;
    }
}

TEST_F(EngineTest, FramePauseComesBeforeOrAfterTheReleaseByTransfer)
{
    const struct {
        const char* name;
        std::function<void(Engine&)> run;
        const char* end;
    } cases[] = {
        {"PortWrite", [](Engine& e) { e.bus.PortWrite(0x5C, 0x3E, 1); }, "D release"},
        {"PortRead", [](Engine& e) { e.bus.PortRead(0x5C, 0x3E); }, "D release"},
        {"WriteWord", [](Engine& e) { e.bus.WriteWord(0x5C, 0x3E, 1); }, "release D"},
        {"ReadWord", [](Engine& e) { e.bus.ReadWord(0x5C, 0x3E); }, "release D"},
        {"ShortWrite", [](Engine& e) { e.bus.ShortWrite(0x90, 1); }, "release D"},
        {"ShortRead", [](Engine& e) { e.bus.ShortRead(0x90); }, "release D"},
    };
    // Delay is left at its initial value, so bit pauses give no turns. The single turn counted
    // below comes from the frame delay of 1.0.
    engine.bus.settings.RelativeDelayOn = true;
    engine.bus.SetFrameDelay(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit->clearCalls();
        c.run(engine);
        const std::string t = trace();
        // The last 9 characters match the length of both "D release" and "release D".
        EXPECT_EQ(t.substr(t.size() - 9), c.end);
        EXPECT_EQ(countTrace(kit->calls).turns, 1);
    }
}

// ---- Settings --------------------------------------------------------------------------------------

TEST_F(EngineTest, DataInvertedLoadsATableOnlyForTrueAndFalse)
{
    // After creation the inverted table is in force while the flag reads False.
    EXPECT_EQ(engine.bus.settings.DataInverted, kFalse);
    // Initialisation loads the inverted table even though the flag reads False.
    EXPECT_EQ(engine.bus.lineTable(), LineTable::inverted());

    const struct {
        LineTable before;
        int16_t set;
        LineTable after;
    } cases[] = {
        {LineTable::inverted(), 0, LineTable::plain()},    {LineTable::plain(), -1, LineTable::inverted()},
        {LineTable::plain(), 1, LineTable::plain()},       {LineTable::inverted(), 1, LineTable::inverted()},
        {LineTable::inverted(), 2, LineTable::inverted()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        BusTestAccess::state(engine.bus).lineTable = c.before;
        engine.bus.SetDataInverted(Bool16(c.set));
        EXPECT_EQ(engine.bus.settings.DataInverted.raw, c.set);
        EXPECT_EQ(engine.bus.lineTable(), c.after);
    }
}

TEST_F(EngineTest, BitsToStayHighWritesIdleAtOnce)
{
    useTable(true);
    engine.bus.SetBitsToStayHigh(0x30);
    // Plain idle drives the two low bits high, so with the mask 0x30 the latch reads 0x33.
    EXPECT_EQ(trace(), "claim I release");
    EXPECT_EQ(kit->latch(0x378), 0x33);

    kit->clearCalls();
    // SetOrBits also replaces BitsToStayHigh and writes idle at once, so the latch reads 0x13.
    engine.bus.SetOrBits(0x10);
    EXPECT_EQ(engine.bus.settings.OrBits, 0x10);
    EXPECT_EQ(engine.bus.settings.BitsToStayHigh, 0x10);
    EXPECT_EQ(kit->latch(0x378), 0x13);

    // A hold ends: the claim of a claimed port releases it first.
    engine.port.SetLockPortOpen(true);
    kit->clearCalls();
    engine.bus.SetBitsToStayHigh(0xF0);
    EXPECT_EQ(trace(), "release claim I release");
    EXPECT_FALSE(engine.port.LockPortOpen);

    // No claim, no write; the mask is kept all the same.
    kit->refuseClaims = true;
    kit->clearCalls();
    engine.bus.SetBitsToStayHigh(0x20);
    EXPECT_EQ(engine.bus.settings.BitsToStayHigh, 0x20);
    EXPECT_EQ(kit->count(KitCall::Out), 0u);
}

// ---- Claims, failures and re-entry ------------------------------------------------------------------

TEST_F(EngineTest, TransferThatCannotClaimSendsNothing)
{
    kit->refuseClaims = true;
    BusTestAccess::state(engine.bus).abortFlag = true;
    BusTestAccess::state(engine.bus).attemptCount = 3;
    const BitBangedBus::Result r = engine.bus.PortRead(0x5C, 0x3E);
    // A refused claim still clears the abort flag and the attempt count that were set here
    // beforehand. Nothing is written or read.
    EXPECT_EQ(r.outcome, BitBangedBus::Outcome::NotClaimed);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(kit->count(KitCall::Out) + kit->count(KitCall::In), 0u);
    EXPECT_FALSE(engine.bus.abortFlag());
    EXPECT_EQ(engine.bus.attemptCount(), 0);
}

TEST_F(EngineTest, FailedCheckEndsTheTransferAndReleasesThePort)
{
    engine.bus.settings.ArbitrationOn = true;
    // With zero denials allowed, the first failed check gives up and nothing is retried.
    engine.bus.settings.MaxArbitrationDenials = 0;
    kit->sclStuckLow = true;
    const BitBangedBus::Result r = engine.bus.PortRead(0x5C, 0x3E);
    EXPECT_EQ(r.outcome, BitBangedBus::Outcome::GaveUp);
    EXPECT_EQ(r.value, 0u);
    EXPECT_FALSE(engine.port.claimed);
    EXPECT_EQ(kit->claimedPorts.size(), 0u);
    EXPECT_FALSE(engine.bus.abortFlag());
    EXPECT_EQ(engine.bus.attemptCount(), 0);

    // A primitive on its own releases too, and its attempts count no more.
    kit->clearCalls();
    BusTestAccess::state(engine.bus).attemptCount = 3;
    engine.bus.RunPrimitive([&] { engine.bus.SendStartBit(); });
    // The start bit's first check fails right after idle is driven, so nothing more is written
    // before the release.
    EXPECT_EQ(lineTrace(kit->calls, engine.bus.lineTable()), "claim I r release");
    EXPECT_EQ(kit->claimedPorts.size(), 0u);
    EXPECT_EQ(engine.bus.attemptCount(), 0);
}

// The two checks of the repeated START set no abort flag; a transfer that fails there on every
// attempt still gives up with event 2, after releasing the port for each back-off.
TEST_F(EngineTest, FailureAtTheRepeatedStartGivesUpWithEventTwo)
{
    SMBusProtocall protocol(enginePtr);
    std::vector<std::string> events;
    protocol.SMBusProtocallError().subscribe(
        [&](int16_t n, std::string text) { events.push_back(std::to_string(n) + ": " + text); });
    useTable(true);
    engine.bus.settings.ArbitrationOn = true;
    engine.bus.settings.RepeatedStart = true;
    engine.bus.settings.MaxArbitrationDenials = 2;
    // A fixed random source makes the back-off the same on every run.
    engine.bus.setRandomSource([] { return 0.0; });
    // START 2 checks, 0x5C 16, acknowledge 1, 0x3E 18, acknowledge 1: the 39th read is the
    // repeated START's first check.
    kit->sdaLowReadAfterClaim = 38;
    kit->clearCalls();
    EXPECT_EQ(protocol.PortRead(0x5C, 0x3E), 0);
    // Three attempts, each cut off where the repeated START would begin, because each fresh claim
    // again reaches the failing 39th read.
    EXPECT_EQ(bus(), "S 5C n 3E n S 5C n 3E n S 5C n 3E n");
    EXPECT_EQ(
        events,
        std::vector<std::string>{
            "2: Arbitration Error, another device is using the SMBus.  2 communication attempts were interrupted"});
    EXPECT_EQ(kit->count(KitCall::Claim), 4u);  // the transfer's, one per back-off, the idle lines' after the event
    EXPECT_EQ(kit->count(KitCall::Release), 4u);
    EXPECT_TRUE(kit->claimedPorts.empty());
    EXPECT_TRUE(kit->faults.empty());
    EXPECT_EQ(engine.bus.attemptCount(), 0);
}

TEST_F(EngineTest, KitErrorInsideATransferReleasesThePortAndFreesTheEngine)
{
    // The fifth Out call throws. The engine must still release its claim and clear its busy state,
    // and the next PortWrite must run normally.
    kit->outFailsAt = 5;
    EXPECT_THROW(engine.bus.PortWrite(0x5C, 0x3E, 0xA5), AutomationError);
    EXPECT_FALSE(engine.port.claimed);
    EXPECT_EQ(kit->claimedPorts.size(), 0u);
    EXPECT_FALSE(engine.busy());

    kit->clearCalls();
    EXPECT_EQ(engine.bus.PortWrite(0x5C, 0x3E, 0xA5).outcome, BitBangedBus::Outcome::Done);
    EXPECT_EQ(bus(), "S 5C n 3E n A5 n P");
}

TEST_F(EngineTest, TransferCannotStartInsideAnother)
{
    // Pauses as turns let the hook run inside the transfer's pauses while its claim is held.
    pausesAsTurns();
    std::vector<int32_t> refused;
    const std::vector<std::function<void()>> intruders = {
        [&] { engine.bus.PortRead(0x5C, 0x3E); },
        [&] { engine.bus.ShortWrite(0x90, 1); },
        [&] { engine.bus.RunPrimitive([&] { engine.bus.SendStartBit(); }); },
    };
    size_t next = 0;
    // On each of the first three turns, one nested call is tried: two transfers and a lone
    // primitive. Each is refused with error number 1001.
    loop.hook = [&] {
        if (next >= intruders.size()) return;
        try {
            intruders[next++]();
        } catch (const AutomationError& e) {
            refused.push_back(e.number());
        }
        // The refusal leaves the running transfer's claim alone.
        EXPECT_TRUE(engine.port.claimed);
        EXPECT_EQ(kit->claimedPorts.size(), 1u);
    };
    EXPECT_EQ(engine.bus.PortWrite(0x5C, 0x3E, 0xA5).outcome, BitBangedBus::Outcome::Done);
    loop.hook = nullptr;
    EXPECT_EQ(refused, (std::vector<int32_t>{1001, 1001, 1001}));
    EXPECT_EQ(bus(), "S 5C n 3E n A5 n P");
    EXPECT_EQ(kit->count(KitCall::Claim), 1u);

    kit->clearCalls();
    // Once the outer transfer has ended, a new transfer runs, so the refusals left nothing busy.
    EXPECT_EQ(engine.bus.ShortRead(0x90).outcome, BitBangedBus::Outcome::Done);
}

}  // namespace
}  // namespace qx::comport
