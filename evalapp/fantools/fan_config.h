// The "Fan Configuration" dialog's logic without widgets: the values of its controls, tab by
// tab, the change flags (in the program state), the loaders that read a tab from the chip and
// the writers that Apply runs for every flagged setting. The dialog only mirrors this.
//
// Tab k (0..2) holds PWM output k+1 and fan k+1; tab 3 holds fan 4 only. Per PWM output:
//   control source  PwmConfig bits 7:5        kControlTexts (by code)
//   active high     PwmConfig bit 4 (INV)     checked = set
//   spin-up         PwmConfig bits 2:0        kSpinUpTexts
//   minimum duty    PwmMinimumDuty            percent = register / 2.55
//   hysteresis on   EnhanceAcoustics1 bit 5+k checked = CLEAR
//   frequency       TrangePwmFrequency 2:0    kFrequencyTexts
//   enhanced        PWM1 EnhanceAcoustics1 bit 3, PWM2 EnhanceAcoustics2 bit 7, PWM3 bit 3
//   ramp rate       PWM1 EnhanceAcoustics1 bits 2:0, PWM2 EnhanceAcoustics2 6:4, PWM3 2:0
// Per fan:
//   tach limit      TachMinimum (count; shown in RPM corrected by the pulse factors)
//   tach source     Config2 bit n (set = 2-wire), and the fan's tach wiring on the board
//   pulses counted  FanPulsesPerRevolution bits 2n+1:2n = pulses - 1
//   pulses given    Pulses_Actual (no register);  fan type  Fan_Label (no register), kFanLabelForms
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evalapp/link/fan_labels.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

class Switches;

// clang-format off
// Control source by code (bits 7:5 of the PWM configuration).
inline constexpr std::array<std::string_view, 8> kControlTexts = {
    "Remote1 Control", "Local Control", "Remote2 Control", "Always On",
    "Always Off", "Fastest of Remote 1,2", "Fastest of all Temps", "Manual Control"};
// The control-source list as it is offered.
inline constexpr std::array<std::string_view, 8> kControlList = {
    "Always On", "Always Off", "Remote1 Control ", "Remote2 Control ",
    "Local Control", "Fastest of Remote 1,2", "Fastest of all Temps", "Manual Control"};
inline constexpr std::array<std::string_view, 8> kSpinUpTexts = {
    "None", "100 ms", "250 ms", "400 ms", "667 ms", "1 sec", "2 sec", "4 sec"};
inline constexpr std::array<std::string_view, 8> kFrequencyTexts = {
    "11 Hz", "14.7 Hz", "22.1 Hz", "29.4 Hz", "35.3 Hz", "44.1 Hz", "58.8 Hz", "88.2 Hz"};
inline constexpr std::array<std::string_view, 8> kRampRateTexts = {"1", "2", "3", "5", "8", "12", "24", "48"};
inline constexpr std::array<std::string_view, 4> kPulsesTexts = {"1", "2", "3", "4"};
// clang-format on

// The settings of the dialog, each with its change flag array in the program state.
enum class FanSetting {
    Control,
    ActiveHigh,
    SpinUp,
    MinPwm,
    Hysteresis,
    Freq,
    Enhanced,
    Acoustic,
    FanType,
    TachLimit,
    TachSource,
    PulsesActual,
    Pulses,
};
inline constexpr int kFanSettings = 13;
inline constexpr int kFanTabs = 4;

// The change flags of a setting (Chg_Control, Chg_Active_High, ...).
std::array<bool, kFans>& changeFlags(ProgramState& state, FanSetting setting);

// What the controls of one index show. Indexes 0..2 use every field; index 3 only the fan's.
struct FanControls {
    std::string control;  // cmbControl
    bool activeHigh = false;
    std::string spinUp;
    std::string minPwm;  // txtMinPWM, percent
    bool hysteresis = false;
    std::string freq;
    bool enhanced = false;
    std::string acoustic;
    std::string fanType = "CPU Fan";
    std::string tach;          // txtTach, RPM
    bool twoWire = false;      // optTwoWire selected; optThreeWire otherwise
    std::string pulsesActual;  // cmbPulsesAct "Fan Is"
    std::string pulses;        // cmbPulses "Measure"
};

