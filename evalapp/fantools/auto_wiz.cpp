/*
 * Builds the automatic-control window: a tab per zone with manual Tmin/Trange inputs, best-fit
 * inputs and results, and a strip chart of the fans' responses. Input changes lead to
 * Plot_Fan_Response, which reads the temperature limit registers and computes the current tab's
 * ZoneChart with Plot_Manual_Response or bestFit. showChart then copies its points, updates the
 * legend keys and lays out the marker labels. The rules linking the best-fit boxes come from
 * useClicked, fixSelected and tempChanged, guarded by applyingRule_. A one-second timer redraws,
 * and Apply_Wizard gathers every zone's texts and writes them with the timer held off.
 */
#include "evalapp/fantools/auto_wiz.h"

#include <algorithm>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/fantools/auto_wiz_core.h"
#include "evalapp/fantools/fan_tools_host.h"
#include "evalapp/fantools/label_spacing.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/dialog_buttons.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/line_key.h"
#include "platform/controls/spin_button.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* box) { return box->text().toStdString(); }
std::string text(const QComboBox* box) { return box->currentText().toStdString(); }
// Every number the window uses comes from the text as it stands, through numberOf.
double number(const QLineEdit* box) { return numberOf(text(box)); }
double number(const QComboBox* box) { return numberOf(text(box)); }

template <class T>
T* named(T* w, const char* name, int zone)
{
    // The controls of the zones share a base name and are told apart by the zone index, through
    // indexed.
    w->setObjectName(indexed(name, zone));
    return w;
}

// A text box with its spin button (range, step 1).
QLineEdit* spinBox(QWidget* parent, QGridLayout* grid, int row, int col, const char* name, int zone,
                   const QString& design, int max, controls::SpinButton** spin = nullptr)
{
    // The box is 48 pixels wide, and its spin button is tied to it by Buddy and limited to 0..max.
    // Callers that must hide the spin button later (the hysteresis boxes) get it through spin.
    auto* box = named(new QLineEdit(design, parent), name, zone);
    box->setFixedWidth(48);
    auto* s = new controls::SpinButton(parent);
    s->Buddy(box);
    s->Min(0);
    s->Max(max);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(box);
    cell->addWidget(s);
    grid->addLayout(cell, row, col);
    if (spin) *spin = s;
    return box;
}

// Object names per zone for controls whose names don't follow the indexed pattern.
const char* const kTrangeFrameNames[kZones] = {"Frame3", "Frame2", "Frame5"};
const char* const kOpFrameNames[kZones] = {"Frame7", "Frame8", "Frame9"};
const char* const kPwmMaxNames[kZones] = {"txtPWMMax", "Text1", "Text2"};
const char* const kPhotCaptions[kZones] = {"PHOTL", "PHOTR1", "PHOTR2"};
const char* const kSources[] = {"AGP", "Ambient", "Chipset", "CPU", "Hsink", "Memory", "VRM"};

// The duty axis goes on above 100 % so that the marker labels stand over the lines, in rows.
constexpr double kChartTop = 120;
// The full-duty line; the rows of marker labels start just above it.
constexpr double kFullDuty = 100;
// Blank pixels between marker labels, and under their lowest row.
constexpr int kLabelGap = 4;

// Chart traces: the fans' lines, their ideal lines, an unused one and the five markers. A fan's
// ideal line is far in hue from its best-fit line (orange, violet and azure against blue, green
// and magenta), so the two read apart where they run close.
const QColor kTraceColours[kChartTraces] = {
    Qt::blue, Qt::darkGreen,  Qt::magenta, QColor(245, 130, 0), QColor(150, 60, 230), QColor(0, 150, 230),
    Qt::gray, Qt::darkYellow, Qt::red,     Qt::darkRed,         Qt::darkCyan,         Qt::black};

}  // namespace

// The widgets must exist before connectZone wires them, so every tab is built first, then the
// button row, then the connections.
frmAutoWiz::frmAutoWiz(Program& program) : QtProgramWindow(program.calls), program_(program)
{
    setObjectName(kName);
    setWindowTitle("Automatic Control");

    SSTab1 = new controls::TabControl(this);
    SSTab1->setObjectName("SSTab1");
    // Tab captions stay empty here; Form_Load sets them to each zone's temperature source.
    for (int z = 0; z < kZones; ++z) SSTab1->addTab(buildZone(z), QString());

    tmrUpdateTemp = new FormTimer(this);
    tmrUpdateTemp->setObjectName("tmrUpdateTemp");
    // Each second the timer redraws the current tab, so the current-temperature line and the limit
    // markers follow the device.
    tmrUpdateTemp->Interval(1000);

    layOutAboveButtonRow(*this, SSTab1,
                         {{cmdOk, "cmdOk", "OK", handler([this] { cmdOk_Click(); })},
                          {cmdApply, "cmdApply", "Apply", handler([this] { cmdApply_Click(); })},
                          {cmdCancel, "cmdCancel", "Cancel", handler([this] { cmdCancel_Click(); })}});

    for (int z = 0; z < kZones; ++z) connectZone(z);
    // Switching tabs redraws, because only the current tab is ever drawn.
    connect(SSTab1, &controls::TabControl::Click, this, selectionHandler(SSTab1, [this] { Plot_Fan_Response(); }));
    connect(tmrUpdateTemp, &FormTimer::Timer, this,
            [this] { runLinkTick(*tmrUpdateTemp, [this] { tmrUpdateTemp_Timer(); }); });
    resize(760, 560);
}

