// The main window started on the simulated board, for the monitoring tests: the "Visual Display"
// tab, its poll tick, the chip's registers, and the registers the program read or wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/gauge.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::app::testing {

class MonitorTest : public AppTest {
protected:
    void SetUp() override { restart(); }
    // A fresh machine and program, started up to the main window.
    void restart() { main_ = &startUp(); }

    MainForm& main() { return *main_; }
    VisualDisplayTab& tab() { return main_->visualDisplayTab(); }
    controls::Gauge& gauge() { return *tab().limits_gauge; }
    sim::Qx3350& chip() { return board().chip(); }

    // One tick of the poll, as the timer runs it.
    void tick() { emit main_->visual_timer->Timer(); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) tick();
    }
    // A click on a display item.
    void select(int item) { tab().visualdisplaytext[static_cast<size_t>(item)]->Click(); }
    // Brings the "Visual Display" tab to the front as the user does.
    void enterVisualDisplay()
    {
        const int before = main_->Main_Form_Tab->Tab();
        main_->Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
        main_->Main_Form_Tab_Click(before);
    }

    // The chip's registers read, and the writes to it ("50<-F6"), since the bus was last cleared.
    std::vector<int> registersRead()
    {
        std::vector<int> regs;
        for (const std::string& t : busTransfers())
            if (t.size() == 10 && t[2] == '[' && t.compare(5, 3, "]->") == 0)
                regs.push_back(std::stoi(t.substr(3, 2), nullptr, 16));
        return regs;
    }

    // The newest point of a trace, and how many it has.
    static double lastPoint(controls::StripChart& chart, int trace)
    {
        const auto data = chart.traceGraph(trace)->data();
        return data->isEmpty() ? 0.0 : (data->constEnd() - 1)->value;
    }
    static int pointCount(controls::StripChart& chart, int trace) { return chart.traceGraph(trace)->dataCount(); }

    // A pointer's value, and the start and end of a zone.
    double pointer(int element)
    {
        gauge().Element(element);
        return gauge().PointerValue();
    }
    std::pair<double, double> zone(int element)
    {
        gauge().Element(element);
        return {gauge().ZoneStart(), gauge().ZoneEnd()};
    }

private:
    MainForm* main_ = nullptr;
};

}  // namespace qx::app::testing
