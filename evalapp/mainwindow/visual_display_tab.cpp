#include "evalapp/mainwindow/visual_display_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/easy_setup_steps.h"
#include "evalapp/link/monitoring.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/monitoring_poll.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

using controls::Gauge;

constexpr const char* kItemCaptions[VisualDisplayTab::kItems] = {"Local", "Remote1", "Remote2", "Fan1", "Fan2", "Fan3",
                                                                 "Fan4",  "5V",      "12V",     "Vccp", "Vcc",  "2.5V"};

// The PWM output of each fan item (3..6) and the slider's caption for it.
struct FanOutput {
    int16_t output;
    const char* caption;
};
constexpr FanOutput kFanOutputs[4] = {{1, "Fan1"}, {2, "Fan2"}, {3, "Fan3"}, {3, "Fan3"}};

// Without leading and trailing blanks.
QString trimmedBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return QString::fromStdString(text.substr(first, last - first + 1));
}

// Voltages slide with a line across the bar; temperatures and fans are plain markers.
bool slidingPointers(int item)
{
    const DisplayItem* d = displayItem(item);
    return d && d->quantity == Quantity::Rail;
}

// The items the design hides (5V, 12V, Vccp).
bool hiddenItem(int item) { return item >= 7 && item <= 9; }

// The Strip2 labels measured against axis 0; the others against axis 1.
bool onAxis0(int label)
{
    switch (label) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 9:
    case 12: return true;
    default: return false;
    }
}

// A PWM output 1..3 as an index 0..2.
size_t outputIndex(int16_t output)
{
    if (output < 1 || output > kPwmOutputs) throw AutomationError(ErrorCode::SubscriptOutOfRange, "PWM output");
    return static_cast<size_t>(output - 1);
}

}  // namespace

VisualDisplayTab::VisualDisplayTab(MainForm& form)
    : form_(form),
      program_(form.program()),
      s_(form.program().state),
      limits_(form.program().state, form.program().link)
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
        grid->addWidget(Strip3, 0, 0);
    }

    // The PWM text panel and the slider panel share one place; one of them shows.
    auto* pwmArea = new QWidget(this);
    {
        pnlPWM = new controls::Panel(pwmArea);
        pnlPWM->setObjectName("pnlPWM");
        pnlPWM->Caption(" FanX  PWM");
        lblPWM = new QLabel("100%", pnlPWM);
        lblPWM->setObjectName("lblPWM");
        lblPWM->setAlignment(Qt::AlignCenter);
        QFont big = lblPWM->font();
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        lblPWM->setFont(big);
        auto* pwmCol = new QVBoxLayout(pnlPWM);
        pwmCol->addWidget(lblPWM);

        pnlSlider = new controls::Panel(pwmArea);
        pnlSlider->setObjectName("pnlSlider");
        analog_output_slider = new controls::Slider(pnlSlider);
        analog_output_slider->setObjectName("analog_output_slider");
        lblDutyCycle1 = new QLabel("(%)", pnlSlider);
        lblDutyCycle1->setObjectName("lblDutyCycle1");
        lblDutyCycle1->setAlignment(Qt::AlignCenter);
        auto* sliderCol = new QVBoxLayout(pnlSlider);
        sliderCol->addWidget(analog_output_slider, 1, Qt::AlignHCenter);
        sliderCol->addWidget(lblDutyCycle1);
        pnlSlider->hide();

        auto* grid = new QGridLayout(pwmArea);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(pnlPWM, 0, 0);
        grid->addWidget(pnlSlider, 0, 0);
        pwmArea->setMinimumWidth(110);
    }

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
    top->addWidget(pwmArea);
    top->addWidget(buildZoneLabels());
    top->addStretch(1);
    rightCol->addLayout(top);
    rightCol->addWidget(SSPanel2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(leftCol);
    layout->addLayout(rightCol, 1);

    designCharts();
    poll_ = std::make_unique<MonitoringPoll>(form_, *this);
    connectHandlers();
}

VisualDisplayTab::~VisualDisplayTab() = default;