QWidget* frmAutoWiz::buildZone(int z)
{
    const auto i = static_cast<size_t>(z);
    auto* page = new QWidget;
    auto* left = new QVBoxLayout;

    // Manual and best fit are exclusive options. Manual starts selected, so the best-fit and
    // result frames start hidden.
    optManual[i] = named(new OptionButton("Manual Setup", page), "optManual", z);
    optBestFit[i] = named(new OptionButton("Determine 'Best Fit'", page), "optBestFit", z);
    OptionButton::group({optManual[i], optBestFit[i]});
    optManual[i]->Value(true);
    left->addWidget(optManual[i]);
    left->addWidget(optBestFit[i]);

    fraManual[i] = named(new QGroupBox("Select Tmin/Trange", page), "fraManual", z);
    {
        auto* g = new QGridLayout(fraManual[i]);
        g->addWidget(new QLabel("Tmin", fraManual[i]), 0, 0);
        txtTmin[i] = spinBox(fraManual[i], g, 1, 0, "txtTmin", z, QString(), 255, &spnTmin[i]);
        g->addWidget(new QLabel("Trange", fraManual[i]), 0, 1);
        cmbTrange[i] = named(new QComboBox(fraManual[i]), "cmbTrange", z);
        cmbTrange[i]->setEditable(true);
        // Items are added in kTrangeCodes order. The box stays editable, and a typed Trange that
        // matches no item gives an empty manual chart.
        for (const TrangeCode& c : kTrangeCodes) cmbTrange[i]->addItem(QString::fromUtf8(c.item));
        g->addWidget(cmbTrange[i], 1, 1);
        lblHystMan[i] = named(new QLabel("Hyst", fraManual[i]), "lblHystMan", z);
        g->addWidget(lblHystMan[i], 0, 2);
        txtHystMan[i] = spinBox(fraManual[i], g, 1, 2, "txtHystMan", z, QString(), 15, &spnHystMan[i]);
    }
    left->addWidget(fraManual[i]);

    fraBestFit[i] = new QGroupBox(page);
    fraBestFit[i]->setObjectName(kTrangeFrameNames[i]);
    {
        QGroupBox* f = fraBestFit[i];
        auto* g = new QGridLayout(f);
        int col = 1;
        for (const char* h : {"Temp°C", "PWM%", "Use", "Fix"})
            g->addWidget(new QLabel(QString::fromUtf8(h), f), 0, col++);
        int row = 1;
        for (const char* r : {"Min", "Mid", "Max"}) g->addWidget(new QLabel(r, f), row++, 0);
        txtMinTemp[i] = spinBox(f, g, 1, 1, "txtMinTemp", z, "30", 255);
        cmbPWMMin[i] = named(new QComboBox(f), "cmbPWMMin", z);
        cmbPWMMin[i]->setEditable(true);
        // The window filters this box's events to catch it losing focus (see eventFilter).
        cmbPWMMin[i]->installEventFilter(this);
        g->addWidget(cmbPWMMin[i], 1, 2);
        chkUseMin[i] = named(new CheckBox(QString(), f), "chkUseMin", z);
        // The Min point is always used: its checkbox is set to 2 and disabled.
        chkUseMin[i]->Value(2);
        chkUseMin[i]->setEnabled(false);
        g->addWidget(chkUseMin[i], 1, 3);
        optFixMin[i] = named(new OptionButton(QString(), f), "optFixMin", z);
        g->addWidget(optFixMin[i], 1, 4);
        txtMidTemp[i] = spinBox(f, g, 2, 1, "txtMidTemp", z, "60", 255);
        txtPWMMid[i] = spinBox(f, g, 2, 2, "txtPWMMid", z, "60", 100);
        chkUseMid[i] = named(new CheckBox(QString(), f), "chkUseMid", z);
        g->addWidget(chkUseMid[i], 2, 3);
        optFixMid[i] = named(new OptionButton(QString(), f), "optFixMid", z);
        g->addWidget(optFixMid[i], 2, 4);
        txtMaxTemp[i] = spinBox(f, g, 3, 1, "txtMaxTemp", z, "90", 255);
        // The Max point's duty is always 100 %, so its box is read-only.
        txtPWMMax[i] = new QLineEdit("100", f);
        txtPWMMax[i]->setObjectName(kPwmMaxNames[i]);
        txtPWMMax[i]->setReadOnly(true);
        txtPWMMax[i]->setFixedWidth(48);
        g->addWidget(txtPWMMax[i], 3, 2);
        chkUseMax[i] = named(new CheckBox(QString(), f), "chkUseMax", z);
        chkUseMax[i]->Value(1);
        g->addWidget(chkUseMax[i], 3, 3);
        optFixMax[i] = named(new OptionButton(QString(), f), "optFixMax", z);
        g->addWidget(optFixMax[i], 3, 4);
        OptionButton::group({optFixMin[i], optFixMid[i], optFixMax[i]});
        optFixMin[i]->Value(true);
        lblHyst[i] = named(new QLabel("Hyst", f), "lblHyst", z);
        g->addWidget(lblHyst[i], 4, 0);
        txtHyst[i] = spinBox(f, g, 4, 1, "txtHyst", z, QString(), 15, &spnHyst[i]);
        auto* fans = new QHBoxLayout;
        // Hidden labels that carry state: Form_Load writes a fan's name into its label when the
        // fan is on this zone, and fansShownOnZone reads it back. Any other text, such as this
        // "0", means the fan is not on the zone.
        lblFan1[i] = named(new QLabel("0", f), "lblFan1", z);
        lblFan2[i] = named(new QLabel("0", f), "lblFan2", z);
        lblFan3[i] = named(new QLabel("0", f), "lblFan3", z);
        for (QLabel* l : {lblFan1[i], lblFan2[i], lblFan3[i]}) {
            l->hide();
            fans->addWidget(l);
        }
        g->addLayout(fans, 5, 0, 1, 5);
    }
    fraBestFit[i]->hide();
    left->addWidget(fraBestFit[i]);

    fraAuto[i] = named(new QGroupBox(page), "fraAuto", z);
    {
        auto* g = new QGridLayout(fraAuto[i]);
        g->addWidget(new QLabel("Trange", fraAuto[i]), 0, 0);
        g->addWidget(new QLabel("X X X X", fraAuto[i]), 0, 1);
        lblTrangeBits[i] = named(new QLabel("0 0 0 0", fraAuto[i]), "lblTrangeBits", z);
        // The red text marks the bits to be programmed, as the caption below says.
        setTextColour(*lblTrangeBits[i], kColourRed);
        g->addWidget(lblTrangeBits[i], 1, 1);
        g->addWidget(new QLabel("Tmin", fraAuto[i]), 0, 2);
        lblCalcTmin[i] = named(new QLabel("0", fraAuto[i]), "lblCalcTmin", z);
        g->addWidget(lblCalcTmin[i], 1, 2);
        // Hidden but read: Apply_Wizard takes the computed Trange from its text.
        lblCalcTrange[i] = named(new QLabel("0", fraAuto[i]), "lblCalcTrange", z);
        lblCalcTrange[i]->hide();
        g->addWidget(new QLabel("Bits to be programmed are in red", fraAuto[i]), 2, 0, 1, 3);
    }
    fraAuto[i]->hide();
    left->addWidget(fraAuto[i]);

    fraOpPoint[i] = new QGroupBox(page);
    fraOpPoint[i]->setObjectName(kOpFrameNames[i]);
    {
        QGroupBox* f = fraOpPoint[i];
        auto* g = new QGridLayout(f);
        g->addWidget(new QLabel("Operating Point", f), 0, 0);
        txtOpPoint[i] = spinBox(f, g, 1, 0, "txtOpPoint", z, QString(), 100);
        chkOpEn[i] = named(new CheckBox("Enable", f), "chkOpEn", z);
        g->addWidget(chkOpEn[i], 1, 1);
        g->addWidget(new QLabel("Dec. Cycle     Inc. Cycle", f), 2, 0, 1, 2);
        cmbOpTime[i] = named(new QComboBox(f), "cmbOpTime", z);
        cmbOpTime[i]->setEditable(true);
        for (const CycleTime& c : kCycleTimes) cmbOpTime[i]->addItem(c.listItem);
        g->addWidget(cmbOpTime[i], 3, 0, 1, 2);
        chkPHOT[i] = named(new CheckBox(kPhotCaptions[i], f), "chkPHOT", z);
        g->addWidget(chkPHOT[i], 4, 0);
    }
    fraOpPoint[i]->hide();
    left->addWidget(fraOpPoint[i]);
    chkVIDEn[i] = named(new CheckBox("VID Monitoring", page), "chkVIDEn", z);
    chkVIDEn[i]->hide();
    left->addWidget(chkVIDEn[i]);
    left->addStretch();

    auto* right = new QVBoxLayout;
    auto* chart = named(new controls::StripChart(page), "Strip1", z);
    // One trace per index in order, so the chart's trace numbers match ZoneChart's.
    for (const QColor& c : kTraceColours) chart->AddTrace(0, c);
    // A temperature axis of 0..120, the span the fan lines cover.
    chart->XRange(0, 120);
    // Above the full-duty line, room for the marker labels' rows.
    chart->AxisMax(0, kChartTop);
    // Labels 0..4 are placed at 95, 89, 83, 77 and 71, and the marker labels 5..9 at 104, above
    // full duty; placeMarkerLabels later moves the marker labels. Labels 8 and 9 stay blank until
    // a redraw or the temperature checkbox gives them text.
    const char* labels[kChartLabels] = {"PWM %",    "Temperature ", kFanNames[0], kFanNames[1], kFanNames[2],
                                        "Hi Limit", "Lo Limit",     "ThermR",     " ",          " "};
    // The fans' names in their lines' colours: the chart's legend.
    for (int l = 0; l < kChartLabels; ++l)
        chart->AddLabel(labels[l], 0, l < 5 ? 95 - 6 * l : 104,
                        l >= 2 && l <= 4 ? kTraceColours[l - 2] : QColor(Qt::black));
    Strip1[i] = chart;
    right->addWidget(chart, 1);
    // Each caption after its mark: the colours of its curves.
    auto* legend = new QHBoxLayout;
    // The line keys show the colours of the curves currently drawn; showKeys fills them after each
    // redraw or show toggle.
    keyIdeal[i] = named(new controls::LineKey(page), "keyIdeal", z);
    legend->addWidget(keyIdeal[i]);
    legend->addWidget(new QLabel("Ideal Response", page));
    legend->addStretch(1);
    keyBestFit[i] = named(new controls::LineKey(page), "keyBestFit", z);
    legend->addWidget(keyBestFit[i]);
    legend->addWidget(new QLabel("'Best Fit' Response", page));
    legend->addStretch(1);
    right->addLayout(legend);
    chkShowIdeal[i] = named(new CheckBox("Show Ideal", page), "chkShowIdeal", z);
    // Ideal and best-fit curves start shown.
    chkShowIdeal[i]->Value(1);
    chkShowBestFit[i] = named(new CheckBox("Show 'Best Fit'", page), "chkShowBestFit", z);
    chkShowBestFit[i]->Value(1);
    chkShowTemp[i] = named(new CheckBox("Show Current Temperature", page), "chkShowTemp", z);
    auto* shows = new QHBoxLayout;
    shows->addWidget(chkShowIdeal[i]);
    shows->addWidget(chkShowBestFit[i]);
    shows->addWidget(chkShowTemp[i]);
    right->addLayout(shows);
    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel("Source Label", page));
    cmbTempSource[i] = named(new QComboBox(page), "cmbTempSource", z);
    cmbTempSource[i]->setEditable(true);
    for (const char* s : kSources) cmbTempSource[i]->addItem(s);
    source->addWidget(cmbTempSource[i], 1);
    right->addLayout(source);

    auto* row = new QHBoxLayout(page);
    row->addLayout(left);
    row->addLayout(right, 1);
    return page;
}