// The board's tach wiring switches as the writers use them.
class TachWiringBoard {
public:
    virtual ~TachWiringBoard() = default;
    virtual uint8_t ReadSwitchDevice(int16_t n) = 0;
    virtual void WriteSwitchDevice(int16_t n, int16_t data) = 0;
    virtual void Sync_Switches_To_Config() = 0;
};

// The board of the program: its numbered switch devices.
class SwitchesTachWiring final : public TachWiringBoard {
public:
    explicit SwitchesTachWiring(Switches& switches) : switches_(switches) {}
    uint8_t ReadSwitchDevice(int16_t n) override;
    void WriteSwitchDevice(int16_t n, int16_t data) override;
    void Sync_Switches_To_Config() override;

private:
    Switches& switches_;
};

// "Is a number" for the tach limit box: blanks, an optional sign, digits with at most one ".",
// at least one digit, blanks; nothing else.
bool isNumberText(std::string_view text);

class FanConfig {
public:
    FanConfig(ProgramState& state, RegisterAccess& link, TachWiringBoard& board) : s_(state), link_(link), board_(board)
    {
    }

    std::array<FanControls, kFanTabs> controls;
    bool applyEnabled = false;

    // Form_Load: tab 0 read from the chip, Apply disabled, every flag clear, no other tab visited.
    void Form_Load();
    // A tab chosen: read from the chip at its first visit only. Loading raises no flag; when Apply
    // was disabled every flag is cleared.
    void SSTab3_Click(int tab);
    // Reads one tab's settings from the chip into the controls; nothing for a tab of 4 or more.
    void LoadFanTab(int tab);
    // Every flag of every setting cleared.
    void ClearFanChanges();

    // A user change of a setting at an index: its flag set, Apply enabled.
    void changed(FanSetting setting, int index);
    // The tach limit box edited: a number flags the limit and enables Apply; any other text is
    // replaced by "0", which is such a change too. False when the text was replaced (the box
    // shows the replacement).
    bool tachEdited(int index, const std::string& text);
    // An Auto Detect result for an index: a duty for PWM outputs 1..3 goes into the minimum-duty
    // box as a change; 100 (no fan) and anything for index 3 change nothing.
    void autoDetectResult(int index, int16_t minPwm);

    // ApplyFanConfig: every flagged setting written, in the writers' fixed order. A setting whose
    // value the chip cannot take (a text that is no item of its list, a minimum duty outside
    // 0..100, a tach limit that is not a number, pulses outside 1..4) is not written; the result
    // lists those refusals as lines for one message. The flags stay set.
    std::vector<std::string> ApplyFanConfig();
    // Apply: ApplyFanConfig and Apply disabled.
    std::vector<std::string> cmdApply_Click();

private:
    void LoadControlSource(int i);
    void LoadMinPWM(int i);
    void LoadHysteresis(int i);
    void LoadPWMFreq(int i);
    void LoadEnhanced(int i);
    void LoadRampRate(int i);
    void LoadTachLimit(int i);
    void LoadTachSource(int i);
    void LoadPulsesMeasured(int i);
    void LoadPulsesActual(int i);
    void LoadFanType(int i);

    void ApplyControlSource();
    void ApplyPWMFreq();
    void ApplySpinUp();
    void ApplyMinPWM();
    void ApplyPulsesMeasured();
    void ApplyHysteresis();
    void ApplyActiveHigh();
    void ApplyTachSource();
    void ApplyTachLimit();
    void ApplyEnhanced();
    void ApplyRampRate();
    void ApplyPulsesActual();
    void UpdateFanLabels();

    bool flagged(FanSetting setting, int i) { return changeFlags(s_, setting)[static_cast<size_t>(i)]; }
    void refuse(int i, std::string_view caption, const std::string& text);
    // Read-modify-write of a register: the field set to code, the other bits kept.
    void modify(uint8_t address, reg::Field field, int code);

    ProgramState& s_;
    RegisterAccess& link_;
    TachWiringBoard& board_;
    std::vector<std::string> refusals_;
};

}  // namespace qx::app