QWidget* VisualDisplayTab::buildSelectGraph()
{
    SSPanel6 = new controls::Panel(this);
    SSPanel6->setObjectName("SSPanel6");
    auto* frame = new QGroupBox("Select Graph", SSPanel6);
    auto* grid = new QGridLayout(frame);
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

void VisualDisplayTab::Init_Strip_Markers()
{
    ProgramState& s = form_.program().state;
    for (int i = 0; i < Strip2->LabelCount() && i < static_cast<int>(s.Strip_Marker_Pos.size()); ++i) {
        const double position = Strip2->LabelPosition(i);
        const double min = onAxis0(i) ? 0.0 : Strip2->AxisMin(1);
        const double max = onAxis0(i) ? Strip2->AxisMax(0) : Strip2->AxisMax(1);
        // An empty axis range records 0.
        s.Strip_Marker_Pos[static_cast<size_t>(i)] =
            max != min ? static_cast<float>((position - min) / (max - min)) : 0.0f;
    }
}

// ---- Design and hook-up -------------------------------------------------------------------------

void VisualDisplayTab::designCharts()
{
    // Strip2: degrees C, watts and percent on the left axis, RPM on the right.
    Strip2->AxisMin(0, -20);
    Strip2->AxisMax(0, 120);
    Strip2->AxisMin(1, 0);
    Strip2->AxisMax(1, 10000);
    const QColor local(200, 0, 0), remote1(0, 0, 220), remote2(0, 140, 0);
    const QColor fans[kFans] = {QColor(190, 0, 190), QColor(0, 150, 150), QColor(230, 130, 0), QColor(140, 90, 40)};
    const QColor power(120, 120, 0), therm(90, 90, 90);
    for (const QColor& c : {local, remote1, remote2}) Strip2->AddTrace(0, c);
    for (const QColor& c : fans) Strip2->AddTrace(1, c);
    Strip2->AddTrace(0, power);
    Strip2->AddTrace(0, therm);
    Strip2->TraceVisible(kTracePower, false);
    Strip2->TraceVisible(kTraceTherm, false);
    struct Label {
        const char* text;
        int axis;
        double position;
        QColor colour;
    };
    const Label labels[] = {
        {"Temperature", 0, 115, Qt::black}, {"Internal", 0, 97, local},   {"External 1", 0, 88, remote1},
        {"RPM", 1, 9400, Qt::black},        {"C", 0, 106, Qt::black},     {"External 2", 0, 79, remote2},
        {"Fan2 ", 1, 7200, fans[1]},        {"Fan3", 1, 6600, fans[2]},   {"Fan4", 1, 6000, fans[3]},
        {"Proc. Power (W)", 0, 70, power},  {"Fans", 1, 8600, Qt::black}, {"Fan1", 1, 7800, fans[0]},
        {"Therm %", 0, 60, therm},
    };
    for (const Label& l : labels) Strip2->AddLabel(l.text, l.axis, l.position, l.colour);

    // Strip3: the five rails in volts.
    Strip3->AxisMin(0, 0);
    Strip3->AxisMax(0, 14);
    const QColor rails[kRails] = {QColor(200, 0, 0), QColor(0, 0, 220), QColor(0, 140, 0), QColor(190, 0, 190),
                                  QColor(230, 130, 0)};
    for (const QColor& c : rails) Strip3->AddTrace(0, c);
    const char* railLabels[] = {"Volts", "5V", "12V", "Vccp", "Vcc", "2.5V"};
    for (int i = 0; i < 6; ++i)
        Strip3->AddLabel(railLabels[i], 0, 13.3 - i * 0.8, i == 0 ? QColor(Qt::black) : rails[i - 1]);

    for (controls::StripChart* chart : {Strip2, Strip3}) chart->VisiblePoints(kChartSeconds * 1000 / kPollMs);
}

void VisualDisplayTab::connectHandlers()
{
    for (int i = 0; i < kItems; ++i) {
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::Click, this,
                selectionHandler(&visualdisplaytext, [this, i] { visualdisplaytext_Click(i); }));
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::MouseMove, this, [this] { customPointer(); });
        connect(SSPanel11[static_cast<size_t>(i)], &controls::Lamp::MouseMove, this,
                [this] { form_.move_mouse_away(); });
    }
    // The moved element is taken when the step comes: a step that waits for a link call runs after
    // the write before it, which selects other elements on its way.
    for (auto step : {&Gauge::Scroll, &Gauge::Change})
        connect(limits_gauge, step, this, [this] { gaugeStepElement_ = limits_gauge->Element(); });
    connect(limits_gauge, &Gauge::Scroll, this, dragHandler([this] { limits_gauge_Scroll(); }));
    connect(limits_gauge, &Gauge::Change, this, dragHandler([this] { limits_gauge_Change(); }));
    connect(limits_gauge, &Gauge::MouseMove, this, [this] { limits_gauge_MouseMove(); });
    connect(Strip2, &controls::StripChart::RangeChanged, this, handler([this] { Strip2_RangeChanged(); }));
    connect(Strip2, &controls::StripChart::MouseMove, this, [this] { form_.move_mouse_away(); });
    // The position the user left is taken when the step comes from the user, so a tick that moves
    // the slider while the step waits for a link call does not change what the step writes.
    for (auto step : {&controls::Slider::Scroll, &controls::Slider::Change})
        connect(analog_output_slider, step, this, [this] { sliderUserValue_ = analog_output_slider->Value(); });
    connect(analog_output_slider, &controls::Slider::Scroll, this,
            dragHandler([this] { analog_output_slider_Scroll(); }));
    connect(analog_output_slider, &controls::Slider::Change, this,
            dragHandler([this] { analog_output_slider_Change(); }));
    // Holding the slider only stops and starts the poll: nothing to wait for.
    connect(analog_output_slider, &controls::Slider::MouseDown, this, [this] { analog_output_slider_MouseDown(); });
    connect(analog_output_slider, &controls::Slider::MouseUp, this, [this] { analog_output_slider_MouseUp(); });
    connect(Command1, &QPushButton::clicked, this, handler([this] { Command1_Click(); }));
    connect(cmdViewEasy, &QPushButton::clicked, this, handler([this] { cmdViewEasy_Click(); }));
    for (controls::Panel* p : {SSPanel1, SSPanel2, SSPanel6})
        connect(p, &controls::Panel::MouseMove, this, [this] { form_.move_mouse_away(); });
}

