/*
 * Builds and drives the Visual Display tab: twelve selectable items with alarm lamps, a gauge
 * panel, the PWM panel, zone labels and two strip charts in one place. The constructor makes the
 * widgets and designs the charts. It then hands the charts, gauge, PWM panel, lamps and zone
 * labels to a MonitoringPoll, and the tab's own methods read values back through poll_->monitor().
 * Tab_SetUp runs on a visit, and clicking an item picks the gauge channel, the chart and the fan
 * slider, then restarts the poll. Selections and labels live in the program state s_.
 */
#include "evalapp/mainwindow/visual_display_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/easy_setup_steps.h"
#include "evalapp/link/monitoring.h"
#include "evalapp/link/program.h"
#include "evalapp/link/register_fields.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/gauge_limits.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/mainwindow/monitoring_poll.h"
#include "evalapp/mainwindow/pwm_slider_panel.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

// The index is the item number used by visualdisplaytext, SSPanel11 and s_.Visual_Item: 0-2 are
// the temperatures, 3-6 the fans and 7-11 the rails.
constexpr const char* kItemCaptions[VisualDisplayTab::kItems] = {"Local", "Remote1", "Remote2", "Fan1", "Fan2", "Fan3",
                                                                 "Fan4",  "5V",      "12V",     "Vccp", "Vcc",  "2.5V"};

// The items the design hides (5V, 12V, Vccp).
bool hiddenItem(int item) { return item >= 7 && item <= 9; }

}  // namespace

