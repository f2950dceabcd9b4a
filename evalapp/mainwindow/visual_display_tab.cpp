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
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/monitoring_poll.h"
#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

using controls::Gauge;

constexpr const char* kItemCaptions[VisualDisplayTab::kItems] = {
    "Local", "Remote1", "Remote2", "Fan1", "Fan2", "Fan3", "Fan4", "5V", "12V", "Vccp", "Vcc", "2.5V"};

constexpr uint8_t kInterruptStatus1 = 0x41;
constexpr uint8_t kInterruptStatus2 = 0x42;
constexpr uint8_t kDutyRegister = 0x30;  // PWM1; PWM2 and PWM3 follow
constexpr int16_t kPwmCounterWrap = 99;
constexpr double kFanScaleMax = 20000;

// What each display item shows on the gauge.
enum class Quantity { Temperature, Fan, Rail };
struct DisplayItem {
    Quantity quantity;
    int channel;  // zone, fan index or rail
    double min;
    double max;
    uint8_t lowRegister;   // for a fan: the tach minimum's low byte
    uint8_t highRegister;  // for a fan: its high byte
};
constexpr DisplayItem kDisplayItems[VisualDisplayTab::kItems] = {
    {Quantity::Temperature, 0, -55, 127, 0x50, 0x51}, {Quantity::Temperature, 1, -55, 127, 0x4E, 0x4F},
    {Quantity::Temperature, 2, -55, 127, 0x52, 0x53}, {Quantity::Fan, 0, 0, kFanScaleMax, 0x54, 0x55},
    {Quantity::Fan, 1, 0, kFanScaleMax, 0x56, 0x57},  {Quantity::Fan, 2, 0, kFanScaleMax, 0x58, 0x59},
    {Quantity::Fan, 3, 0, kFanScaleMax, 0x5A, 0x5B},  {Quantity::Rail, 0, 0, 8, 0x4A, 0x4B},
    {Quantity::Rail, 1, 0, 18, 0x4C, 0x4D},           {Quantity::Rail, 2, 0, 4, 0x46, 0x47},
    {Quantity::Rail, 3, 0, 6, 0x48, 0x49},            {Quantity::Rail, 4, 0, 4, 0x44, 0x45},
};
// Item 11 while the 2.5V input is a current sense.
constexpr double kCurrentMin = -70;
constexpr double kCurrentMax = 180;

const DisplayItem* displayItem(int item)
{
    return item >= 0 && item < VisualDisplayTab::kItems ? &kDisplayItems[item] : nullptr;
}

// Amperes of the 2.5V input's reading in volts, in current-sense mode.
double amperesOfVolts(float volts) { return (volts / 0.0032 - 310) * 3.3 / 12.8; }

// The lamp of each bit of Interrupt Status 1 (bits 0..6), and of the bits of Interrupt Status 2
// that have one of their own.
constexpr int kStatus1Lamp[7] = {11, 9, 10, 7, 1, 0, 2};
struct BitLamp {
    int bit;
    int lamp;
};
constexpr BitLamp kStatus2Lamp[5] = {{0, 8}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};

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

// The items the design hides (5V, 12V, Vccp).
bool hiddenItem(int item)
{
    return item >= 7 && item <= 9;
}