// ---- Link ---------------------------------------------------------------------------------------

// ---- Tab set-up ---------------------------------------------------------------------------------

void VisualDisplayTab::Tab_SetUp()
{
    Set_Channel_Labels();
    form_.Timer3->Enabled(false);
    s_.Hover_Reg_Index = 1;
    Set_Power_Mode_Captions();
    showPwmPanel(s_.Slider_PWM, s_.PWM_Manual[outputIndex(s_.Slider_PWM)]);
    Get_PWM_Values();
    if (s_.Visual_Tab_Visited == 0) {
        // The chart's first view: empty, temperatures from -20 to 120.
        Strip2->ClearAll();
        Strip2->AxisMin(0, -20);
        Strip2->AxisMax(0, 120);
        s_.Visual_Item = 0;
        form_.Timer3->Enabled(false);
        setBackColour(*visualdisplaytext[0], kColourDarkGreen);
        setBackColour(*visualdisplaytext[1], kColourWorkspace);
        setBackColour(*visualdisplaytext[2], kColourWorkspace);
    }
    Update_Visual_Display(1);
    s_.Visual_Tab_Visited = 1;
    // The poll starts when monitoring runs in the chip (Easy Setup, or Configuration 1 STRT),
    // unless a log keeps the poll's state.
    if (!s_.Saved_Visual_Timer) {
        if (s_.Easy_Setup_Done) form_.visual_timer->Enabled(true);
        else if (program_.link.read(reg::Config1) & 0x01) form_.visual_timer->Enabled(true);
    }
    // Fan 4's pin as THERM# (Configuration 3 PHOT): no fan 4, the THERM# percentage instead.
    const bool thermPin = (program_.link.read(reg::Config3) & 0x02) != 0;
    visualdisplaytext[kFan4Item]->setVisible(!thermPin);
    SSPanel11[kFan4Item]->setVisible(!thermPin);
    Strip2->LabelText(kThermLabel, thermPin ? "THERM%" : "");
    Strip2->TraceVisible(kTraceTherm, thermPin);
}

void VisualDisplayTab::Set_Power_Mode_Captions()
{
    const bool current = s_.Current_Mode;
    Strip2->LabelText(kPowerLabel, current ? "Proc Power (W)" : "");
    Strip3->LabelText(k25VLabel, current ? "" : "2.5V");
    visualdisplaytext[k25VItem]->setText(current ? "Current" : "2.5V");
}

// ---- Easy Setup ---------------------------------------------------------------------------------