void frmAutoWiz::connectZone(int z)
{
    const auto i = static_cast<size_t>(z);
    // Most boxes just redraw. The Min and Max temperatures, the Use checkboxes and the Fix options
    // first go through their rules.
    const auto redraw = [this] { Plot_Fan_Response(); };
    connect(optManual[i], &OptionButton::Click, this, handler([this, z] { optManual_Click(z); }));
    connect(optBestFit[i], &OptionButton::Click, this, handler([this, z] { optBestFit_Click(z); }));
    connect(chkUseMid[i], &CheckBox::Click, this, handler([this, z] { chkUseMid_Click(z); }));
    connect(chkUseMax[i], &CheckBox::Click, this, handler([this, z] { chkUseMax_Click(z); }));
    connect(optFixMin[i], &OptionButton::Click, this, handler([this, z] { optFix_Click(z, 0); }));
    connect(optFixMid[i], &OptionButton::Click, this, handler([this, z] { optFix_Click(z, 1); }));
    connect(optFixMax[i], &OptionButton::Click, this, handler([this, z] { optFix_Click(z, 2); }));
    connect(txtMinTemp[i], &QLineEdit::textChanged, this, handler([this, z] { txtMinTemp_Change(z); }));
    connect(txtMaxTemp[i], &QLineEdit::textChanged, this, handler([this, z] { txtMaxTemp_Change(z); }));
    for (QLineEdit* box : {txtMidTemp[i], txtPWMMid[i], txtHyst[i], txtHystMan[i], txtTmin[i], txtOpPoint[i]})
        connect(box, &QLineEdit::textChanged, this, handler(redraw));
    // Text typed into the Trange box is picked up by the next redraw, at the latest on the timer's
    // tick.
    connect(cmbTrange[i], &QComboBox::activated, this, handler(redraw));
    connect(chkOpEn[i], &CheckBox::Click, this, handler(redraw));
    connect(cmbPWMMin[i], &QComboBox::activated, this, handler([this, z] { cmbPWMMin_Click(z); }));
    connect(chkVIDEn[i], &CheckBox::Click, this, handler([this, z] { chkVIDEn_Click(z); }));
    connect(cmbTempSource[i], &QComboBox::activated, this, handler([this, z] { cmbTempSource_Click(z); }));
    connect(chkShowBestFit[i], &CheckBox::Click, this, handler([this, z] { chkShowBestFit_Click(z); }));
    connect(chkShowIdeal[i], &CheckBox::Click, this, handler([this, z] { chkShowIdeal_Click(z); }));
    connect(chkShowTemp[i], &CheckBox::Click, this, handler([this, z] { chkShowTemp_Click(z); }));
}