VisualDisplayTab::VisualDisplayTab(MainWindowParts& form)
    : Handlers(form.program().calls), form_(form), program_(form.program()), s_(form.program().state)
{
    setObjectName("VisualDisplayTab");

    SSPanel1 = new controls::Panel(this);
    SSPanel1->setObjectName("SSPanel1");
    limits_gauge = new controls::Gauge(SSPanel1);
    limits_gauge->setObjectName("limits_gauge");
    limits_gauge->setToolTip("Drag the sliders to change the limits");
    {
        auto* col = new QVBoxLayout(SSPanel1);
        col->addWidget(limits_gauge);
    }

    SSPanel2 = new controls::Panel(this);
    SSPanel2->setObjectName("SSPanel2");
    {
        auto chart = [this](const char* name) {
            auto* c = new controls::StripChart(SSPanel2);
            c->setObjectName(name);
            c->setToolTip("Drag the arrows at the edges of this graph to zoom in and out");
            c->setMinimumSize(360, 220);
            return c;
        };
        Strip2 = chart("Strip2");
        Strip3 = chart("Strip3");
        Strip3->hide();
        auto* grid = new QGridLayout(SSPanel2);
        grid->addWidget(Strip2, 0, 0);
        // Both charts occupy grid cell (0, 0). Show_Strip2 and Show_Strip3 keep just one of them
        // visible, and Strip2 shows first.
        grid->addWidget(Strip3, 0, 0);
    }

    // The PWM text panel and the slider panel share one place; one of them shows.
    pwmPanel_ = new PwmSliderPanel(form_, this);
    // These fields point at pwmPanel_'s widgets, so code using the tab's names reaches the panel's
    // controls.
    pnlPWM = pwmPanel_->pnlPWM;
    lblPWM = pwmPanel_->lblPWM;
    pnlSlider = pwmPanel_->pnlSlider;
    analog_output_slider = pwmPanel_->analog_output_slider;
    lblDutyCycle1 = pwmPanel_->lblDutyCycle1;

    Command1 = new QPushButton("Easy Setup", this);
    Command1->setObjectName("Command1");
    Command1->setToolTip("Click for EasySetup");
    cmdViewEasy = new QPushButton("Setup Log...", this);
    cmdViewEasy->setObjectName("cmdViewEasy");

    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(buildSelectGraph());
    leftCol->addWidget(Command1);
    leftCol->addWidget(cmdViewEasy);
    leftCol->addStretch();

    auto* rightCol = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(SSPanel1);
    top->addWidget(pwmPanel_);
    top->addWidget(buildZoneLabels());
    top->addStretch(1);
    rightCol->addLayout(top);
    rightCol->addWidget(SSPanel2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(leftCol);
    layout->addLayout(rightCol, 1);

    // The visible time span in milliseconds divided by the poll period gives the number of points
    // across the width. The multiplication comes first, so the integer division does not drop the
    // seconds' fraction.
    designStripCharts(*Strip2, *Strip3, kChartSeconds * 1000 / kPollMs);
    // GaugeLimits and the poll are made after the charts are designed and after buildSelectGraph
    // and buildZoneLabels have filled SSPanel11, lblTmin1 and lblTop, which PollDisplay refers to.
    gaugeLimits_ = new GaugeLimits(form_, *limits_gauge, this);
    poll_ = std::make_unique<MonitoringPoll>(program_, PollDisplay{.strip2 = *Strip2,
                                                                   .strip3 = *Strip3,
                                                                   .gauge = *gaugeLimits_,
                                                                   .pwm = *pwmPanel_,
                                                                   .lamps = SSPanel11,
                                                                   .tmin = lblTmin1,
                                                                   .opPoint = lblTop});
    // Connections come last, once every widget they refer to exists.
    connectHandlers();
}

VisualDisplayTab::~VisualDisplayTab() = default;

QWidget* VisualDisplayTab::buildSelectGraph()
{
    SSPanel6 = new controls::Panel(this);
    SSPanel6->setObjectName("SSPanel6");
    auto* frame = new QGroupBox("Select Graph", SSPanel6);
    auto* grid = new QGridLayout(frame);
    // Grid row i holds item i and its lamp. The hidden items keep their rows, so the indexes and
    // the rows stay aligned.
    for (int i = 0; i < kItems; ++i) {
        auto* item = new ClickLabel(kItemCaptions[i], frame);
        item->setObjectName(indexed("visualdisplaytext", i));
        item->setToolTip("Clicking will cause the bargraph to measure details of this parameter");
        item->setMargin(3);
        item->setMinimumWidth(90);
        setBackColour(*item, kColourWorkspace);
        visualdisplaytext[static_cast<size_t>(i)] = item;
        auto* lamp = new controls::Lamp(frame);
        lamp->setObjectName(indexed("SSPanel11", i));
        lamp->setToolTip("Interrupt Status: Green=OK, Red=Bad, Invisible=Disabled");
        SSPanel11[static_cast<size_t>(i)] = lamp;
        if (hiddenItem(i)) {
            item->hide();
            lamp->hide();
        }
        grid->addWidget(item, i, 0);
        grid->addWidget(lamp, i, 1);
    }
    auto* col = new QVBoxLayout(SSPanel6);
    col->addWidget(frame);
    return SSPanel6;
}

QWidget* VisualDisplayTab::buildZoneLabels()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    const char* zones[3] = {"Local", "Remote1", "Remote2"};
    auto label = [box](const QString& name, const QString& text) {
        auto* l = new QLabel(text, box);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->hide();
        return l;
    };
    lblTminName[0] = label(indexed("lblTminName", 0), "Top");
    lblTminName[1] = label(indexed("lblTminName", 1), "Tmin");
    grid->addWidget(lblTminName[0], 1, 0);
    grid->addWidget(lblTminName[1], 2, 0);
    // Row 0 holds the zone names, row 1 the Top values and row 2 the Tmin values, with column 0
    // naming the rows. All of them stay hidden until showZoneLabels.
    for (int z = 0; z < 3; ++z) {
        lblChannel[static_cast<size_t>(z)] = label(indexed("lblChannel", z), zones[z]);
        lblTop[static_cast<size_t>(z)] = label(indexed("lblTop", z), {});
        lblTmin1[static_cast<size_t>(z)] = label(indexed("lblTmin1", z), {});
        for (QLabel* l : {lblTop[static_cast<size_t>(z)], lblTmin1[static_cast<size_t>(z)]}) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setMinimumWidth(48);
        }
        grid->addWidget(lblChannel[static_cast<size_t>(z)], 0, z + 1);
        grid->addWidget(lblTop[static_cast<size_t>(z)], 1, z + 1);
        grid->addWidget(lblTmin1[static_cast<size_t>(z)], 2, z + 1);
    }
    // The stretch on row 3 keeps the three label rows at the top of the box.
    grid->setRowStretch(3, 1);
    return box;
}

void VisualDisplayTab::showZoneLabels()
{
    for (auto* l : lblChannel) l->show();
    for (auto* l : lblTminName) l->show();
    for (auto* l : lblTmin1) l->show();
    for (auto* l : lblTop) l->show();
}