// The Strip2 labels measured against axis 0; the others against axis 1.
bool onAxis0(int label)
{
    switch (label) {
    case 0: case 1: case 2: case 4: case 5: case 9: case 12: return true;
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
    : form_(form), program_(form.program()), s_(form.program().state)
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
        s.Strip_Marker_Pos[static_cast<size_t>(i)] = max != min ? static_cast<float>((position - min) / (max - min)) : 0.0f;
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
        {"Temperature", 0, 115, Qt::black}, {"Internal", 0, 97, local},  {"External 1", 0, 88, remote1},
        {"RPM", 1, 9400, Qt::black},        {"C", 0, 106, Qt::black},    {"External 2", 0, 79, remote2},
        {"Fan2 ", 1, 7200, fans[1]},        {"Fan3", 1, 6600, fans[2]},  {"Fan4", 1, 6000, fans[3]},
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
}

void VisualDisplayTab::connectHandlers()
{
    for (int i = 0; i < kItems; ++i) {
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::Click, this,
                handler([this, i] { visualdisplaytext_Click(i); }));
        connect(visualdisplaytext[static_cast<size_t>(i)], &ClickLabel::MouseMove, this, [this] { customPointer(); });
        connect(SSPanel11[static_cast<size_t>(i)], &controls::Lamp::MouseMove, this, [this] { form_.move_mouse_away(); });
    }
    connect(limits_gauge, &Gauge::Scroll, this, handler([this] { limits_gauge_Scroll(); }));
    connect(limits_gauge, &Gauge::Change, this, handler([this] { limits_gauge_Change(); }));
    connect(limits_gauge, &Gauge::MouseMove, this, [this] { limits_gauge_MouseMove(); });
    connect(Strip2, &controls::StripChart::RangeChanged, this, handler([this] { Strip2_RangeChanged(); }));
    connect(Strip2, &controls::StripChart::MouseMove, this, [this] { form_.move_mouse_away(); });
    connect(analog_output_slider, &controls::Slider::Scroll, this, handler([this] { analog_output_slider_Scroll(); }));
    connect(analog_output_slider, &controls::Slider::Change, this, handler([this] { analog_output_slider_Change(); }));
    connect(analog_output_slider, &controls::Slider::MouseDown, this, handler([this] { analog_output_slider_MouseDown(); }));
    connect(analog_output_slider, &controls::Slider::MouseUp, this, handler([this] { analog_output_slider_MouseUp(); }));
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
    for (const EasySetupStep& step : kEasySetupSteps) {
        if (step.setStartBit) program_.link.write(step.reg, static_cast<int16_t>(program_.link.read(step.reg) | 0x01));
        else program_.link.write(step.reg, step.value);
    }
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
    if (Index == k25VItem && s_.Current_Mode) Show_Strip2();
    if (Index >= 3 && Index <= 6) Setup_Fan_Slider(static_cast<int16_t>(Index));
    form_.visual_timer->Interval(10);
    form_.visual_timer->Enabled(true);
}

void VisualDisplayTab::Visual_Channel_Changed()
{
    Set_Gauge_Pointer();
    Update_Visual_Display(1);
}

bool VisualDisplayTab::currentItem() const { return s_.Visual_Item == k25VItem && s_.Current_Mode; }

void VisualDisplayTab::Set_Gauge_Pointer()
{
    // Voltages slide with a line across the bar; temperatures and fans are plain markers.
    const int16_t style = s_.Visual_Item >= 7 && s_.Visual_Item <= 11 ? 3 : 0;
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
    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return;
    const size_t ch = static_cast<size_t>(item->channel);
    double value = 0;
    std::string caption;
    switch (item->quantity) {
    case Quantity::Temperature:
        value = s_.Temp_Reading[ch];
        caption = fixedText(value, 2) + "C";
        break;
    case Quantity::Fan:
        value = s_.Fan_RPM[ch];
        caption = fixedText(value, 0) + " RPM";
        break;
    case Quantity::Rail:
        if (currentItem()) {
            value = amperesOfVolts(s_.Volt_Reading[4]);
            caption = fixedText(value, 2) + " A";
        } else {
            value = s_.Volt_Reading[ch];
            caption = fixedText(value, 3) + " V";
        }
        break;
    }
    limits_gauge->Value(value);
    limits_gauge->Caption(QString::fromStdString(caption));
}