// ---- The window in the program -----------------------------------------------------------------

void frmAutoWiz::hideWindow()
{
    // Stops the redraws while the window is hidden; Form_Load enables the timer again.
    tmrUpdateTemp->Enabled(false);
    hide();
}

bool frmAutoWiz::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving a Min PWM box puts back the text of the last chosen value. The event still
    // goes on to QWidget, so the box handles it as usual.
    if (event->type() == QEvent::FocusOut) {
        for (int z = 0; z < kZones; ++z)
            if (watched == cmbPWMMin[static_cast<size_t>(z)]) runHandler([this, z] { cmbPWMMin_LostFocus(z); });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Load and unload ---------------------------------------------------------------------------

void frmAutoWiz::Form_Load()
{
    ProgramState& s = program_.state;
    // loadWizard gathers what the window shows from state, registers and the link; the loops below
    // only copy it into controls.
    const WizardLoad w = loadWizard(program_.state, program_.registers, program_.link);

    // The fans on each zone, the tabs of the zones with fans, the lowest of them in front.
    for (size_t z = 0; z < kZones; ++z) {
        const std::array<QLabel*, kPwmOutputs> fans = fanLabels(static_cast<int>(z));
        for (size_t n = 0; n < kPwmOutputs; ++n)
            if (w.fans.fanOnZone[z][n]) fans[n]->setText(kFanNames[n]);
        // Zones without fans get a disabled tab.
        SSTab1->TabEnabled(static_cast<int>(z), w.fans.zoneHasFans[z]);
    }
    if (w.fans.selectedTab) SSTab1->Tab(*w.fans.selectedTab);

    for (size_t z = 0; z < kZones; ++z) {
        const ZoneLoad& l = w.zone[z];
        // With hysteresis off for the zone, both hysteresis boxes and their spin buttons are
        // hidden. fitInputs and manualInputs read that as no hysteresis.
        if (s.Hyst_Off[z]) {
            for (QWidget* c : std::initializer_list<QWidget*>{lblHyst[z], txtHyst[z], spnHyst[z], lblHystMan[z],
                                                              txtHystMan[z], spnHystMan[z]})
                c->hide();
        }
        txtHyst[z]->setText(qs(l.hyst));
        txtHystMan[z]->setText(qs(l.hyst));
        fraOpPoint[z]->setVisible(s.Show_Op_Point);
        chkVIDEn[z]->setVisible(s.Show_Op_Point);
    }
    for (size_t z = 0; z < kZones; ++z) {
        const ZoneLoad& l = w.zone[z];
        txtTmin[z]->setText(qs(l.tmin));
        cmbTrange[z]->setCurrentText(QString::fromUtf8(l.trange.c_str()));
        txtOpPoint[z]->setText(qs(l.opPoint));
        chkOpEn[z]->Value(l.opEnabled ? 1 : 0);
        cmbOpTime[z]->setCurrentText(qs(l.cycle));
        cmbTempSource[z]->setCurrentText(qs(s.Temp_Label[z]));
        SSTab1->TabCaption(static_cast<int>(z), qs(s.Temp_Label[z]));
        // The temperature label starts blank; chkShowTemp_Click gives it text.
        Strip1[z]->LabelText(kTempLabel, " ");
        chkVIDEn[z]->Value(s.VID_Enable[z] ? 1 : 0);
        chkPHOT[z]->Value(l.phot ? 1 : 0);
    }
    // The best-fit inputs as they were left; setting them runs their rules.
    for (size_t z = 0; z < kZones; ++z) {
        txtMinTemp[z]->setText(qs(plainNumberText(s.Wiz_Min_Temp[z])));
        txtMidTemp[z]->setText(qs(plainNumberText(s.Wiz_Mid_Temp[z])));
        txtMaxTemp[z]->setText(qs(plainNumberText(s.Wiz_Max_Temp[z])));
        txtPWMMid[z]->setText(qs(plainNumberText(s.Wiz_PWM_Mid[z])));
        // Use modes 1 and 2 tick Mid or Max; any other value keeps the boxes as built, with Max
        // ticked. A fix mode outside 0..2 keeps Min fixed.
        if (s.Wiz_Use_Mode[z] == 1) chkUseMid[z]->Value(1);
        if (s.Wiz_Use_Mode[z] == 2) chkUseMax[z]->Value(1);
        const std::array<OptionButton*, 3> fix{optFixMin[z], optFixMid[z], optFixMax[z]};
        if (s.Wiz_Fix_Mode[z] >= 0 && s.Wiz_Fix_Mode[z] <= 2) fix[static_cast<size_t>(s.Wiz_Fix_Mode[z])]->Value(true);
    }
    for (size_t z = 0; z < kZones; ++z) {
        for (const std::string& item : w.zone[z].pwmMinItems) cmbPWMMin[z]->addItem(qs(item));
        // The shown text may be any value, not only one of the items.
        cmbPWMMin[z]->setCurrentText(qs(w.zone[z].pwmMinText));
        // Chart labels 2..4 carry the fans' names, coloured like their lines.
        for (int n = 0; n < kPwmOutputs; ++n) Strip1[z]->LabelText(2 + n, qs(s.Fan_Label[static_cast<size_t>(n)]));
    }
    // Redraws by the timer start only now.
    tmrUpdateTemp->Enabled(true);
}

void frmAutoWiz::Form_Unload()
{
    tmrUpdateTemp->Enabled(false);
    // When the fan-tools host window is found, enableConfigFans is called on it.
    if (FanToolsHost* main = findFanToolsHost(program_.windows)) main->enableConfigFans();
}

// ---- Input rules -------------------------------------------------------------------------------

void frmAutoWiz::redrawAfterRule()
{
    // Redraws are skipped while a rule rewrites controls; the rule's own handler redraws once
    // afterwards.
    if (!applyingRule_) Plot_Fan_Response();
}

void frmAutoWiz::optManual_Click(int z)
{
    const auto i = static_cast<size_t>(z);
    fraManual[i]->show();
    fraAuto[i]->hide();
    fraBestFit[i]->hide();
    Plot_Fan_Response();
}

void frmAutoWiz::optBestFit_Click(int z)
{
    const auto i = static_cast<size_t>(z);
    fraManual[i]->hide();
    fraAuto[i]->show();
    fraBestFit[i]->show();
    Plot_Fan_Response();
}

namespace {

struct RuleScope {
    // Sets the flag for the scope and restores its earlier value rather than false, so a nested
    // scope keeps the outer one set. An exception also restores it.
    explicit RuleScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~RuleScope() { flag_ = saved_; }
    bool& flag_;
    bool saved_;
};

}  // namespace

void frmAutoWiz::chkUseMid_Click(int z)
{
    // Returns while a rule is setting this checkbox, so the other checkbox's rule does not loop
    // back.
    if (applyingRule_) return;
    const auto i = static_cast<size_t>(z);
    // The current fix point from the options: Mid is 1, Max is 2 and Min is 0.
    const int fix = optFixMid[i]->Value() ? 1 : optFixMax[i]->Value() ? 2 : 0;
    const UseFix r = useClicked({chkUseMid[i]->Value() == 1, chkUseMax[i]->Value() == 1, fix}, true);
    // When useClicked sets chartCleared, the chart is cleared and nothing else changes, not even a
    // redraw.
    if (r.chartCleared) {
        Strip1[i]->ClearAll();
        return;
    }
    {
        // Rewriting the other checkbox and the fix option fires their handlers, which return early
        // inside the scope. The single redraw comes after.
        RuleScope scope(applyingRule_);
        chkUseMax[i]->Value(r.useMax ? 1 : 0);
        // Moves the fix only when the rule gives Mid; otherwise the options are left as they are.
        if (r.fix == 1) optFixMid[i]->Value(true);
    }
    Plot_Fan_Response();
}

void frmAutoWiz::chkUseMax_Click(int z)
{
    if (applyingRule_) return;
    const auto i = static_cast<size_t>(z);
    const int fix = optFixMid[i]->Value() ? 1 : optFixMax[i]->Value() ? 2 : 0;
    const UseFix r = useClicked({chkUseMid[i]->Value() == 1, chkUseMax[i]->Value() == 1, fix}, false);
    if (r.chartCleared) {
        Strip1[i]->ClearAll();
        return;
    }
    {
        RuleScope scope(applyingRule_);
        chkUseMid[i]->Value(r.useMid ? 1 : 0);
        if (r.fix == 2) optFixMax[i]->Value(true);
    }
    Plot_Fan_Response();
}

void frmAutoWiz::optFix_Click(int z, int fix)
{
    if (applyingRule_) return;
    const auto i = static_cast<size_t>(z);
    // The clicked fix replaces the current one in the state passed to the rule.
    const UseFix r = fixSelected({chkUseMid[i]->Value() == 1, chkUseMax[i]->Value() == 1, fix}, fix);
    {
        RuleScope scope(applyingRule_);
        chkUseMid[i]->Value(r.useMid ? 1 : 0);
        chkUseMax[i]->Value(r.useMax ? 1 : 0);
    }
    Plot_Fan_Response();
}

void frmAutoWiz::txtMinTemp_Change(int z)
{
    if (applyingRule_) return;
    const auto i = static_cast<size_t>(z);
    // Only Min and Mid are written back from the texts tempChanged returns. Setting them can fire
    // textChanged, so Mid's redraw handler may run. This handler returns early inside the scope.
    const TempTexts r = tempChanged({text(txtMinTemp[i]), text(txtMidTemp[i]), text(txtMaxTemp[i])}, true);
    {
        RuleScope scope(applyingRule_);
        txtMidTemp[i]->setText(qs(r.mid));
        txtMinTemp[i]->setText(qs(r.min));
    }
    Plot_Fan_Response();
}

void frmAutoWiz::txtMaxTemp_Change(int z)
{
    if (applyingRule_) return;
    const auto i = static_cast<size_t>(z);
    const TempTexts r = tempChanged({text(txtMinTemp[i]), text(txtMidTemp[i]), text(txtMaxTemp[i])}, false);
    {
        RuleScope scope(applyingRule_);
        txtMidTemp[i]->setText(qs(r.mid));
        txtMaxTemp[i]->setText(qs(r.max));
    }
    Plot_Fan_Response();
}

void frmAutoWiz::cmbPWMMin_Click(int z)
{
    // The chosen item's number is rounded half to even and held to int16, e.g. 37.5 gives 38 and
    // 36.5 gives 36.
    const double v = roundHalfEven(number(cmbPWMMin[static_cast<size_t>(z)]));
    Chosen_PWM_Min = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    // Moving the focus away makes the combo box lose focus, and eventFilter then rewrites its text
    // from Chosen_PWM_Min.
    txtMinTemp[static_cast<size_t>(z)]->setFocus();
}

void frmAutoWiz::cmbPWMMin_LostFocus(int z)
{
    // Shows the stored value, so text typed without choosing an item is replaced on leaving the
    // box.
    cmbPWMMin[static_cast<size_t>(z)]->setCurrentText(qs(plainNumberText(Chosen_PWM_Min)));
}

void frmAutoWiz::chkVIDEn_Click(int z)
{
    // Written to program state at once, not gathered by Apply_Wizard.
    program_.state.VID_Enable[static_cast<size_t>(z)] = chkVIDEn[static_cast<size_t>(z)]->Value() == 1;
}

void frmAutoWiz::cmbTempSource_Click(int z)
{
    // The tab caption follows the chosen source; Apply_Wizard takes the source from the box's
    // text.
    SSTab1->TabCaption(z, cmbTempSource[static_cast<size_t>(z)]->currentText());
}

void frmAutoWiz::chkShowBestFit_Click(int z)
{
    const auto i = static_cast<size_t>(z);
    // Hides traces 0..2 without recomputing them; the keys are updated to match.
    for (int t = 0; t < 3; ++t) Strip1[i]->TraceVisible(t, chkShowBestFit[i]->Value() == 1);
    showKeys(z);
}

void frmAutoWiz::chkShowIdeal_Click(int z)
{
    const auto i = static_cast<size_t>(z);
    for (int t = kIdealTraces; t < kIdealTraces + 3; ++t) Strip1[i]->TraceVisible(t, chkShowIdeal[i]->Value() == 1);
    showKeys(z);
}

void frmAutoWiz::chkShowTemp_Click(int z)
{
    const auto i = static_cast<size_t>(z);
    // Only the label changes here. The temperature line follows on the next redraw, when markers
    // reads the checkbox.
    Strip1[i]->LabelText(kTempLabel, chkShowTemp[i]->Value() == 1 ? "Temp" : " ");
}

void frmAutoWiz::tmrUpdateTemp_Timer() { Plot_Fan_Response(); }

// ---- Chart -------------------------------------------------------------------------------------

ZoneMarkers frmAutoWiz::markers(int z) const
{
    const auto i = static_cast<size_t>(z);
    const ProgramState& s = program_.state;
    ZoneMarkers m;
    // Taken from program state; Plot_Fan_Response reads the limit registers into it before each
    // chart is computed.
    m.thermLimit = s.Therm_Limit[i];
    m.lowLimit = s.Temp_Limit[i][0];
    m.highLimit = s.Temp_Limit[i][1];
    m.opPointOn = chkOpEn[i]->Value() == 1;
    m.opPoint = number(txtOpPoint[i]);
    m.showTemp = chkShowTemp[i]->Value() == 1;
    m.temperature = s.Temp_Reading[i];
    return m;
}

std::array<QLabel*, kPwmOutputs> frmAutoWiz::fanLabels(int z) const
{
    const auto i = static_cast<size_t>(z);
    return {lblFan1[i], lblFan2[i], lblFan3[i]};
}

std::array<bool, kPwmOutputs> frmAutoWiz::fansShownOnZone(int z) const
{
    const std::array<QLabel*, kPwmOutputs> fans = fanLabels(z);
    std::array<bool, kPwmOutputs> on{};
    // A fan counts as on the zone when its hidden label holds the fan's name, as Form_Load set it.
    for (size_t n = 0; n < kPwmOutputs; ++n) on[n] = fans[n]->text() == kFanNames[n];
    return on;
}

FitZone frmAutoWiz::fitInputs(int z) const
{
    const auto i = static_cast<size_t>(z);
    const ProgramState& s = program_.state;
    FitZone f;
    f.minTemp = number(txtMinTemp[i]);
    f.midTemp = number(txtMidTemp[i]);
    f.maxTemp = number(txtMaxTemp[i]);
    f.pwmMid = number(txtPWMMid[i]);
    f.hyst = number(txtHyst[i]);
    f.useMax = chkUseMax[i]->Value() == 1;
    f.fix = optFixMid[i]->Value() ? FixPoint::Mid : optFixMax[i]->Value() ? FixPoint::Max : FixPoint::Min;
    f.fanOnZone = fansShownOnZone(z);
    // The minimum duties are one per fan and shared by all zones.
    f.pmin = s.PWM_Min_Pct;
    // isHidden rather than isVisible: the box counts as shown on a tab that isn't current or in a
    // hidden frame. Only Form_Load's hide() turns it off.
    f.zoneHystShown = !txtHyst[i]->isHidden();
    f.hystOffByFan = s.Hyst_Off;
    f.markers = markers(z);
    return f;
}

ManualZone frmAutoWiz::manualInputs(int z) const
{
    const auto i = static_cast<size_t>(z);
    ManualZone m;
    m.tmin = number(txtTmin[i]);
    m.trange = number(cmbTrange[i]);
    // hyst is left empty when the box is hidden, and the fans are then drawn running down to 0
    // degrees.
    if (!txtHystMan[i]->isHidden()) m.hyst = number(txtHystMan[i]);
    m.fanOnZone = fansShownOnZone(z);
    m.pmin = program_.state.PWM_Min_Pct;
    m.markers = markers(z);
    return m;
}

void frmAutoWiz::showChart(int z, const ZoneChart& chart)
{
    controls::StripChart* strip = Strip1[static_cast<size_t>(z)];
    // The whole chart is cleared, so each redraw replaces every trace.
    strip->ClearAll();
    for (int t = 0; t < kChartTraces; ++t)
        for (const ChartPoint& p : chart.traces[static_cast<size_t>(t)]) strip->AddPoint(t, p.x, p.y);
    // Kept so that showKeys can name the fans whose curves have points when a show checkbox
    // changes later.
    shownChart_[static_cast<size_t>(z)] = chart;
    showKeys(z);
    for (int l = 0; l < kChartLabels; ++l) {
        if (const auto& text = chart.labelText[static_cast<size_t>(l)]) strip->LabelText(l, qs(*text));
        // A position is kept across redraws that don't set it, e.g. the temperature label's while
        // its line is off.
        if (const auto& pos = chart.labelPosition[static_cast<size_t>(l)])
            markerAt_[static_cast<size_t>(z)][static_cast<size_t>(l)] = *pos;
    }
    placeMarkerLabels(z);
}

void frmAutoWiz::showKeys(int z)
{
    const auto i = static_cast<size_t>(z);
    auto colours = [this, i](int firstTrace, const CheckBox& shown) {
        std::vector<QColor> c;
        for (int fan : keyedFans(shownChart_[i], firstTrace, shown.Value() == 1))
            c.push_back(kTraceColours[firstTrace + fan]);
        return c;
    };
    keyBestFit[i]->Colours(colours(0, *chkShowBestFit[i]));
    keyIdeal[i]->Colours(colours(kIdealTraces, *chkShowIdeal[i]));
}

void frmAutoWiz::placeMarkerLabels(int z)
{
    controls::StripChart& strip = *Strip1[static_cast<size_t>(z)];
    // The plot gets its size when the chart is first drawn.
    if (!strip.plotSized() && strip.isVisible()) strip.redraw();
    const int height = strip.plotHeight();
    if (height <= 0) return;

    // Between the upper zoom arrow and the plot's right edge, each label over its temperature.
    const QFontMetrics fm(strip.font());
    // Labels may sit from just right of the first zoom arrow to the centre of the second, in
    // pixels.
    const double left = strip.zoomArrowRect(0, true).right() + kLabelGap;
    const double right = strip.zoomArrowRect(1, true).center().x();
    std::vector<int> placed;
    std::vector<double> wanted, widths;
    for (int l = kHiLimitLabel; l <= kTempLabel; ++l) {
        const auto& at = markerAt_[static_cast<size_t>(z)][static_cast<size_t>(l)];
        const QString text = strip.LabelText(l);
        // Labels with no position yet or with blank text, such as a disabled operating point, are
        // not placed.
        if (!at || text.trimmed().isEmpty()) continue;
        // A temperature beyond the chart's scale has no line on it, and its label stays off it.
        if (*at * strip.width() < left || *at * strip.width() > right) {
            // Parked off the left or right edge, by the side of the chart the temperature lies on.
            strip.LabelLeftFraction(l, *at < 0.5 ? -1.0 : 2.0);
            continue;
        }
        placed.push_back(l);
        wanted.push_back(*at * strip.width());
        // Widths in pixels, 2 more than the text's advance.
        widths.push_back(fm.horizontalAdvance(text) + 2);
    }
    // Rows of a text line each, up from just over the full-duty line: a label takes the first row
    // where it is clear of the others, and moves aside within its row where none is.
    const double unitsPerPixel = (strip.AxisMax(0) - strip.AxisMin(0)) / height;
    const double line = (fm.height() + 2) * unitsPerPixel;
    const double base = std::min(kFullDuty + kLabelGap * unitsPerPixel, strip.AxisMax(0) - line);
    const int rows = std::max(1, static_cast<int>((strip.AxisMax(0) - base) / line));
    // placeInRows gives one place per label in the order collected, so places[k] belongs to
    // placed[k].
    const std::vector<RowPlace> places = placeInRows(wanted, widths, kLabelGap, rows, left, right);
    for (size_t k = 0; k < placed.size(); ++k) {
        strip.LabelLeftFraction(placed[k], places[k].middle / strip.width());
        // Each label is centred vertically in its row.
        strip.LabelPosition(placed[k], base + line * (places[k].row + 0.5));
    }
}

void frmAutoWiz::Plot_Fan_Response()
{
    // Only the current tab is drawn; a tab index outside the zones draws nothing.
    const int t = SSTab1->Tab();
    if (t < 0 || t >= kZones) return;
    const auto i = static_cast<size_t>(t);
    ProgramState& s = program_.state;
    // Read_Temp_Limits: the low limits of the three zones, then their high limits.
    for (size_t z = 0; z < kZones; ++z) s.Temp_Limit[z][0] = program_.link.read(reg::TemperatureLimit[z].low);
    for (size_t z = 0; z < kZones; ++z) s.Temp_Limit[z][1] = program_.link.read(reg::TemperatureLimit[z].high);

    // The manual option draws from the manual boxes. Otherwise the best fit is drawn, and its
    // results also update the result labels.
    if (!optBestFit[i]->Value()) {
        showChart(t, Plot_Manual_Response(manualInputs(t)));
        return;
    }
    const FitResult r = bestFit(fitInputs(t));
    // The per-fan work values are saved to program state even when the fit is refused.
    s.Fit_Work = r.fitWork;
    showChart(t, r.chart);
    // A refused fit shows an empty chart and keeps the last computed texts.
    if (r.refused) return;
    lblCalcTrange[i]->setText(qs(r.trangeText));
    // The bits stay as they were when the step has no code.
    if (r.bitsText) lblTrangeBits[i]->setText(qs(*r.bitsText));
    lblCalcTmin[i]->setText(QString::fromUtf8(r.tminText.c_str()));
}

// ---- Apply, OK, Cancel -------------------------------------------------------------------------

void frmAutoWiz::Apply_Wizard()
{
    std::array<ZoneApply, kZones> zones;
    for (size_t z = 0; z < kZones; ++z) {
        ZoneApply& a = zones[z];
        a.bestFit = optBestFit[z]->Value();
        a.tmin = text(txtTmin[z]);
        a.trange = text(cmbTrange[z]);
        a.hystMan = text(txtHystMan[z]);
        a.hyst = text(txtHyst[z]);
        // Whether hysteresis is shown depends on the box of the mode in use.
        a.hystShown = a.bestFit ? !txtHyst[z]->isHidden() : !txtHystMan[z]->isHidden();
        // The best-fit results come from the labels, that is from the last redraw of that zone,
        // which may be older than the other tab's inputs.
        a.calcTmin = lblCalcTmin[z]->text().toStdString();
        a.calcTrange = lblCalcTrange[z]->text().toStdString();
        a.opPoint = text(txtOpPoint[z]);
        a.opEnabled = chkOpEn[z]->Value() == 1;
        a.cycle = text(cmbOpTime[z]);
        a.phot = chkPHOT[z]->Value() == 1;
        a.tempSource = text(cmbTempSource[z]);
        a.minTemp = text(txtMinTemp[z]);
        a.midTemp = text(txtMidTemp[z]);
        a.maxTemp = text(txtMaxTemp[z]);
        a.pwmMid = text(txtPWMMid[z]);
        a.useMid = chkUseMid[z]->Value() == 1;
        a.useMax = chkUseMax[z]->Value() == 1;
        a.fix = optFixMid[z]->Value() ? 1 : optFixMax[z]->Value() ? 2 : 0;
    }
    // The redraw reads registers: it waits until the whole sequence is written.
    struct TimerHold {
        FormTimer& timer;
        bool was;
        ~TimerHold() { timer.Enabled(was); }
    } hold{*tmrUpdateTemp, tmrUpdateTemp->Enabled()};
    // The timer stays stopped while the zones are written; TimerHold puts back its earlier state
    // when the scope ends, even by an exception.
    tmrUpdateTemp->Enabled(false);
    // The callback ignores its int argument and only shows the message.
    qx::app::Apply_Wizard(program_.link, program_.state, zones,
                          [](int) { host::messageBox("Invalid Time Selection", host::MsgIcon::Critical); });
}

void frmAutoWiz::cmdOk_Click()
{
    // Applies only while the Apply button is enabled; OK always unloads the window.
    if (cmdApply->isEnabled()) Apply_Wizard();
    program_.windows.unload(kName);
}

void frmAutoWiz::cmdApply_Click() { Apply_Wizard(); }

// Unloads the window without writing anything.
void frmAutoWiz::cmdCancel_Click() { program_.windows.unload(kName); }

}  // namespace qx::app