// Strip2_RangeChanged restores the labels from these fractions. The labels keep their designed
// places only if this is recorded before the first range change.
void VisualDisplayTab::Init_Strip_Markers() { recordStripMarkers(*Strip2, s_.Strip_Marker_Pos); }

void VisualDisplayTab::connectHandlers()
{
    for (int i = 0; i < kItems; ++i) {
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::Click, this,
                selectionHandler(&visualdisplaytext, [this, i] { visualdisplaytext_Click(i); }));
        // Over an item the pointer becomes a pointing hand. Over a lamp, the chart or a panel,
        // move_mouse_away is called instead.
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::MouseMove, this, [this] { customPointer(); });
        connect(SSPanel11[static_cast<size_t>(i)], &controls::Lamp::MouseMove, this,
                [this] { form_.move_mouse_away(); });
    }
    connect(Strip2, &controls::StripChart::RangeChanged, this, handler([this] { Strip2_RangeChanged(); }));
    connect(Strip2, &controls::StripChart::MouseMove, this, [this] { form_.move_mouse_away(); });
    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(cmdViewEasy, &QPushButton::clicked, this, handler([this] { cmdViewEasy_Click(); }));
    for (controls::Panel* p : {SSPanel1, SSPanel2, SSPanel6})
        connect(p, &controls::Panel::MouseMove, this, [this] { form_.move_mouse_away(); });
}

// ---- Tab set-up ---------------------------------------------------------------------------------

void VisualDisplayTab::Tab_SetUp()
{
    // The names and captions are set first, so the items and chart labels carry the user's names
    // before the first reading is shown.
    Set_Channel_Labels();
    form_.readTimer(false);
    s_.Hover_Reg_Index = 1;
    Set_Power_Mode_Captions();
    pwmPanel_->showOutput(s_.Slider_PWM);
    Get_PWM_Values();
    // This branch runs on the first visit only. Later visits keep the chart's data, its zoom and
    // the chosen item. Only items 0-2 are recoloured, and item 0 gets dark green here where a
    // click gives green.
    if (s_.Visual_Tab_Visited == 0) {
        // The chart's first view: empty, temperatures from -20 to 120.
        Strip2->ClearAll();
        Strip2->AxisMin(0, -20);
        Strip2->AxisMax(0, 120);
        s_.Visual_Item = 0;
        form_.readTimer(false);
        setBackColour(*visualdisplaytext[0], kColourDarkGreen);
        setBackColour(*visualdisplaytext[1], kColourWorkspace);
        setBackColour(*visualdisplaytext[2], kColourWorkspace);
    }
    // Mode 1 shows the chosen item's limits as well as the gauge reading.
    Update_Visual_Display(1);
    s_.Visual_Tab_Visited = 1;
    // The poll starts when monitoring runs in the chip (Easy Setup, or Configuration 1 STRT),
    // unless a log keeps the poll's state.
    if (!s_.Saved_Visual_Timer) {
        if (s_.Easy_Setup_Done) form_.pollTimer(true);
        else if (reg::Config1Start.isSet(program_.link.read(reg::Config1))) form_.pollTimer(true);
    }
    // Fan 4's pin as THERM# (Configuration 3 PHOT): no fan 4, the THERM# percentage instead.
    const bool thermPin = reg::Config3ThermPin.isSet(program_.link.read(reg::Config3));
    // Visibility follows the register on every visit, whichever way the pin was changed since.
    visualdisplaytext[kFan4Item]->setVisible(!thermPin);
    SSPanel11[kFan4Item]->setVisible(!thermPin);
    showThermPinTrace(*Strip2, thermPin);
}

void VisualDisplayTab::Set_Power_Mode_Captions()
{
    const bool current = s_.Current_Mode;
    showPowerModeLabels(*Strip2, *Strip3, current);
    // The same item reads Current or 2.5V, matching the chart labels set just before.
    visualdisplaytext[k25VItem]->setText(current ? "Current" : "2.5V");
}

// ---- Easy Setup ---------------------------------------------------------------------------------

void VisualDisplayTab::Command1_Click()
{
    // The order is: write the steps, set the board switches, start the poll, then select item 0.
    // Selecting item 0 also shows Strip2 and restarts the poll at kPollMs.
    writeEasySetupSteps(program_.link);
    form_.Set_Up_Board_Switches();
    form_.pollTimer(true);
    s_.Easy_Setup_Done = true;
    visualdisplaytext_Click(0);
}

