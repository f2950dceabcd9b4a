/*
 * Qt window that mirrors the FanConfig model. It builds four tabs of widgets and turns widget
 * events into model edits and change flags. It copies the model's controls back into the widgets
 * after a load, a tab switch or an Auto Detect result. A mirroring_ guard keeps the signals raised
 * during that copying from counting as user edits. Apply runs the model's writers under a wait
 * cursor and shows every refused setting in one message box. While an Auto Detect run is open the
 * window is disabled, and closing it cancels the detection instead.
 */
#include "evalapp/fantools/fan_config_form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/dialog_buttons.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/wait_cursor.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

// Converts a range-checked tab index to an array subscript.
size_t at(int i) { return static_cast<size_t>(i); }

template <size_t N>
QComboBox* makeList(QWidget* parent, const char* name, int index, const std::array<std::string_view, N>& items)
{
    // Editable, so typed texts reach the writers as typed; NoInsert keeps typed text out of the
    // item list.
    auto* box = new QComboBox(parent);
    box->setObjectName(indexed(name, index));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view item : items) box->addItem(QString::fromUtf8(item.data(), static_cast<int>(item.size())));
    return box;
}

// Sets only the shown text; the chosen item is not changed.
void setText(QComboBox* box, const std::string& text) { box->setEditText(QString::fromStdString(text)); }
void setText(QLineEdit* box, const std::string& text)
{
    // Skips the write when the text already matches, so no textChanged handler runs for an equal
    // text.
    if (box->text().toStdString() != text) box->setText(QString::fromStdString(text));
}
std::string textOf(QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

frmFanConfig::frmFanConfig(Program& program)
    : QtProgramWindow(program.calls), program_(program), wiring_(program.switches), model_(program.state, program.link, wiring_)
{
    setObjectName(kName);
    setWindowTitle("Fan Configuration");

    SSTab3 = new QTabWidget(this);
    SSTab3->setObjectName("SSTab3");
    // Tabs are labelled Fan 1 to Fan 4, one per FanControls entry.
    for (int i = 0; i < kFanTabs; ++i) SSTab3->addTab(buildTab(i), QString("Fan %1").arg(i + 1));

    layOutAboveButtonRow(*this, SSTab3,
                         {{cmdApply, "cmdApply", "Apply", handler([this] { cmdApply_Click(); })},
                          {cmdOk, "cmdOk", "OK", handler([this] { cmdOk_Click(); })},
                          {cmdCancel, "cmdCancel", "Cancel", handler([this] { cmdCancel_Click(); })}});

    // Handlers are connected only after every tab and button exists, since the lambdas reach
    // widgets of all tabs.
    for (int i = 0; i < kFanTabs; ++i) connectTab(i);
    connect(SSTab3, &QTabWidget::currentChanged, this, handler([this] { SSTab3_Click(); }));
}

QWidget* frmFanConfig::buildTab(int i)
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    int row = 0;
    // With a caption the label takes column 0 and the control column 1; without one the control
    // spans both.
    auto addRow = [&](const char* caption, QWidget* control) {
        if (caption) grid->addWidget(new QLabel(caption, tab), row, 0);
        grid->addWidget(control, row, caption ? 1 : 0, 1, caption ? 1 : 2);
        ++row;
    };

    // Only PWM tabs get these widgets; mirror and connectTab check the same bound before touching
    // them.
    if (i < kPwmOutputs) {
        cmbControl[at(i)] = makeList(tab, "cmbControl", i, kControlList);
        addRow("Fan Control", cmbControl[at(i)]);
        chkActiveHigh[at(i)] = new CheckBox("Fan Active High", tab);
        chkActiveHigh[at(i)]->setObjectName(indexed("chkActiveHigh", i));
        addRow(nullptr, chkActiveHigh[at(i)]);
        cmbSpinUp[at(i)] = makeList(tab, "cmbSpinUp", i, kSpinUpTexts);
        addRow("SpinUp", cmbSpinUp[at(i)]);

        auto* minRow = new QWidget(tab);
        auto* minLayout = new QHBoxLayout(minRow);
        minLayout->setContentsMargins(0, 0, 0, 0);
        txtMinPWM[at(i)] = new QLineEdit(minRow);
        txtMinPWM[at(i)]->setObjectName(indexed("txtMinPWM", i));
        UpDownPWM[at(i)] = new QSpinBox(minRow);
        UpDownPWM[at(i)]->setObjectName(indexed("UpDownPWM", i));
        // Matches the 0..100 range that the minimum-duty writer accepts.
        UpDownPWM[at(i)]->setRange(0, 100);
        minLayout->addWidget(txtMinPWM[at(i)]);
        minLayout->addWidget(UpDownPWM[at(i)]);
        addRow("Min PWM", minRow);

        chkHysteresis[at(i)] = new CheckBox("Hysteresis On", tab);
        chkHysteresis[at(i)]->setObjectName(indexed("chkHysteresis", i));
        addRow(nullptr, chkHysteresis[at(i)]);
        cmbFreq[at(i)] = makeList(tab, "cmbFreq", i, kFrequencyTexts);
        addRow("PWM Frequency", cmbFreq[at(i)]);
        chkEnhanced[at(i)] = new CheckBox(QString("Enable Enhanced Acoustics on PWM%1").arg(i + 1), tab);
        chkEnhanced[at(i)]->setObjectName(indexed("chkEnhanced", i));
        addRow(nullptr, chkEnhanced[at(i)]);
        cmbAcoustic[at(i)] = makeList(tab, "cmbAcoustic", i, kRampRateTexts);
        addRow("Acoustic Ramp Rate", cmbAcoustic[at(i)]);
    }

    std::array<std::string_view, kFanLabelForms.size()> types{};
    for (size_t k = 0; k < kFanLabelForms.size(); ++k) types[k] = kFanLabelForms[k].listForm;
    cmbFanType[at(i)] = makeList(tab, "cmbFanType", i, types);
    // The box starts from the model's default text, before any load.
    setText(cmbFanType[at(i)], model_.controls[at(i)].fanType);
    addRow("Fan Type", cmbFanType[at(i)]);
    txtTach[at(i)] = new QLineEdit(tab);
    txtTach[at(i)]->setObjectName(indexed("txtTach", i));
    addRow("Tach low Limit (RPM)", txtTach[at(i)]);

    auto* source = new QGroupBox("Tach Source", tab);
    optTwoWire[at(i)] = new OptionButton("2-Wire Fan", source);
    optTwoWire[at(i)]->setObjectName(indexed("optTwoWire", i));
    optThreeWire[at(i)] = new OptionButton("3-Wire Fan", source);
    optThreeWire[at(i)]->setObjectName(indexed("optThreeWire", i));
    // Grouped so only one option is on; three-wire is chosen first, matching twoWire's false
    // default.
    OptionButton::group({optTwoWire[at(i)], optThreeWire[at(i)]});
    optThreeWire[at(i)]->Value(true);
    auto* sourceLayout = new QHBoxLayout(source);
    sourceLayout->addWidget(optTwoWire[at(i)]);
    sourceLayout->addWidget(optThreeWire[at(i)]);
    addRow(nullptr, source);

    auto* pulses = new QGroupBox("Pulses/Rev", tab);
    cmbPulsesAct[at(i)] = makeList(pulses, "cmbPulsesAct", i, kPulsesTexts);
    cmbPulses[at(i)] = makeList(pulses, "cmbPulses", i, kPulsesTexts);
    auto* pulsesLayout = new QGridLayout(pulses);
    pulsesLayout->addWidget(new QLabel("Fan Is", pulses), 0, 0);
    pulsesLayout->addWidget(cmbPulsesAct[at(i)], 0, 1);
    pulsesLayout->addWidget(new QLabel("Measure", pulses), 1, 0);
    pulsesLayout->addWidget(cmbPulses[at(i)], 1, 1);
    addRow(nullptr, pulses);

    cmdAuto[at(i)] = new QPushButton("Auto Detect", tab);
    cmdAuto[at(i)]->setObjectName(indexed("cmdAuto", i));
    // Fan 4 has no PWM output of its own to drive.
    cmdAuto[at(i)]->setEnabled(i < kPwmOutputs);
    addRow(nullptr, cmdAuto[at(i)]);
    // The stretch below the last row keeps the rows at the top of the tab.
    grid->setRowStretch(row, 1);
    return tab;
}

