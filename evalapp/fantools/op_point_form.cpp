/*
 * Builds the Operating Point Demo window and passes its events to an OpPointDemo, which does all
 * register work. The window turns box texts into OpPointBoxes and view check boxes into flags, and
 * applies each returned frame to the strip chart. It also serves as the demo's OpPointMainWindow,
 * passing pin and heater-1 calls to the main window found at construction. If that window is gone,
 * the calls do nothing and the heater-1 read gives 0. Form_Load applies the set-up and fills the
 * boxes. The Start button toggles on demo_.running(). The 150 ms timer asks for a frame and
 * spreads the labels apart. Form_Unload stops the test and has the demo restore the chip.
 */
#include "evalapp/fantools/op_point_form.h"

#include <algorithm>
#include <vector>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/fantools/fan_tools_host.h"
#include "evalapp/fantools/label_spacing.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

// The captions are in view-box order and use the same index as kOpPointViewTrace.
constexpr std::array<const char*, 5> kViewCaptions = {"Op Point", "Low Limit", "Tmin", "Fan Speed", "Current Temp"};
// Trace colours by trace number (trace 3 is not used).
const std::array<QColor, kOpPointTraces> kTraceColours = {QColor(200, 0, 0),   QColor(0, 0, 200),
                                                          QColor(0, 150, 0),   QColor(128, 128, 128),
                                                          QColor(200, 100, 0), QColor(128, 0, 128)};
// This is only the starting vertical range. The user can zoom, so each tick passes the chart's
// current AxisMin and AxisMax.
constexpr double kChartMin = 0;
constexpr double kChartMax = 140;

// A label's height (a line of the chart's text) as a share of the plot's height.
double labelHeightInPlot(const controls::StripChart& chart)
{
    const int height = chart.plotHeight();
    // For example, a 14-pixel font on a 280-pixel plot gives 16/280, about 0.057. The share is
    // capped at 1, and it is 0.1 while the plot has no height.
    return height > 0 ? std::min(1.0, (QFontMetrics(chart.font()).height() + 2.0) / height) : 0.1;
}

}  // namespace

// main_ is a QPointer, so it reads null once the main window is destroyed. demo_ gets this window
// as its OpPointMainWindow.
frmOpPoint::frmOpPoint(Program& program)
    : QtProgramWindow(program.calls), program_(program), main_(dynamic_cast<QObject*>(findFanToolsHost(program.windows))), demo_(program.state, program.link, *this)
{
    setObjectName(kName);
    setWindowTitle("Operating Point Demo");

    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFixedWidth(60);
        return e;
    };
    txtOpPoint = box("txtOpPoint");
    txtTmin = box("txtTmin");
    txtLowLimit = box("txtLowLimit");
    txtMinPWM = box("txtMinPWM");
    cmdGo = new QPushButton("Start", this);
    cmdGo->setObjectName("cmdGo");
    chkHeatOn = new CheckBox("Heater ", this);
    chkHeatOn->setObjectName("chkHeatOn");
    chkLog = new CheckBox("Log Data to Excel File", this);
    chkLog->setObjectName("chkLog");

    auto* viewFrame = new QGroupBox("Select Plots to View", this);
    auto* viewColumn = new QVBoxLayout(viewFrame);
    for (size_t i = 0; i < chkView.size(); ++i) {
        chkView[i] = new CheckBox(kViewCaptions[i], viewFrame);
        chkView[i]->setObjectName(indexed("chkView", static_cast<int>(i)));
        // Every view box starts ticked except box 1, Low Limit.
        chkView[i]->Value(i == 1 ? 0 : 1);
        viewColumn->addWidget(chkView[i]);
    }

    stpOpPoint = new controls::StripChart(this);
    stpOpPoint->setObjectName("stpOpPoint");
    stpOpPoint->setToolTip("Drag the arrows at the edges of this graph to zoom in and out");
    stpOpPoint->AxisMin(0, kChartMin);
    stpOpPoint->AxisMax(0, kChartMax);
    // Each trace number gets a trace and a label, including unused trace 3, so chart indices equal
    // trace numbers.
    for (int t = 0; t < kOpPointTraces; ++t) {
        stpOpPoint->AddTrace(0, kTraceColours[static_cast<size_t>(t)]);
        stpOpPoint->AddLabel(QString(), 0, kChartMin, kTraceColours[static_cast<size_t>(t)]);
    }
    stpOpPoint->setMinimumSize(480, 280);

    tmrOpPoint = new FormTimer(this);
    tmrOpPoint->setObjectName("tmrOpPoint");
    tmrOpPoint->Interval(kTickMs);

    auto* boxes = new QGridLayout;
    const std::array<std::pair<const char*, QLineEdit*>, 4> rows = {{{"Operating Point", txtOpPoint},
                                                                     {"Remote1 Tmin", txtTmin},
                                                                     {"Remote1 Low Limit", txtLowLimit},
                                                                     {"Min PWM %", txtMinPWM}}};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        boxes->addWidget(new QLabel(rows[static_cast<size_t>(r)].first, this), r, 0);
        boxes->addWidget(rows[static_cast<size_t>(r)].second, r, 1);
    }
    auto* side = new QVBoxLayout;
    side->addLayout(boxes);
    side->addWidget(cmdGo);
    side->addWidget(chkHeatOn);
    side->addWidget(chkLog);
    side->addWidget(viewFrame);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(stpOpPoint, 1);

    connect(cmdGo, &QPushButton::clicked, this, handler([this] { cmdGo_Click(); }));
    connect(chkHeatOn, &CheckBox::Click, this, handler([this] { chkHeatOn_Click(); }));
    // A tick is skipped while a link call is in progress; a failing tick stops the timer.
    connect(tmrOpPoint, &FormTimer::Timer, this,
            [this] { runLinkTick(*tmrOpPoint, [this] { tmrOpPoint_Timer(); }); });
}

