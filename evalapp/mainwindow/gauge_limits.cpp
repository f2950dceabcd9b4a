#include "evalapp/mainwindow/gauge_limits.h"

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/gauge.h"

namespace qx::app {

namespace {

using controls::Gauge;

// Voltages slide with a line across the bar; temperatures and fans are plain markers.
bool slidingPointers(int item)
{
    const DisplayItem* d = displayItem(item);
    return d && d->quantity == Quantity::Rail;
}

}  // namespace

GaugeLimits::GaugeLimits(MainWindowParts& form, controls::Gauge& gauge, QObject* parent)
    : QObject(parent),
      Handlers(form.program().calls),
      form_(form),
      s_(form.program().state),
      gauge_(gauge),
      limits_(form.program().state, form.program().link)
{
    // Each step is taken as the user leaves it (the item shown, the part moved, the pointers and
    // the zone): a step that waits for a link call runs after the actions queued before it, which
    // may select other elements or show another item. While one step of a part waits, later
    // steps of that part only update its position; steps of the other parts wait on their own.
    connect(&gauge_, &Gauge::Scroll, this, [this] { queueStep(kScroll, [this] { limits_gauge_Scroll(); }); });
    connect(&gauge_, &Gauge::Change, this, [this] { queueStep(kChange, [this] { limits_gauge_Change(); }); });
    connect(&gauge_, &Gauge::MouseMove, this, [this] { limits_gauge_MouseMove(); });
}

// ---- The selected item --------------------------------------------------------------------------

void GaugeLimits::Set_Gauge_Pointer()
{
    const int16_t style = slidingPointers(s_.Visual_Item) ? 3 : 0;
    for (int pointer : {Gauge::kLowPointer, Gauge::kHighPointer}) {
        gauge_.Element(pointer);
        gauge_.PointerStyle(style);
        Set_Voltage_Pointer_Sliding(style);
    }
}

void GaugeLimits::Set_Voltage_Pointer_Sliding(int16_t Pointer)
{
    gauge_.PointerFixed(false);
    if (Pointer == Gauge::kLowPointer || Pointer == Gauge::kHighPointer) gauge_.PointerStyle(3);
}

void GaugeLimits::Set_Voltage_Pointer_Fixed(int16_t Pointer)
{
    gauge_.PointerFixed(true);
    if (Pointer == Gauge::kLowPointer || Pointer == Gauge::kHighPointer) gauge_.PointerStyle(0);
}

void GaugeLimits::showItemLimits()
{
    Set_Gauge_Scale();
    const double low = Gauge_Low_Limit();
    const double high = Gauge_High_Limit();
    setZones(low, high, true, true);
}

void GaugeLimits::showGaugeReading(const Readings& readings)
{
    const std::optional<GaugeReading> reading = gaugeReading(s_.Visual_Item, s_.Current_Mode, readings);
    if (!reading) return;
    gauge_.Value(reading->value);
    gauge_.Caption(QString::fromStdString(reading->caption));
}

void GaugeLimits::Set_Gauge_Scale()
{
    const std::optional<GaugeScale> scale = gaugeScale(s_.Visual_Item, s_.Current_Mode);
    if (!scale) return;
    gauge_.Min(scale->min);
    gauge_.Max(scale->max);
}

void GaugeLimits::selectAndSetPointer(int pointer, double value)
{
    gauge_.Element(pointer);
    gauge_.PointerValue(value);
}

double GaugeLimits::pointerValue(int pointer)
{
    gauge_.Element(pointer);
    return gauge_.PointerValue();
}

void GaugeLimits::setZones(double start, double end, bool setStart, bool setEnd)
{
    for (int zone : {Gauge::kZone0, Gauge::kZone1}) {
        gauge_.Element(zone);
        if (setStart) gauge_.ZoneStart(start);
        if (setEnd) gauge_.ZoneEnd(end);
    }
}

// The pointer on the limit as read; the gauge keeps it within its scale.
float GaugeLimits::showLimit(int pointer, std::optional<double> limit)
{
    if (limit) selectAndSetPointer(pointer, *limit);
    return static_cast<float>(pointerValue(pointer));
}

float GaugeLimits::Gauge_Low_Limit() { return showLimit(Gauge::kLowPointer, limits_.readLow(s_.Visual_Item)); }

float GaugeLimits::Gauge_High_Limit() { return showLimit(Gauge::kHighPointer, limits_.readHigh(s_.Visual_Item)); }

// ---- The user's drag ----------------------------------------------------------------------------

void GaugeLimits::queueStep(int signal, std::function<void()> handler)
{
    const int element = gauge_.Element();
    const size_t at = static_cast<size_t>(element);
    if (at >= latestSteps_.size()) return;
    GaugeDrag drag{GaugePart::Zone, pointerValue(Gauge::kLowPointer), pointerValue(Gauge::kHighPointer), 0, 0,
                   gauge_.Max()};
    if (element == Gauge::kLowPointer) drag.part = GaugePart::LowPointer;
    if (element == Gauge::kHighPointer) drag.part = GaugePart::HighPointer;
    gauge_.Element(element == Gauge::kZone1 ? Gauge::kZone1 : Gauge::kZone0);
    drag.zoneStart = gauge_.ZoneStart();
    drag.zoneEnd = gauge_.ZoneEnd();
    gauge_.Element(element);
    latestSteps_[at] = {s_.Visual_Item, element, drag};
    app::runHandler(
        linkCalls(),
        [this, element, handler = std::move(handler)] {
            stepElement_ = element;
            handler();
        },
        &stepKeys_[static_cast<size_t>(signal)][at], LinkCalls::Coalesce::Earliest);
}

// The step's element is selected again (a write selects other elements on its way). A step for
// an item the gauge no longer shows writes that item's limits from where the user left them.
void GaugeLimits::writeGaugeStep()
{
    const GaugeStep& step = latestSteps_[static_cast<size_t>(stepElement_)];
    if (step.item != s_.Visual_Item) {
        limits_.write(step.item, limitMoveOfDrag(step.drag));
        return;
    }
    gauge_.Element(step.element);
    BarGraph_Move();
}

void GaugeLimits::limits_gauge_Scroll()
{
    if (s_.Link_Medium == 0) writeGaugeStep();
    form_.move_mouse_away();
}

void GaugeLimits::limits_gauge_Change()
{
    if (s_.Link_Medium == 1) writeGaugeStep();
}

void GaugeLimits::limits_gauge_MouseMove() { form_.windowCursor(Qt::PointingHandCursor); }

void GaugeLimits::BarGraph_Move()
{
    // Only the limits whose pointers moved are written: the other register keeps its value,
    // which the pointer shows only as far as the gauge's scale and the limit's units allow.
    const int moved = gauge_.Element();
    LimitMove move;
    if (moved == Gauge::kZone0 || moved == Gauge::kZone1) {
        const double start = gauge_.ZoneStart();
        const double end = gauge_.ZoneEnd();
        gauge_.Element(moved == Gauge::kZone0 ? Gauge::kZone1 : Gauge::kZone0);
        gauge_.ZoneStart(start);
        gauge_.ZoneEnd(end);
        selectAndSetPointer(Gauge::kLowPointer, start);
        selectAndSetPointer(Gauge::kHighPointer, end);
        move.lowMoved = move.highMoved = true;
    } else if (moved == Gauge::kLowPointer) {
        Clamp_Low_Pointer();
        move.lowMoved = true;
    } else {
        Clamp_High_Pointer();
        move.highMoved = true;
    }

    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return;
    for (int pointer : {Gauge::kLowPointer, Gauge::kHighPointer}) {
        gauge_.Element(pointer);
        if (slidingPointers(s_.Visual_Item)) Set_Voltage_Pointer_Sliding(static_cast<int16_t>(pointer));
        else Set_Voltage_Pointer_Fixed(static_cast<int16_t>(pointer));
    }
    move.low = pointerValue(Gauge::kLowPointer);
    move.high = pointerValue(Gauge::kHighPointer);
    limits_.write(s_.Visual_Item, move);
    // A fan's high pointer stays at the top: fans have no high limit.
    if (item->quantity == Quantity::Fan) selectAndSetPointer(Gauge::kHighPointer, kFanScaleMax);
}

void GaugeLimits::Clamp_Low_Pointer()
{
    const ClampedPointer lo =
        clampLowPointer(pointerValue(Gauge::kLowPointer), pointerValue(Gauge::kHighPointer), gauge_.Max());
    if (lo.moved) selectAndSetPointer(Gauge::kLowPointer, lo.value);
    setZones(lo.value, 0, true, false);
}

void GaugeLimits::Clamp_High_Pointer()
{
    const ClampedPointer hi =
        clampHighPointer(pointerValue(Gauge::kLowPointer), pointerValue(Gauge::kHighPointer), gauge_.Max());
    if (hi.moved) selectAndSetPointer(Gauge::kHighPointer, hi.value);
    setZones(0, hi.value, false, true);
}

}  // namespace qx::app