void frmFanConfig::connectTab(int i)
{
    // A list reacts to choosing an item; typing only changes the text the writer will read (never
    // in the middle of an Apply whose transfers run the message loop: the latest text waits).
    auto list = [&](QComboBox* box, std::string FanControls::*field, FanSetting setting) {
        // Typing stores the text without a flag; the writer reads it only if the setting was
        // flagged another way.
        connect(box, &QComboBox::editTextChanged, this, dragHandler([this, box, i, field] {
                    if (!mirroring_) model_.controls[at(i)].*field = textOf(box);
                }));
        // Choosing an item stores the text and flags the setting; edited drops the flag while
        // mirroring.
        connect(box, &QComboBox::activated, this, handler([this, box, i, field, setting] {
                    model_.controls[at(i)].*field = textOf(box);
                    edited(setting, i);
                }));
    };
    auto check = [&](CheckBox* box, bool FanControls::*field, FanSetting setting) {
        connect(box, &CheckBox::Click, this, handler([this, box, i, field, setting] {
                    // A click caused by mirroring changes neither the model nor the flags.
                    if (mirroring_) return;
                    model_.controls[at(i)].*field = box->Value() == 1;
                    edited(setting, i);
                }));
    };
    if (i < kPwmOutputs) {
        list(cmbControl[at(i)], &FanControls::control, FanSetting::Control);
        check(chkActiveHigh[at(i)], &FanControls::activeHigh, FanSetting::ActiveHigh);
        list(cmbSpinUp[at(i)], &FanControls::spinUp, FanSetting::SpinUp);
        // Every text change, typed or from the spinner, flags the minimum duty.
        connect(txtMinPWM[at(i)], &QLineEdit::textChanged, this, handler([this, i](const QString& text) {
                    if (mirroring_) return;
                    model_.controls[at(i)].minPwm = text.toStdString();
                    edited(FanSetting::MinPwm, i);
                }));
        connect(UpDownPWM[at(i)], &QSpinBox::valueChanged, this, handler([this, i](int value) {
                    // The spinner only writes its number into the text box, whose handler then
                    // stores and flags it.
                    if (!mirroring_) txtMinPWM[at(i)]->setText(QString::number(value));
                }));
        check(chkHysteresis[at(i)], &FanControls::hysteresis, FanSetting::Hysteresis);
        list(cmbFreq[at(i)], &FanControls::freq, FanSetting::Freq);
        check(chkEnhanced[at(i)], &FanControls::enhanced, FanSetting::Enhanced);
        list(cmbAcoustic[at(i)], &FanControls::acoustic, FanSetting::Acoustic);
        connect(cmdAuto[at(i)], &QPushButton::clicked, this, handler([this, i] { cmdAuto_Click(i); }));
    }
    list(cmbFanType[at(i)], &FanControls::fanType, FanSetting::FanType);
    connect(txtTach[at(i)], &QLineEdit::textChanged, this, handler([this, i](const QString& text) {
                if (mirroring_) return;
                // The model has replaced a non-number with "0"; the box is rewritten under the
                // guard so this handler is not entered again.
                if (!model_.tachEdited(i, text.toStdString())) {
                    mirroring_ = true;
                    setText(txtTach[at(i)], model_.controls[at(i)].tach);
                    mirroring_ = false;
                }
                // The button follows the model in both cases, since tachEdited enables Apply
                // either way.
                mirrorApply();
            }));
    // Each option stores the wiring and flags the tach source.
    connect(optTwoWire[at(i)], &OptionButton::Click, this, handler([this, i] {
                if (mirroring_) return;
                model_.controls[at(i)].twoWire = true;
                edited(FanSetting::TachSource, i);
            }));
    connect(optThreeWire[at(i)], &OptionButton::Click, this, handler([this, i] {
                if (mirroring_) return;
                model_.controls[at(i)].twoWire = false;
                edited(FanSetting::TachSource, i);
            }));
    list(cmbPulsesAct[at(i)], &FanControls::pulsesActual, FanSetting::PulsesActual);
    list(cmbPulses[at(i)], &FanControls::pulses, FanSetting::Pulses);
}