void VisualDisplayTab::Command1_Click()
{
    writeEasySetupSteps(program_.link);
    form_.Set_Up_Board_Switches();
    form_.visual_timer->Enabled(true);
    s_.Easy_Setup_Done = true;
    visualdisplaytext_Click(0);
}

void VisualDisplayTab::cmdViewEasy_Click() { program_.windows.open<frmEasySetup>(); }

// ---- Display items and the gauge ------------------------------------------------------------------

void VisualDisplayTab::visualdisplaytext_Click(int Index)
{
    s_.Visual_Item = static_cast<int16_t>(Index);
    for (int i = 0; i < kItems; ++i)
        setBackColour(*visualdisplaytext[static_cast<size_t>(i)], i == Index ? kColourGreen : kColourWorkspace);
    Visual_Channel_Changed();
    if (Index < 7) Show_Strip2();
    else Show_Strip3();
    // The current is charted with the processor power.
    if (isCurrentItem(Index, s_.Current_Mode)) Show_Strip2();
    if (Index >= 3 && Index <= 6) Setup_Fan_Slider(static_cast<int16_t>(Index));
    form_.visual_timer->Interval(kPollMs);
    form_.visual_timer->Enabled(true);
}

void VisualDisplayTab::Visual_Channel_Changed()
{
    Set_Gauge_Pointer();
    Update_Visual_Display(1);
}

void VisualDisplayTab::Set_Gauge_Pointer()
{
    const int16_t style = slidingPointers(s_.Visual_Item) ? 3 : 0;
    for (int pointer : {Gauge::kLowPointer, Gauge::kHighPointer}) {
        limits_gauge->Element(pointer);
        limits_gauge->PointerStyle(style);
        Set_Voltage_Pointer_Sliding(style);
    }
}

void VisualDisplayTab::Set_Voltage_Pointer_Sliding(int16_t Pointer)
{
    limits_gauge->PointerFixed(false);
    if (Pointer == Gauge::kLowPointer || Pointer == Gauge::kHighPointer) limits_gauge->PointerStyle(3);
}

void VisualDisplayTab::Set_Voltage_Pointer_Fixed(int16_t Pointer)
{
    limits_gauge->PointerFixed(true);
    if (Pointer == Gauge::kLowPointer || Pointer == Gauge::kHighPointer) limits_gauge->PointerStyle(0);
}

void VisualDisplayTab::Update_Visual_Display(int16_t mode)
{
    if (mode == 1) {
        Set_Gauge_Scale();
        const double low = Gauge_Low_Limit();
        const double high = Gauge_High_Limit();
        setZones(low, high, true, true);
    }
    showGaugeReading(poll_->monitor().readings());
}

void VisualDisplayTab::showGaugeReading(const Readings& readings)
{
    const std::optional<GaugeReading> reading = gaugeReading(s_.Visual_Item, s_.Current_Mode, readings);
    if (!reading) return;
    limits_gauge->Value(reading->value);
    limits_gauge->Caption(QString::fromStdString(reading->caption));
}

void VisualDisplayTab::Set_Gauge_Scale()
{
    const std::optional<GaugeScale> scale = gaugeScale(s_.Visual_Item, s_.Current_Mode);
    if (!scale) return;
    limits_gauge->Min(scale->min);
    limits_gauge->Max(scale->max);
}

void VisualDisplayTab::selectAndSetPointer(int pointer, double value)
{
    limits_gauge->Element(pointer);
    limits_gauge->PointerValue(value);
}

double VisualDisplayTab::pointerValue(int pointer)
{
    limits_gauge->Element(pointer);
    return limits_gauge->PointerValue();
}

void VisualDisplayTab::setZones(double start, double end, bool setStart, bool setEnd)
{
    for (int zone : {Gauge::kZone0, Gauge::kZone1}) {
        limits_gauge->Element(zone);
        if (setStart) limits_gauge->ZoneStart(start);
        if (setEnd) limits_gauge->ZoneEnd(end);
    }
}

// The pointer on the limit as read; the gauge keeps it within its scale.
float VisualDisplayTab::showLimit(int pointer, std::optional<double> limit)
{
    if (limit) selectAndSetPointer(pointer, *limit);
    return static_cast<float>(pointerValue(pointer));
}

float VisualDisplayTab::Gauge_Low_Limit() { return showLimit(Gauge::kLowPointer, limits_.readLow(s_.Visual_Item)); }