void VisualDisplayTab::Set_Gauge_Scale()
{
    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return;
    limits_gauge->Min(currentItem() ? kCurrentMin : item->min);
    limits_gauge->Max(currentItem() ? kCurrentMax : item->max);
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

float VisualDisplayTab::Gauge_Low_Limit()
{
    limits_gauge->Element(Gauge::kLowPointer);
    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return static_cast<float>(limits_gauge->PointerValue());
    double value = 0;
    switch (item->quantity) {
    case Quantity::Temperature: value = signedByte(program_.link.read(item->lowRegister)); break;
    case Quantity::Fan: {
        const size_t n = static_cast<size_t>(item->channel);
        const float rpm = Read_Tach_Limit(item->lowRegister, item->highRegister);
        // A fan whose real pulses per revolution are set to 0 shows 0 RPM.
        value = s_.Pulses_Actual[n] == 0 ? 0.0 : roundHalfEven(rpm * s_.Pulses_Measured[n] / s_.Pulses_Actual[n]);
        break;
    }
    case Quantity::Rail:
        value = currentItem() ? Read_Amp_Limit(item->lowRegister) : Read_Volt_Limit(item->lowRegister, static_cast<int16_t>(item->channel));
        break;
    }
    limits_gauge->Element(Gauge::kLowPointer);
    limits_gauge->PointerValue(value);
    return static_cast<float>(limits_gauge->PointerValue());
}

float VisualDisplayTab::Gauge_High_Limit()
{
    limits_gauge->Element(Gauge::kHighPointer);
    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return static_cast<float>(limits_gauge->PointerValue());
    double value = 0;
    switch (item->quantity) {
    case Quantity::Temperature: value = signedByte(program_.link.read(item->highRegister)); break;
    case Quantity::Fan: value = kFanScaleMax; break;  // fans have no high limit
    case Quantity::Rail:
        value = currentItem() ? Read_Amp_Limit(item->highRegister) : Read_Volt_Limit(item->highRegister, static_cast<int16_t>(item->channel));
        break;
    }
    limits_gauge->Element(Gauge::kHighPointer);
    limits_gauge->PointerValue(value);
    return static_cast<float>(limits_gauge->PointerValue());
}

float VisualDisplayTab::Read_Tach_Limit(uint8_t lowRegister, uint8_t highRegister)
{
    const int16_t low = program_.link.read(lowRegister);
    const int16_t high = program_.link.read(highRegister);
    return Tach_To_RPM(static_cast<float>(high * 256 + low));
}

float VisualDisplayTab::Read_Volt_Limit(uint8_t reg, int16_t rail) { return Volts_8Bit(rail, program_.link.read(reg)); }

float VisualDisplayTab::Read_Amp_Limit(uint8_t reg)
{
    return static_cast<float>((program_.link.read(reg) * 4 - 310) * 3.3 / 12.8);
}

// A write made from a drag step. A transfer on the motherboard link runs the message loop, so the
// next step of the same drag can arrive while the link is busy; that step sends nothing then, and
// the write in progress sends the latest position once it has ended.
void VisualDisplayTab::writeWhenLinkFree(bool& pending, const std::function<void()>& write)
{
    if (s_.linkBusy) {
        pending = true;
        return;
    }
    do {
        pending = false;
        write();
    } while (pending);
}

// The moved element is kept with the step: a write selects other elements on its way.
void VisualDisplayTab::writeGaugeStep()
{
    gaugeStepElement_ = limits_gauge->Element();
    writeWhenLinkFree(gaugeWritePending_, [this] {
        limits_gauge->Element(gaugeStepElement_);
        BarGraph_Move();
    });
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
    bool lowMoved = false;
    bool highMoved = false;
    if (moved == Gauge::kZone0 || moved == Gauge::kZone1) {
        const double start = limits_gauge->ZoneStart();
        const double end = limits_gauge->ZoneEnd();
        limits_gauge->Element(moved == Gauge::kZone0 ? Gauge::kZone1 : Gauge::kZone0);
        limits_gauge->ZoneStart(start);
        limits_gauge->ZoneEnd(end);
        selectAndSetPointer(Gauge::kLowPointer, start);
        selectAndSetPointer(Gauge::kHighPointer, end);
        lowMoved = highMoved = true;
    } else if (moved == Gauge::kLowPointer) {
        Clamp_Low_Pointer();
        lowMoved = true;
    } else {
        Clamp_High_Pointer();
        highMoved = true;
    }

    const DisplayItem* item = displayItem(s_.Visual_Item);
    if (!item) return;
    switch (item->quantity) {
    case Quantity::Temperature: {
        // Whole degrees (halves to even) as the chip's two's-complement byte.
        const auto code = [this] {
            const int16_t v = toInt16(roundHalfEven(limits_gauge->PointerValue()));
            return static_cast<int16_t>(v & 0xFF);
        };
        limits_gauge->Element(Gauge::kLowPointer);
        Set_Voltage_Pointer_Fixed(Gauge::kLowPointer);
        if (lowMoved) program_.link.write(item->lowRegister, code());
        limits_gauge->Element(Gauge::kHighPointer);
        Set_Voltage_Pointer_Fixed(Gauge::kHighPointer);
        if (highMoved) program_.link.write(item->highRegister, code());
        break;
    }
    case Quantity::Fan:
        limits_gauge->Element(Gauge::kLowPointer);
        Set_Voltage_Pointer_Fixed(Gauge::kLowPointer);
        if (lowMoved)
            program_.conversions.Write_Tach_Limit(static_cast<float>(limits_gauge->PointerValue()),
                                                  static_cast<int16_t>(item->channel + 1));
        limits_gauge->Element(Gauge::kHighPointer);
        Set_Voltage_Pointer_Fixed(Gauge::kHighPointer);
        limits_gauge->PointerValue(kFanScaleMax);
        break;
    case Quantity::Rail: {
        const auto code = [this, item] {
            const float v = static_cast<float>(limits_gauge->PointerValue());
            return currentItem() ? Amps_To_Code(v) : Volts_To_Code(v, kRailNames[item->channel]);
        };
        limits_gauge->Element(Gauge::kLowPointer);
        Set_Voltage_Pointer_Sliding(Gauge::kLowPointer);
        if (lowMoved) program_.link.write(item->lowRegister, code());
        limits_gauge->Element(Gauge::kHighPointer);
        Set_Voltage_Pointer_Sliding(Gauge::kHighPointer);
        if (highMoved) program_.link.write(item->highRegister, code());
        break;
    }
    }
}

// The low pointer stays at least 12 % of the scale's maximum below the high one; one that comes
// closer goes to 16 % below it. Worked in ten-thousandths.
void VisualDisplayTab::Clamp_Low_Pointer()
{
    const auto fourPlaces = [](double v) { return roundHalfEven(v * 10000) / 10000; };
    double lo = fourPlaces(pointerValue(Gauge::kLowPointer));
    const double hi = fourPlaces(pointerValue(Gauge::kHighPointer));
    const double max = fourPlaces(limits_gauge->Max());
    if (lo > hi - max * 12 / 100) {
        lo = hi - max * 16 / 100;
        selectAndSetPointer(Gauge::kLowPointer, lo);
    }
    setZones(lo, 0, true, false);
}

// The same for the high pointer, worked in whole units.
void VisualDisplayTab::Clamp_High_Pointer()
{
    const double lo = roundHalfEven(pointerValue(Gauge::kLowPointer));
    double hi = roundHalfEven(pointerValue(Gauge::kHighPointer));
    const double max = limits_gauge->Max();
    if (hi < roundHalfEven(max * 12 / 100 + lo)) {
        hi = roundHalfEven(max * 16 / 100 + lo);
        selectAndSetPointer(Gauge::kHighPointer, hi);
    }
    setZones(0, hi, false, true);
}

void VisualDisplayTab::customPointer() { form_.setCursor(Qt::PointingHandCursor); }

// ---- Charts and lamps -----------------------------------------------------------------------------

void VisualDisplayTab::Show_Interrupt_Lamps()
{
    const int16_t status1 = program_.link.read(kInterruptStatus1);
    for (int bit = 0; bit < 7; ++bit) SSPanel11[static_cast<size_t>(kStatus1Lamp[bit])]->Value((status1 >> bit) & 1);
    const int16_t status2 = program_.link.read(kInterruptStatus2);
    for (const BitLamp& b : kStatus2Lamp) SSPanel11[static_cast<size_t>(b.lamp)]->Value((status2 >> b.bit) & 1);
    // The diode faults light the remote zones' lamps too; they never put one out.
    if (status2 & 0x40) SSPanel11[1]->Value(true);
    if (status2 & 0x80) SSPanel11[2]->Value(true);
}

void VisualDisplayTab::Set_Channel_Labels()
{
    for (int fan = 0; fan < kFans; ++fan)
        visualdisplaytext[static_cast<size_t>(3 + fan)]->setText(trimmedBlanks(s_.Fan_Label[static_cast<size_t>(fan)]));
    for (int zone = 0; zone < kZones; ++zone)
        visualdisplaytext[static_cast<size_t>(zone)]->setText(trimmedBlanks(s_.Temp_Label[static_cast<size_t>(zone)]));
    const int fanLabels[kFans] = {11, 6, 7, 8};
    for (int fan = 0; fan < kFans; ++fan) Strip2->LabelText(fanLabels[fan], trimmedBlanks(s_.Fan_Label[static_cast<size_t>(fan)]));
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

std::string VisualDisplayTab::dutyText(int16_t duty) { return numberText(roundHalfAway(duty / 2.55)) + "%"; }

void VisualDisplayTab::showPwmPanel(int16_t output, bool manual)
{
    pnlSlider->setVisible(manual);
    pnlPWM->setVisible(!manual);
    pnlPWM->Caption(QString::fromStdString("Fan" + numberText(output) + " PWM"));
}

void VisualDisplayTab::Get_PWM_Values()
{
    const int k = MonitoringPoll::stepCounter(PWM_Counter, kPwmCounterWrap) % kPwmOutputs;
    const int16_t duty = program_.link.read(static_cast<uint8_t>(kDutyRegister + k));
    s_.PWM_Duty_Text[static_cast<size_t>(k)] = dutyText(duty);
    // The panel shows its own output's text as last read, whichever output was read now.
    if (s_.Slider_PWM < 1 || s_.Slider_PWM > kPwmOutputs) return;
    const std::string& text = s_.PWM_Duty_Text[static_cast<size_t>(s_.Slider_PWM - 1)];
    lblPWM->setText(trimmedBlanks(text));
    lblDutyCycle1->setText(QString::fromStdString(text));
    analog_output_slider->Value(numberOf(text) * 2.55);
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
    const int16_t duty = program_.link.read(static_cast<uint8_t>(kDutyRegister + fan.output - 1));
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
            reg = static_cast<uint8_t>(kDutyRegister + i);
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
    const int16_t duty = toInt16(roundHalfEven(analog_output_slider->Value()));
    PWM_Display(duty, index);
    program_.link.write(reg, duty);
}

void VisualDisplayTab::analog_output_slider_Scroll()
{
    if (s_.Link_Medium == 0) writeWhenLinkFree(sliderWritePending_, [this] { writeSliderDuty(); });
    form_.move_mouse_away();
}

void VisualDisplayTab::analog_output_slider_Change()
{
    if (s_.Link_Medium == 1) writeWhenLinkFree(sliderWritePending_, [this] { writeSliderDuty(); });
}

// The poll does not move the slider while the user holds it.
void VisualDisplayTab::analog_output_slider_MouseDown() { form_.visual_timer->Enabled(false); }

void VisualDisplayTab::analog_output_slider_MouseUp() { form_.visual_timer->Enabled(true); }

// ---- The poll -------------------------------------------------------------------------------------

void VisualDisplayTab::visual_timer_Timer() { poll_->visual_timer_Timer(); }

}  // namespace qx::app
