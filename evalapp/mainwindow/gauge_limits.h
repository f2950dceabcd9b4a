// The limits gauge of the "Visual Display" tab: the selected display item's scale, value and
// caption, its low and high limits on the two pointers and on both zones, and the user's dragging
// of them (evalapp/link/display_items.h). Dragging a limit pointer (or a zone, which moves both)
// writes the limit registers of the pointers that moved: on the change notification with the
// parallel-port link, on every scroll notification with the motherboard link. The gauge keeps
// pointers within its scale; the low and high pointers keep apart; a fan's high pointer stays at
// the top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>

#include "evalapp/link/display_items.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::controls {
class Gauge;
}

namespace qx::app {

class MainWindowParts;
struct ProgramState;

class GaugeLimits final : public QObject, public Handlers {
    Q_OBJECT
public:
    GaugeLimits(MainWindowParts& form, controls::Gauge& gauge, QObject* parent);

    // The selected item's pointer style: sliding for voltages, plain markers otherwise.
    void Set_Gauge_Pointer();
    // The selected item's scale, its limit pointers from the chip, and both zones between them.
    void showItemLimits();
    // The selected item's value and caption of these readings.
    void showGaugeReading(const Readings& readings);
    void Set_Gauge_Scale();
    // The limit pointer put on the chip's limit, and where the gauge holds it.
    float Gauge_Low_Limit();
    float Gauge_High_Limit();
    // The selected element's mode: sliding (voltages) or fixed; for a limit pointer (2, 3) also
    // its style (3 sliding, 0 fixed).
    void Set_Voltage_Pointer_Sliding(int16_t Pointer);
    void Set_Voltage_Pointer_Fixed(int16_t Pointer);

    // The user's drag.
    void BarGraph_Move();
    void Clamp_Low_Pointer();
    void Clamp_High_Pointer();
    void limits_gauge_Scroll();
    void limits_gauge_Change();
    void limits_gauge_MouseMove();

private:
    void selectAndSetPointer(int pointer, double value);
    double pointerValue(int pointer);
    float showLimit(int pointer, std::optional<double> limit);
    void setZones(double start, double end, bool setStart, bool setEnd);
    // A step of the user's drag, queued behind a link call in progress and the actions before it;
    // it runs whatever the gauge can take by then, so the last position always reaches the chip.
    enum Signal { kScroll, kChange };
    void queueStep(int signal, std::function<void()> handler);
    void writeGaugeStep();

    MainWindowParts& form_;
    ProgramState& s_;
    controls::Gauge& gauge_;
    DisplayLimits limits_;
    // The latest step of each element (zones 0 and 1, low and high pointer), as the user left it.
    struct GaugeStep {
        int16_t item = -1;
        int element = 0;
        GaugeDrag drag{};
    };
    std::array<GaugeStep, 4> latestSteps_{};
    int stepElement_ = 0;  // the element of the step that runs
    // One queue key a signal and element, so steps of different parts never replace each other.
    std::array<std::array<char, 4>, 2> stepKeys_{};
};

}  // namespace qx::app