float VisualDisplayTab::Gauge_High_Limit() { return showLimit(Gauge::kHighPointer, limits_.readHigh(s_.Visual_Item)); }

// The element the step moved is selected again: a write selects other elements on its way.
void VisualDisplayTab::writeGaugeStep()
{
    limits_gauge->Element(gaugeStepElement_);
    BarGraph_Move();
}

void VisualDisplayTab::limits_gauge_Scroll()
{
    if (s_.Link_Medium == 0) writeGaugeStep();
    form_.move_mouse_away();
}

void VisualDisplayTab::limits_gauge_Change()
{
    if (s_.Link_Medium == 1) writeGaugeStep();
}

void VisualDisplayTab::limits_gauge_MouseMove() { customPointer(); }

void VisualDisplayTab::BarGraph_Move()
{
    // Only the limits whose pointers moved are written: the other register keeps its value,
    // which the pointer shows only as far as the gauge's scale and the limit's units allow.
    const int moved = limits_gauge->Element();
    LimitMove move;
    if (moved == Gauge::kZone0 || moved == Gauge::kZone1) {
        const double start = limits_gauge->ZoneStart();
        const double end = limits_gauge->ZoneEnd();
        limits_gauge->Element(moved == Gauge::kZone0 ? Gauge::kZone1 : Gauge::kZone0);
        limits_gauge->ZoneStart(start);
        limits_gauge->ZoneEnd(end);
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
        limits_gauge->Element(pointer);
        if (slidingPointers(s_.Visual_Item)) Set_Voltage_Pointer_Sliding(static_cast<int16_t>(pointer));
        else Set_Voltage_Pointer_Fixed(static_cast<int16_t>(pointer));
    }
    move.low = pointerValue(Gauge::kLowPointer);
    move.high = pointerValue(Gauge::kHighPointer);
    limits_.write(s_.Visual_Item, move);
    // A fan's high pointer stays at the top: fans have no high limit.
    if (item->quantity == Quantity::Fan) selectAndSetPointer(Gauge::kHighPointer, kFanScaleMax);
}

void VisualDisplayTab::Clamp_Low_Pointer()
{
    const ClampedPointer lo =
        clampLowPointer(pointerValue(Gauge::kLowPointer), pointerValue(Gauge::kHighPointer), limits_gauge->Max());
    if (lo.moved) selectAndSetPointer(Gauge::kLowPointer, lo.value);
    setZones(lo.value, 0, true, false);
}

void VisualDisplayTab::Clamp_High_Pointer()
{
    const ClampedPointer hi =
        clampHighPointer(pointerValue(Gauge::kLowPointer), pointerValue(Gauge::kHighPointer), limits_gauge->Max());
    if (hi.moved) selectAndSetPointer(Gauge::kHighPointer, hi.value);
    setZones(0, hi.value, false, true);
}

void VisualDisplayTab::customPointer() { form_.setCursor(Qt::PointingHandCursor); }

// ---- Charts and lamps -----------------------------------------------------------------------------

void VisualDisplayTab::Show_Interrupt_Lamps() { showAlarmLamps(poll_->monitor().readAlarmLamps()); }

void VisualDisplayTab::showAlarmLamps(const std::array<bool, kItems>& lamps)
{
    for (size_t i = 0; i < lamps.size(); ++i) SSPanel11[i]->Value(lamps[i]);
}

void VisualDisplayTab::Set_Channel_Labels()
{
    for (int fan = 0; fan < kFans; ++fan)
        visualdisplaytext[static_cast<size_t>(3 + fan)]->setText(trimmedBlanks(s_.Fan_Label[static_cast<size_t>(fan)]));
    for (int zone = 0; zone < kZones; ++zone)
        visualdisplaytext[static_cast<size_t>(zone)]->setText(trimmedBlanks(s_.Temp_Label[static_cast<size_t>(zone)]));
    const int fanLabels[kFans] = {11, 6, 7, 8};
    for (int fan = 0; fan < kFans; ++fan)
        Strip2->LabelText(fanLabels[fan], trimmedBlanks(s_.Fan_Label[static_cast<size_t>(fan)]));
    const int tempLabels[kZones] = {1, 2, 5};
    for (int zone = 0; zone < kZones; ++zone)
        Strip2->LabelText(tempLabels[zone], trimmedBlanks(s_.Temp_Label[static_cast<size_t>(zone)]));
}