void VisualDisplayTab::cmdViewEasy_Click() { program_.windows.open<frmEasySetup>(); }

// ---- Display items and the gauge ------------------------------------------------------------------

void VisualDisplayTab::visualdisplaytext_Click(int Index)
{
    // The choice is kept in program state, and Tab_SetUp resets it only on the first visit.
    s_.Visual_Item = static_cast<int16_t>(Index);
    for (int i = 0; i < kItems; ++i)
        setBackColour(*visualdisplaytext[static_cast<size_t>(i)], i == Index ? kColourGreen : kColourWorkspace);
    Visual_Channel_Changed();
    // Items 0-6 are charted on Strip2 and the rails on Strip3; for example, Index 8 (12V) shows
    // Strip3.
    if (Index < 7) Show_Strip2();
    else Show_Strip3();
    // The current is charted with the processor power.
    if (isCurrentItem(Index, s_.Current_Mode)) Show_Strip2();
    // Clicking a fan item (3-6) sets the slider up for that fan; any other item leaves the slider
    // as it was.
    if (Index >= 3 && Index <= 6) pwmPanel_->Setup_Fan_Slider(static_cast<int16_t>(Index));
    // Every click sets the poll interval and starts the poll, even when it is already running.
    form_.pollInterval(kPollMs);
    form_.pollTimer(true);
}

void VisualDisplayTab::Visual_Channel_Changed()
{
    // The pointer is set before the new item's limits and reading are shown.
    gaugeLimits_->Set_Gauge_Pointer();
    Update_Visual_Display(1);
}

void VisualDisplayTab::Update_Visual_Display(int16_t mode)
{
    // With mode 1 the item's limits are redrawn too; any other mode refreshes only the reading,
    // taken from the poll's latest readings.
    if (mode == 1) gaugeLimits_->showItemLimits();
    gaugeLimits_->showGaugeReading(poll_->monitor().readings());
}

void VisualDisplayTab::customPointer() { form_.windowCursor(Qt::PointingHandCursor); }

// ---- Charts and lamps -----------------------------------------------------------------------------

void VisualDisplayTab::Show_Interrupt_Lamps() { poll_->showAlarmLamps(poll_->monitor().readAlarmLamps()); }

void VisualDisplayTab::Set_Channel_Labels()
{
    // Items 3-6 take the fan names and items 0-2 the zone names. The chart labels are renamed from
    // the same strings, so the two agree.
    for (int fan = 0; fan < kFans; ++fan)
        visualdisplaytext[static_cast<size_t>(3 + fan)]->setText(
            QString::fromStdString(trimmedBlanks(s_.Fan_Label[static_cast<size_t>(fan)])));
    for (int zone = 0; zone < kZones; ++zone)
        visualdisplaytext[static_cast<size_t>(zone)]->setText(
            QString::fromStdString(trimmedBlanks(s_.Temp_Label[static_cast<size_t>(zone)])));
    showChannelNames(*Strip2, s_.Fan_Label, s_.Temp_Label);
}

// After a zoom each label goes back to its recorded fraction of its axis.
void VisualDisplayTab::Strip2_RangeChanged() { placeStripMarkers(*Strip2, s_.Strip_Marker_Pos); }

void VisualDisplayTab::Show_25V_Item(bool visible)
{
    // The item and its lamp are shown or hidden together.
    visualdisplaytext[k25VItem]->setVisible(visible);
    SSPanel11[k25VItem]->setVisible(visible);
}

void VisualDisplayTab::Show_Strip2()
{
    Strip3->hide();
    Strip2->show();
}

void VisualDisplayTab::Show_Strip3()
{
    Strip3->show();
    Strip2->hide();
}

// ---- The PWM panel and the poll -------------------------------------------------------------------

void VisualDisplayTab::Get_PWM_Values() { pwmPanel_->showPwmSample(poll_->monitor().readPwmDuty()); }

// Passes the timer tick to the poll, which takes the THERM period in seconds.
void VisualDisplayTab::visual_timer_Timer(double thermPeriodSeconds) { poll_->visual_timer_Timer(thermPeriodSeconds); }

}  // namespace qx::app
