#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/host/common_dialog.h"
#include "platform/host/host.h"
#include "tests/support/error_of.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::host;
using qx::testing::errorOf;

namespace {

TEST(FakeClock, AllClocksMoveTogether)
{
    ScopedHostServices h;
    h.clock.setNow({2026, 12, 31, 23, 59, 58});
    const uint32_t tick0 = hostClock().tickCount();
    EXPECT_FLOAT_EQ(hostClock().secondsSinceMidnight(), 86398.0f);

    h.clock.advance(2.5);
    EXPECT_DOUBLE_EQ(hostClock().monotonicSeconds(), 2.5);
    EXPECT_EQ(hostClock().tickCount() - tick0, 2500u);
    EXPECT_FLOAT_EQ(hostClock().secondsSinceMidnight(), 0.5f);  // past midnight, the timer starts again
    EXPECT_EQ(hostClock().now(), (DateTime{2027, 1, 1, 0, 0, 0}));
}

TEST(FakeClock, TickWrapsAtThirtyTwoBits)
{
    FakeClock c;
    c.setTickOrigin(0xFFFFFF00u);
    c.advance(1.0);
    EXPECT_EQ(c.tickCount(), 0xFFFFFF00u + 1000u);  // wrapped modulo 2^32
    EXPECT_LT(c.tickCount(), 0xFFFFFF00u);
}

TEST(FakeMessageLoop, CountsTurnsAndMovesTheClock)
{
    ScopedHostServices h;
    h.loop.setSecondsPerTurn(0.01);
    const double t0 = hostClock().monotonicSeconds();
    for (int i = 0; i < 3; ++i) processEvents();
    EXPECT_EQ(h.loop.turns, 3);
    EXPECT_NEAR(hostClock().monotonicSeconds() - t0, 0.03, 1e-12);
}

// Timers on the fake clock: each call runs at the first turn once its time has come, in the order
// of that time and then of scheduling; a call scheduled by another call waits for the next turn
// even when it is already due; a call cancelled by one that ran before it in the same turn never
// runs.
TEST(ClockTimers, RunInOrderOfTimeAtTheTurnsOnceDue)
{
    ScopedHostServices h;
    std::vector<std::string> ran;
    h.timers.callAfter(0.2, [&] { ran.push_back("b at 0.2"); });
    h.timers.callAfter(0.1, [&] { ran.push_back("a at 0.1"); });
    uint64_t cancelled = 0;
    h.timers.callAfter(0.2, [&] {
        ran.push_back("c at 0.2");
        h.timers.cancel(cancelled);
        h.timers.callAfter(0, [&] { ran.push_back("d, scheduled by c"); });
    });
    cancelled = h.timers.callAfter(0.2, [&] { ran.push_back("cancelled by c"); });
    processEvents();
    EXPECT_TRUE(ran.empty());  // nothing due yet
    EXPECT_DOUBLE_EQ(h.timers.nextDue(), hostClock().monotonicSeconds() + 0.1);
    h.clock.advance(0.1);
    processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"a at 0.1"}));
    h.clock.advance(0.1);
    processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"a at 0.1", "b at 0.2", "c at 0.2"}));
    processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"a at 0.1", "b at 0.2", "c at 0.2", "d, scheduled by c"}));
    EXPECT_EQ(h.timers.scheduled(), 0u);
}

// A sleep goes to whichever clock is installed: the fake moves by the time slept, without a turn
// of the message loop.
TEST(FakeClock, MovesByTheTimeSleptWithoutTheMessageLoop)
{
    ScopedHostServices h;
    hostClock().sleepFor(250);
    EXPECT_DOUBLE_EQ(h.clock.elapsed(), 0.25);
    EXPECT_EQ(h.loop.turns, 0);
}

TEST(MessageBox, RecordedWithTextTitleAndIcon)
{
    ScopedHostServices h;
    messageBox("There was a Problem!");
    messageBox("Error: 48, Error in loading library", MsgIcon::Critical, "SMBus ClassInit");
    ASSERT_EQ(h.boxes.shown.size(), 2u);
    EXPECT_EQ(h.boxes.shown[0], (RecordedBox{"There was a Problem!", "QX3350 Evaluation Software", MsgIcon::None}));
    EXPECT_EQ(h.boxes.shown[1].title, "SMBus ClassInit");
    EXPECT_EQ(static_cast<int>(h.boxes.shown[1].icon), 16);
}

TEST(ScopedHostServices, PutsThePreviousServicesBack)
{
    Services before = services();
    {
        ScopedHostServices h;
        EXPECT_EQ(services().messageBox, &h.boxes);
        {
            ScopedHostServices inner;
            EXPECT_EQ(services().messageBox, &inner.boxes);
        }
        EXPECT_EQ(services().messageBox, &h.boxes);
    }
    EXPECT_EQ(services().messageBox, before.messageBox);
    EXPECT_EQ(services().clock, before.clock);
}

TEST(CommonDialog, KeepsItsSettingsAndHonoursCancel)
{
    ScopedHostServices h;
    CommonDialog dlg;
    dlg.Filter = "Register Files (*.sav)|*.sav";
    dlg.FileName = "first.sav";
    h.dialogs.answer("/tmp/chosen.sav");
    EXPECT_TRUE(dlg.ShowSave());
    EXPECT_EQ(dlg.FileName, "/tmp/chosen.sav");

    h.dialogs.answerCancel();
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, "/tmp/chosen.sav");

    dlg.CancelError = true;
    EXPECT_TRUE(errorOf([&] { dlg.ShowOpen(); }).is(ErrorCode::CancelSelected));
    ASSERT_EQ(h.dialogs.requests.size(), 3u);
    EXPECT_EQ(h.dialogs.requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(h.dialogs.requests[0].fileName, "first.sav");
    EXPECT_EQ(h.dialogs.requests[1].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(h.dialogs.requests[1].fileName, "/tmp/chosen.sav");
    EXPECT_EQ(h.dialogs.requests[2].filter, "Register Files (*.sav)|*.sav");
}

TEST(OsVersion, SimulatedAndLinuxRecords)
{
    EXPECT_EQ(simulatedOsVersion(), (OsVersionRecord{5, 1, 2600, 2, "Service Pack 2"}));
    ScopedHostServices h;
    EXPECT_EQ(osVersion().buildNumber, 2600u);
    h.os.record.platformId = 1;
    EXPECT_EQ(osVersion().platformId, 1u);

    const OsVersionRecord fromUname = LinuxOsVersion().read();
    EXPECT_EQ(fromUname.platformId, 3u);
    EXPECT_GE(fromUname.majorVersion, 2u);  // every kernel this runs on is 2.x or later
    EXPECT_FALSE(fromUname.csdVersion.empty());
    EXPECT_LT(fromUname.csdVersion.size(), 128u);
}

}  // namespace