void frmFanConfig::edited(FanSetting setting, int index)
{
    // Changes made while copying model values into widgets set no flag.
    if (mirroring_) return;
    model_.changed(setting, index);
    // The Apply button then follows the model's state.
    mirrorApply();
}

void frmFanConfig::mirrorApply() { cmdApply->setEnabled(model_.applyEnabled); }

void frmFanConfig::mirror(int i)
{
    // The previous guard state is kept so a nested mirror restores it rather than clearing it.
    const bool was = mirroring_;
    mirroring_ = true;
    const FanControls& c = model_.controls[at(i)];
    if (i < kPwmOutputs) {
        setText(cmbControl[at(i)], c.control);
        chkActiveHigh[at(i)]->Value(c.activeHigh ? 1 : 0);
        setText(cmbSpinUp[at(i)], c.spinUp);
        setText(txtMinPWM[at(i)], c.minPwm);
        // Any typed number: the spinner stops at its ends.
        const double percent =
            std::clamp(numberOf(c.minPwm), double(UpDownPWM[at(i)]->minimum()), double(UpDownPWM[at(i)]->maximum()));
        UpDownPWM[at(i)]->setValue(toInt32(percent));
        chkHysteresis[at(i)]->Value(c.hysteresis ? 1 : 0);
        setText(cmbFreq[at(i)], c.freq);
        chkEnhanced[at(i)]->Value(c.enhanced ? 1 : 0);
        setText(cmbAcoustic[at(i)], c.acoustic);
    }
    setText(cmbFanType[at(i)], c.fanType);
    setText(txtTach[at(i)], c.tach);
    (c.twoWire ? optTwoWire : optThreeWire)[at(i)]->Value(true);
    setText(cmbPulsesAct[at(i)], c.pulsesActual);
    setText(cmbPulses[at(i)], c.pulses);
    mirroring_ = was;
    // The button is updated after the guard is restored.
    mirrorApply();
}