frmOpPoint::~frmOpPoint() = default;

void frmOpPoint::Form_Load()
{
    // The labels are cleared before the demo writes the set-up.
    for (int t = 0; t < kOpPointTraces; ++t) stpOpPoint->LabelText(t, QString());
    const OpPointBoxes boxes = demo_.Form_Load();
    txtTmin->setText(QString::fromStdString(boxes.tmin));
    txtLowLimit->setText(QString::fromStdString(boxes.lowLimit));
    txtMinPWM->setText(QString::fromStdString(boxes.minPwm));
    txtOpPoint->setText(QString::fromStdString(boxes.opPoint));
    // The box starts at 0 to match the heater switch-off in demo_.Form_Load.
    chkHeatOn->Value(0);
}

void frmOpPoint::Form_Unload()
{
    // The button and timer are reset before the demo restores the registers.
    stopTest();
    demo_.Form_Unload();
}

void frmOpPoint::stopTest()
{
    cmdGo->setText("Start");
    tmrOpPoint->Enabled(false);
    demo_.stop();
}

void frmOpPoint::cmdGo_Click()
{
    if (demo_.running()) {
        stopTest();
        return;
    }
    const OpPointBoxes boxes{txtOpPoint->text().toStdString(), txtTmin->text().toStdString(),
                             txtLowLimit->text().toStdString(), txtMinPWM->text().toStdString()};
    // The button text and timer are set before start, because start runs the message loop. On
    // failure, stopTest puts both back.
    cmdGo->setText("Running...");
    tmrOpPoint->Enabled(true);
    if (!demo_.start(boxes, chkLog->Value() == 1)) {
        stopTest();
        return;
    }
    // The chart is cleared only after a successful start, so a refused start leaves the previous
    // plot.
    stpOpPoint->ClearAll();  // a fresh plot
}

void frmOpPoint::chkHeatOn_Click() { demo_.chkHeatOn_Click(chkHeatOn->Value()); }

void frmOpPoint::tmrOpPoint_Timer()
{
    std::array<bool, 5> view{};
    // Only the value 1 counts as ticked.
    for (size_t i = 0; i < view.size(); ++i) view[i] = chkView[i]->Value() == 1;
    const OpPointFrame f = demo_.tick(view, stpOpPoint->AxisMin(0), stpOpPoint->AxisMax(0));
    for (const auto& [trace, value] : f.points) stpOpPoint->AddPoint(trace, value);
    for (int t = 0; t < kOpPointTraces; ++t) {
        // No view box maps to trace 3, so its visibility is never changed.
        if (t == 3) continue;
        stpOpPoint->TraceVisible(t, f.traceShown[static_cast<size_t>(t)]);
    }
    // Each label stands by its trace's value, moved apart from the others just enough that none
    // covers another (two values a few degrees apart would put their labels on top of each other)
    // and kept whole inside the plot.
    std::vector<int> placed;
    // placed and wanted stay index-aligned, so middles[k] belongs to trace placed[k].
    std::vector<double> wanted;
    for (int t = 0; t < kOpPointTraces; ++t) {
        const OpPointLabel& l = f.labels[static_cast<size_t>(t)];
        stpOpPoint->LabelText(t, QString::fromStdString(l.text));
        // A label without a position keeps its new text but is not moved.
        if (!l.topFraction) continue;
        placed.push_back(t);
        wanted.push_back(*l.topFraction);
    }
    const double line = labelHeightInPlot(*stpOpPoint);
    // Each label is one line tall, with at least a quarter line between labels, inside the range 0
    // to 1.
    const std::vector<double> middles = spreadApart(wanted, std::vector<double>(wanted.size(), line), line / 4, 0, 1);
    for (size_t k = 0; k < placed.size(); ++k) stpOpPoint->LabelTopFraction(placed[k], middles[k]);
}

// ---- The main window's heater-1 box and pin handler ----------------------------------------------

FanToolsHost* frmOpPoint::mainWindow() const { return dynamic_cast<FanToolsHost*>(main_.data()); }

void frmOpPoint::optPROCHOT_Click()
{
    if (FanToolsHost* main = mainWindow()) main->optPROCHOT_Click();
}

int frmOpPoint::chkHeat1()
{
    FanToolsHost* main = mainWindow();
    // When the main window is gone the read gives 0, so the demo saves 0 as the box's state.
    return main ? main->chkHeat1() : 0;
}

void frmOpPoint::chkHeat1(int value)
{
    if (FanToolsHost* main = mainWindow()) main->chkHeat1(value);
}

// ---- Window ----------------------------------------------------------------------------------------

void frmOpPoint::closeEvent(QCloseEvent* event)
{
    // The test stops at once; the unload (which writes the registers back) waits for the handler
    // in progress, so a close that comes during Start's writes or in front of its message box
    // completes once Start has returned.
    tmrOpPoint->Enabled(false);
    QtProgramWindow::closeEvent(event);
}

}  // namespace qx::app
