// The "Automatic Control" window: the chip's automatic fan control per temperature zone, one
// tab per zone (0 Local, 1 Remote1, 2 Remote2). On each tab Tmin, Trange and hysteresis are
// entered directly ("Manual Setup") or fitted to a wanted fan response ("Determine 'Best
// Fit'"); the tab also holds the zone's dynamic Tmin settings, a name for its temperature
// source and a VID option, and a chart of duty against temperature for every fan on the zone.
// "Apply" and "OK" write every zone to the chip.
//
// The window only mirrors the widget-free logic of auto_wiz_core.h (load, input rules, apply)
// and auto_fit.h (best fit and response curves). Every control of a tab is an element of a
// control array indexed by the zone; its object name is "name(zone)".
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QWidget>

#include "evalapp/fantools/auto_fit.h"
#include "evalapp/link/register_map.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::controls {
class LineKey;
class SpinButton;
class StripChart;
class TabControl;
}  // namespace qx::controls

namespace qx::app {

class CheckBox;
class FormTimer;
class OptionButton;
class Program;

class frmAutoWiz : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAutoWiz";
    template <class T>
    using Zones = std::array<T*, kZones>;

    explicit frmAutoWiz(Program& program);

    // ProgramWindow
    void Form_Load() override;
    void Form_Unload() override;
    void hideWindow() override;

    // Redraws the chart of the tab in front (and in best-fit mode fits its zone first).
    void Plot_Fan_Response();
    // Writes every zone to the chip; the once-a-second redraw waits until it is done.
    void Apply_Wizard();

    void optManual_Click(int zone);
    void optBestFit_Click(int zone);
    void chkUseMid_Click(int zone);
    void chkUseMax_Click(int zone);
    void optFix_Click(int zone, int fix);  // optFixMin, optFixMid, optFixMax
    void txtMinTemp_Change(int zone);
    void txtMaxTemp_Change(int zone);
    void cmbPWMMin_Click(int zone);
    void cmbPWMMin_LostFocus(int zone);
    void chkVIDEn_Click(int zone);
    void cmbTempSource_Click(int zone);
    void chkShowBestFit_Click(int zone);
    void chkShowIdeal_Click(int zone);
    void chkShowTemp_Click(int zone);
    void tmrUpdateTemp_Timer();
    void cmdOk_Click();
    void cmdApply_Click();
    void cmdCancel_Click();

    controls::TabControl* SSTab1 = nullptr;
    Zones<OptionButton> optManual{}, optBestFit{};
    Zones<QGroupBox> fraManual{}, fraBestFit{}, fraAuto{}, fraOpPoint{};
    Zones<QLineEdit> txtTmin{}, txtHystMan{}, txtMinTemp{}, txtMidTemp{}, txtPWMMid{}, txtMaxTemp{}, txtPWMMax{},
        txtHyst{}, txtOpPoint{};
    Zones<QLabel> lblHystMan{}, lblHyst{};
    Zones<QComboBox> cmbTrange{}, cmbPWMMin{}, cmbTempSource{}, cmbOpTime{};
    Zones<CheckBox> chkUseMin{}, chkUseMid{}, chkUseMax{};
    Zones<OptionButton> optFixMin{}, optFixMid{}, optFixMax{};
    Zones<QLabel> lblFan1{}, lblFan2{}, lblFan3{}, lblTrangeBits{}, lblCalcTmin{}, lblCalcTrange{};
    Zones<controls::StripChart> Strip1{};
    // The marks of the captions under the chart: the colours of the fans' ideal curves and of
    // their best-fit (or manual) curves drawn on it, in the fans' order.
    Zones<controls::LineKey> keyIdeal{}, keyBestFit{};
    Zones<CheckBox> chkShowIdeal{}, chkShowBestFit{}, chkShowTemp{}, chkOpEn{}, chkPHOT{}, chkVIDEn{};
    Zones<controls::SpinButton> spnTmin{}, spnHystMan{}, spnHyst{};
    FormTimer* tmrUpdateTemp = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildZone(int zone);
    void connectZone(int zone);
    void redrawAfterRule();
    // The zone's fan labels, and the fans they show on the zone (a label carries its fan's name).
    std::array<QLabel*, kPwmOutputs> fanLabels(int zone) const;
    std::array<bool, kPwmOutputs> fansShownOnZone(int zone) const;
    FitZone fitInputs(int zone) const;
    ManualZone manualInputs(int zone) const;
    ZoneMarkers markers(int zone) const;
    void showChart(int zone, const ZoneChart& chart);
    // The marker labels over the full-duty line, each over its temperature as far as the others
    // and the plot's edges allow.
    void placeMarkerLabels(int zone);
    // The keys under the chart name the colours of the curves it draws.
    void showKeys(int zone);

    Program& program_;
    // Where each zone's marker labels want to stand, as a fraction of the chart's width (none
    // until a redraw sets it).
    std::array<std::array<std::optional<double>, kChartLabels>, kZones> markerAt_{};
    // Each zone's chart as last drawn, for the keys of its curves.
    std::array<ZoneChart, kZones> shownChart_{};
    int16_t Chosen_PWM_Min = 0;
    bool applyingRule_ = false;  // a rule is setting controls: their own handlers stand back
};

}  // namespace qx::app