void frmFanConfig::Form_Load()
{
    model_.Form_Load();
    // All four tabs are copied, but only tab 0 was read; the others show the model's current
    // controls.
    for (int i = 0; i < kFanTabs; ++i) mirror(i);
}

void frmFanConfig::SSTab3_Click()
{
    const int tab = SSTab3->currentIndex();
    model_.SSTab3_Click(tab);
    // currentIndex is -1 when no tab exists, so the range check guards mirror.
    if (tab >= 0 && tab < kFanTabs) mirror(tab);
    mirrorApply();
}

void frmFanConfig::cmdApply_Click()
{
    std::vector<std::string> refused;
    {
        // The wait cursor is scoped to the model's Apply and is released before the message box
        // appears.
        WaitCursor busy;
        refused = model_.cmdApply_Click();
    }
    mirrorApply();
    if (refused.empty()) return;
    std::string text;
    // Refusals are joined with newlines so every one shows in a single box.
    for (const std::string& line : refused) text += (text.empty() ? "" : "\n") + line;
    host::messageBox(text, host::MsgIcon::Exclamation);
}

void frmFanConfig::cmdOk_Click()
{
    // Applies only when a change is pending; during a detection unloadOrCancel cancels it instead
    // of closing.
    if (model_.applyEnabled) cmdApply_Click();
    unloadOrCancel();
}

void frmFanConfig::cmdCancel_Click() { unloadOrCancel(); }

void frmFanConfig::cancelDetection()
{
    // Cancels through the open Auto Detect window; without one there is nothing to cancel.
    if (auto* window = program_.windows.find<frmAutoDetect>()) window->detection().cancel();
}

void frmFanConfig::unloadOrCancel()
{
    // While a detection runs the window stays open; only the detection is cancelled.
    if (detecting()) {
        cancelDetection();
        return;
    }
    program_.windows.unload(kName);
}

// The detection runs on from the message loop; the dialog waits for its end (no Apply or OK in
// the middle; the close box cancels it).
void frmFanConfig::cmdAuto_Click(int index)
{
    // A second click during a run, or a fan without a PWM output, starts nothing.
    if (index < 0 || index >= kPwmOutputs || detecting()) return;
    // The window stays disabled, with a busy cursor held in busyCursor_, until detectionEnded.
    setEnabled(false);
    busyCursor_.emplace();
    frmAutoDetect& window = program_.windows.open<frmAutoDetect>();
    // The guarded pointer makes a callback arriving after this window is destroyed do nothing.
    QPointer<frmFanConfig> self(this);
    window.start(static_cast<int16_t>(index), [self, index](std::optional<int16_t> result) {
        if (self) self->detectionEnded(index, result);
    });
}

void frmFanConfig::detectionEnded(int index, std::optional<int16_t> result)
{
    // No result leaves the model unchanged; the window is re-enabled and the Auto Detect window
    // unloaded either way.
    if (result) {
        model_.autoDetectResult(index, *result);
        mirror(index);
    }
    setEnabled(true);
    busyCursor_.reset();
    program_.windows.unload(frmAutoDetect::kName);
}

void frmFanConfig::Form_Unload()
{
    // Runs the callback set by openFanConfig, if one was set.
    if (onUnload) onUnload();
}

void frmFanConfig::closeEvent(QCloseEvent* event)
{
    // A close request during a detection is refused and cancels the detection.
    if (detecting()) {
        event->ignore();
        cancelDetection();
        return;
    }
    QtProgramWindow::closeEvent(event);
}

void openFanConfig(Program& program, QPushButton& configureTemps)
{
    // The caller's button stays disabled while the window is open and is re-enabled by onUnload;
    // the guarded pointer skips that if the button no longer exists.
    configureTemps.setEnabled(false);
    frmFanConfig& form = program.windows.open<frmFanConfig>();
    QPointer<QPushButton> button(&configureTemps);
    form.onUnload = [button] {
        if (button) button->setEnabled(true);
    };
}

}  // namespace qx::app