void VisualDisplayTab::Strip2_RangeChanged()
{
    for (int i = 0; i < Strip2->LabelCount() && i < static_cast<int>(s_.Strip_Marker_Pos.size()); ++i) {
        const double fraction = s_.Strip_Marker_Pos[static_cast<size_t>(i)];
        if (onAxis0(i)) {
            Strip2->LabelPosition(i, Strip2->AxisMax(0) * fraction);
        } else {
            const double min = Strip2->AxisMin(1);
            Strip2->LabelPosition(i, (Strip2->AxisMax(1) - min) * fraction + min);
        }
    }
}

void VisualDisplayTab::Show_Strip2() { form_.Show_Strip2(); }

void VisualDisplayTab::Show_Strip3()
{
    Strip3->show();
    Strip2->hide();
}

// ---- PWM panel and slider -------------------------------------------------------------------------

void VisualDisplayTab::showPwmPanel(int16_t output, bool manual)
{
    pnlSlider->setVisible(manual);
    pnlPWM->setVisible(!manual);
    pnlPWM->Caption(QString::fromStdString("Fan" + numberText(output) + " PWM"));
}

void VisualDisplayTab::Get_PWM_Values() { showPwmSample(poll_->monitor().readPwmDuty()); }

void VisualDisplayTab::showPwmSample(const PwmSample& pwm)
{
    if (!pwm.panelShown) return;
    lblPWM->setText(trimmedBlanks(pwm.panelText));
    lblDutyCycle1->setText(QString::fromStdString(pwm.panelText));
    analog_output_slider->Value(pwm.sliderValue);
}

void VisualDisplayTab::PWM_Display(int16_t duty, int16_t output)
{
    const std::string text = dutyText(duty);
    lblDutyCycle1->setText(QString::fromStdString(text));
    s_.PWM_Duty_Text.at(static_cast<size_t>(output)) = text;
}

void VisualDisplayTab::Setup_Fan_Slider(int16_t item)
{
    if (item < 3 || item > 6) return;
    const FanOutput& fan = kFanOutputs[item - 3];
    showPwmPanel(fan.output, s_.PWM_Manual[outputIndex(fan.output)]);
    s_.Slider_PWM = fan.output;
    analog_output_slider->Caption(fan.caption);
    const int16_t duty = program_.link.read(reg::PwmDuty[outputIndex(fan.output)]);
    if (!pnlSlider->isHidden()) {
        analog_output_slider->Value(duty);
        lblDutyCycle1->setText(QString::fromStdString(dutyText(duty)));
    } else {
        lblPWM->setText(trimmedBlanks(dutyText(duty)));
    }
}

namespace {
// The duty register and output index the slider drives, from its caption; false for none.
bool sliderOutput(const QString& caption, uint8_t& reg, int16_t& index)
{
    for (int16_t i = 0; i < kPwmOutputs; ++i) {
        if (caption == QString("Fan%1").arg(i + 1)) {
            reg = reg::PwmDuty[static_cast<size_t>(i)];
            index = i;
            return true;
        }
    }
    return false;
}
}  // namespace

// Writes the slider's value (halves to even) to the duty register of the output its caption
// names ("Fan1".."Fan3"); a slider without such a caption writes nothing.
void VisualDisplayTab::writeSliderDuty()
{
    uint8_t reg = 0;
    int16_t index = 0;
    if (!sliderOutput(analog_output_slider->Caption(), reg, index)) return;
    const int16_t duty = toInt16(roundHalfEven(sliderUserValue_));
    analog_output_slider->Value(sliderUserValue_);  // back where the user left it
    PWM_Display(duty, index);
    program_.link.write(reg, duty);
}

void VisualDisplayTab::analog_output_slider_Scroll()
{
    if (s_.Link_Medium == 0) writeSliderDuty();
    form_.move_mouse_away();
}

void VisualDisplayTab::analog_output_slider_Change()
{
    if (s_.Link_Medium == 1) writeSliderDuty();
}

// The poll does not move the slider while the user holds it.
void VisualDisplayTab::analog_output_slider_MouseDown() { form_.visual_timer->Enabled(false); }

void VisualDisplayTab::analog_output_slider_MouseUp() { form_.visual_timer->Enabled(true); }

// ---- The poll -------------------------------------------------------------------------------------

void VisualDisplayTab::visual_timer_Timer() { poll_->visual_timer_Timer(); }

}  // namespace qx::app
