/*
 * Drives a gauge with synthetic mouse gestures and checks the Scroll and Change notifications it
 * raises, the values its pointers and zones end at, and the errors its members give. The fixture
 * records each notification together with the element selected when it fired. Its helpers select
 * an element before reading it, so a check leaves that element selected.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/controls/gauge.h"
#include "platform/controls/tests/mouse.h"
#include "tests/support/error_of.h"

namespace qx::controls {
namespace {

using testing::moveTo;
using testing::press;
using testing::release;
using qx::testing::errorOf;

// What a notification saw: its name and the element selected at that moment.
struct Seen {
    std::string name;
    int element;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of notifications.
    bool operator==(const Seen&) const = default;
};

// A temperature gauge on -55..127 with the limits 10 and 80 in both zones and on the pointers.
class GaugeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gauge.resize(120, 300);
        gauge.Min(-55);
        gauge.Max(127);
        setLimits(10, 80);
        gauge.show();
        // The handlers are connected after the limits are set, so seen starts empty. Each records
        // Element() at the moment of the signal, which the tests compare with the element being
        // dragged.
        QObject::connect(&gauge, &Gauge::Scroll, [this] { seen.push_back({"scroll", gauge.Element()}); });
        QObject::connect(&gauge, &Gauge::Change, [this] { seen.push_back({"change", gauge.Element()}); });
    }

    // Selects each element in turn and leaves kHighPointer selected.
    void setLimits(double low, double high)
    {
        for (int zone : {Gauge::kZone0, Gauge::kZone1}) {
            gauge.Element(zone);
            gauge.ZoneStart(low);
            gauge.ZoneEnd(high);
        }
        gauge.Element(Gauge::kLowPointer);
        gauge.PointerValue(low);
        gauge.Element(Gauge::kHighPointer);
        gauge.PointerValue(high);
    }

    // Reading a pointer changes the gauge's selected element.
    double pointer(int element)
    {
        gauge.Element(element);
        return gauge.PointerValue();
    }

    std::pair<double, double> zone(int element)
    {
        gauge.Element(element);
        return {gauge.ZoneStart(), gauge.ZoneEnd()};
    }

    // The point at the height of a value, in the column of an element.
    QPoint at(int element, double value) const { return {gauge.elementPoint(element).x(), gauge.positionOf(value)}; }

    static constexpr double kTwoRows = 1.5;  // two rows: 182 degrees over about 250 rows

    Gauge gauge;
    std::vector<Seen> seen;
};

TEST_F(GaugeTest, DraggingALimitPointerScrollsAsItMovesAndChangesOnceOnRelease)
{
    press(&gauge, gauge.elementPoint(Gauge::kLowPointer));
    // Each move raises one Scroll. The release lands where the last move did, so it adds only the
    // Change.
    moveTo(&gauge, at(Gauge::kLowPointer, 0));
    moveTo(&gauge, at(Gauge::kLowPointer, -10));
    release(&gauge, at(Gauge::kLowPointer, -10));

    EXPECT_EQ(seen, (std::vector<Seen>{{"scroll", 2}, {"scroll", 2}, {"change", 2}}));
    EXPECT_NEAR(pointer(Gauge::kLowPointer), -10, kTwoRows);
    EXPECT_EQ(pointer(Gauge::kHighPointer), 80.0);
    EXPECT_EQ(zone(Gauge::kZone0), (std::pair<double, double>{10, 80}));
}

// The program answers a notification by selecting other elements and moving them; the drag
// goes on with the element the user holds, and each notification selects it again.
TEST_F(GaugeTest, NotificationsSelectTheDraggedElementWhateverTheHandlerSelected)
{
    // The handler selects and moves other elements. The drag must still follow the low pointer,
    // and Element() must be the dragged one again at each later notification.
    QObject::connect(&gauge, &Gauge::Scroll, [this] {
        gauge.Element(Gauge::kHighPointer);
        gauge.PointerValue(20000);  // held at 127
        gauge.Element(Gauge::kZone1);
        gauge.ZoneEnd(127);
    });
    press(&gauge, gauge.elementPoint(Gauge::kLowPointer));
    moveTo(&gauge, at(Gauge::kLowPointer, 40));
    moveTo(&gauge, at(Gauge::kLowPointer, 50));
    release(&gauge, at(Gauge::kLowPointer, 50));

    // The element recorded is still 2, although the handler last selected kZone1.
    EXPECT_EQ(seen, (std::vector<Seen>{{"scroll", 2}, {"scroll", 2}, {"change", 2}}));
    EXPECT_NEAR(pointer(Gauge::kLowPointer), 50, kTwoRows);
    EXPECT_EQ(pointer(Gauge::kHighPointer), 127.0);
}

TEST_F(GaugeTest, PointersAreHeldAtTheEndsOfTheScale)
{
    press(&gauge, gauge.elementPoint(Gauge::kHighPointer));
    // A row of -200 lies above the widget, far past the top of the scale.
    moveTo(&gauge, {gauge.elementPoint(Gauge::kHighPointer).x(), -200});
    release(&gauge, {gauge.elementPoint(Gauge::kHighPointer).x(), -200});
    EXPECT_EQ(pointer(Gauge::kHighPointer), 127.0);

    // A value set from code is held at the scale's end as well.
    gauge.Element(Gauge::kLowPointer);
    gauge.PointerValue(-300);
    EXPECT_EQ(gauge.PointerValue(), -55.0);
}

TEST_F(GaugeTest, WherePointersMeetAPressAboveTakesTheHighOneAndBelowTheLowOne)
{
    struct Case {
        int offset;
        int taken;
        int other;
    };
    // With both pointers at 30 they share one point. Offset -1 presses one pixel above it and must
    // take the high pointer, which is dragged up to 30 + 20 = 50. Offset +1 presses one pixel
    // below and takes the low pointer, which is dragged down to 30 - 20 = 10.
    for (const Case c :
         {Case{-1, Gauge::kHighPointer, Gauge::kLowPointer}, Case{+1, Gauge::kLowPointer, Gauge::kHighPointer}}) {
        SCOPED_TRACE(c.offset);
        // Each case restores the meeting at 30 and drops the notifications the previous case left.
        setLimits(30, 30);
        seen.clear();
        const QPoint meet = gauge.elementPoint(Gauge::kHighPointer);
        const QPoint target = at(c.taken, 30 - 20 * c.offset);
        press(&gauge, meet + QPoint(0, c.offset));
        moveTo(&gauge, target);
        release(&gauge, target);
        EXPECT_NEAR(pointer(c.taken), 30 - 20 * c.offset, kTwoRows);
        EXPECT_EQ(pointer(c.other), 30.0);
        EXPECT_EQ(seen.back(), (Seen{"change", c.taken}));
    }
}

TEST_F(GaugeTest, DraggingAZoneMovesBothEndsAndKeepsItsWidthAtTheScaleEnd)
{
    press(&gauge, gauge.elementPoint(Gauge::kZone0));
    // The drag goes 1000 pixels above the widget. Zone 0 keeps its width of 70 (10..80), so it
    // stops at 127 - 70 = 57 .. 127.
    moveTo(&gauge, gauge.elementPoint(Gauge::kZone0) - QPoint(0, 1000));
    release(&gauge, gauge.elementPoint(Gauge::kZone0) - QPoint(0, 1000));

    EXPECT_EQ(zone(Gauge::kZone0), (std::pair<double, double>{57, 127}));
    // Zone 1 had the same limits and is left where it was.
    EXPECT_EQ(zone(Gauge::kZone1), (std::pair<double, double>{10, 80}));
    EXPECT_EQ(seen.front(), (Seen{"scroll", Gauge::kZone0}));
    EXPECT_EQ(seen.back(), (Seen{"change", Gauge::kZone0}));
}

TEST_F(GaugeTest, PressesThatMoveNothingRaiseNothing)
{
    press(&gauge, gauge.elementPoint(Gauge::kLowPointer));
    release(&gauge, gauge.elementPoint(Gauge::kLowPointer));
    press(&gauge, {2, 2});  // the caption, no element
    // A drag that starts on no element moves nothing.
    moveTo(&gauge, {2, 150});
    release(&gauge, {2, 150});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pointer(Gauge::kLowPointer), 10.0);
}

TEST_F(GaugeTest, ValuesSetFromCodeRaiseNothing)
{
    setLimits(-20, 100);
    gauge.Value(25.25);
    gauge.Caption("25.25C");
    gauge.PointerFixed(true);
    gauge.PointerStyle(3);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(gauge.Caption(), "25.25C");
    EXPECT_TRUE(gauge.PointerFixed());
    EXPECT_EQ(gauge.PointerStyle(), 3);
    gauge.Element(Gauge::kLowPointer);
    EXPECT_FALSE(gauge.PointerFixed());  // mode and style belong to each element
}

TEST_F(GaugeTest, MembersOfTheWrongKindOfElementFail)
{
    // errorOf runs the call and yields the AutomationError it raised, whose code is then checked.
    auto expectError = [](ErrorCode code, auto&& call) {
        const AutomationError e = errorOf(call);
        EXPECT_TRUE(e.is(code)) << e.what();
    };
    gauge.Element(Gauge::kLowPointer);
    expectError(ErrorCode::InvalidArgument, [&] { gauge.ZoneStart(1); });
    expectError(ErrorCode::InvalidArgument, [&] { (void)gauge.ZoneEnd(); });
    gauge.Element(Gauge::kZone1);
    expectError(ErrorCode::InvalidArgument, [&] { gauge.PointerValue(1); });
    // There is no element 4.
    expectError(ErrorCode::SubscriptOutOfRange, [&] { gauge.Element(4); });
    // The failed selection leaves the element selected before it.
    EXPECT_EQ(gauge.Element(), Gauge::kZone1);
}

TEST_F(GaugeTest, PointerOverTheGaugeRaisesMouseMove)
{
    int moves = 0;
    QObject::connect(&gauge, &Gauge::MouseMove, [&] { ++moves; });
    // With no button held, the move reaches the gauge as plain pointer motion and raises MouseMove
    // once.
    moveTo(&gauge, {50, 100}, Qt::NoButton);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace qx::controls
