/*
 * Holds the Fan Configuration dialog's model. Loaders read each tab's registers from the chip into
 * FanControls. User changes set per-fan flags in the program state, and Apply runs the writers in
 * a fixed order. Each writer skips unflagged indexes and turns its control's text or number into a
 * register value. Most writers then do a read-modify-write, so a field's neighbouring bits are
 * kept. A value the chip cannot take becomes a refusal line instead of a write. Loading never sets
 * a flag, a tab click with Apply disabled clears them all, and Apply leaves them set.
 */
#include "evalapp/fantools/fan_config.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/board.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

namespace {

// Converts an already range-checked index to a subscript; there is no check of its own.
size_t at(int i) { return static_cast<size_t>(i); }

// Exact text match: the item's position in the list is the field code, so "22.1 Hz" in
// kFrequencyTexts gives 2. Case and blanks must match too, which is why the control-source writer
// trims first.
template <size_t N>
std::optional<int> codeOfText(const std::array<std::string_view, N>& texts, std::string_view text)
{
    for (size_t code = 0; code < N; ++code)
        if (texts[code] == text) return static_cast<int>(code);
    return std::nullopt;
}

// The position of the item whose number the text's number is ("12" and "12.0" alike); none for
// a text that is not a number.
template <size_t N>
std::optional<int> codeOfNumber(const std::array<std::string_view, N>& texts, const std::string& text)
{
    // A text that fails isNumberText yields no code before any conversion; "12.0" against
    // kRampRateTexts converts to 12, equals numberOf("12") and gives code 5.
    if (!isNumberText(text)) return std::nullopt;
    const double value = numberOf(text);
    for (size_t code = 0; code < N; ++code)
        if (numberOf(texts[code]) == value) return static_cast<int>(code);
    return std::nullopt;
}

}  // namespace

// Returns a reference, so callers set or clear the program state's flag array for a setting
// directly.
std::array<bool, kFans>& changeFlags(ProgramState& s, FanSetting setting)
{
    switch (setting) {
    case FanSetting::Control: return s.Chg_Control;
    case FanSetting::ActiveHigh: return s.Chg_Active_High;
    case FanSetting::SpinUp: return s.Chg_Spin_Up;
    case FanSetting::MinPwm: return s.Chg_Min_PWM;
    case FanSetting::Hysteresis: return s.Chg_Hyst;
    case FanSetting::Freq: return s.Chg_Freq;
    case FanSetting::Enhanced: return s.Chg_Enhanced;
    case FanSetting::Acoustic: return s.Chg_Acoustic;
    case FanSetting::FanType: return s.Chg_Fan_Type;
    case FanSetting::TachLimit: return s.Chg_Tach_Limit;
    case FanSetting::TachSource: return s.Chg_Tach_Source;
    case FanSetting::PulsesActual: return s.Chg_Pulses_Actual;
    case FanSetting::Pulses: return s.Chg_Pulses;
    }
    // Reached only for a value outside the enumerators; it falls back to the control flags so a
    // reference is always returned.
    return s.Chg_Control;
}

// Each board call is passed unchanged to the wrapped Switches object.
uint8_t SwitchesTachWiring::ReadSwitchDevice(int16_t n) { return switches_.ReadSwitchDevice(n); }
void SwitchesTachWiring::WriteSwitchDevice(int16_t n, int16_t data) { switches_.WriteSwitchDevice(n, data); }
void SwitchesTachWiring::Sync_Switches_To_Config() { switches_.Sync_Switches_To_Config(); }

// "-.5" passes; "", "+", "1e3" and "1.2.3" fail, either on a character outside the allowed set or
// because no digit was seen.
bool isNumberText(std::string_view text)
{
    const std::string t = trimmedBlanks(text);
    size_t p = 0;
    // Only the first character after trimming may be a sign.
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    int digits = 0;
    bool point = false;
    for (; p < t.size(); ++p) {
        if (std::isdigit(static_cast<unsigned char>(t[p]))) ++digits;
        else if (t[p] == '.' && !point) point = true;
        else return false;
    }
    return digits > 0;
}

// ---- Dialog events ------------------------------------------------------------------------------

void FanConfig::Form_Load()
{
    // Only tab 0 is read here; the other tabs wait for their first click.
    LoadFanTab(0);
    s_.Tab_Visited[0] = true;
    applyEnabled = false;
    ClearFanChanges();
    // Tabs 1 and up are marked unvisited so SSTab3_Click reads each from the chip once.
    for (size_t t = 1; t < s_.Tab_Visited.size(); ++t) s_.Tab_Visited[t] = false;
}

void FanConfig::SSTab3_Click(int tab)
{
    if (tab < 0 || tab >= kFanTabs) return;
    // Remembered before loading, because it decides whether the flags survive this click.
    const bool wasEnabled = applyEnabled;
    // Only a first visit reads the chip, so returning to a tab keeps the user's unapplied edits.
    if (!s_.Tab_Visited[at(tab)]) LoadFanTab(tab);
    // With no pending change the flags are wiped and Apply stays off. A pending change keeps its
    // flags, so a later Apply still writes it.
    if (!wasEnabled) {
        applyEnabled = false;
        ClearFanChanges();
    }
    s_.Tab_Visited[at(tab)] = true;
}

void FanConfig::ClearFanChanges()
{
    // Walks codes 0..kFanSettings-1 as FanSetting values, so kFanSettings must equal the
    // enumerator count (13).
    for (int k = 0; k < kFanSettings; ++k) changeFlags(s_, static_cast<FanSetting>(k)).fill(false);
}

void FanConfig::changed(FanSetting setting, int index)
{
    // Indexes outside 0..kFans-1 are ignored, leaving both the flags and Apply as they were.
    if (index < 0 || index >= kFans) return;
    changeFlags(s_, setting)[at(index)] = true;
    applyEnabled = true;
}

bool FanConfig::tachEdited(int index, const std::string& text)
{
    if (index < 0 || index >= kFans) return false;
    const bool number = isNumberText(text);
    // "12a" leaves "0" in the control and returns false; "1500" is kept and returns true. Either
    // way the limit is flagged and Apply is enabled.
    controls[at(index)].tach = number ? text : "0";
    changed(FanSetting::TachLimit, index);
    return number;
}

void FanConfig::autoDetectResult(int index, int16_t minPwm)
{
    // A result of 100 means no fan and index 3 has no PWM output; neither touches the box.
    if (index < 0 || index >= kPwmOutputs || minPwm == 100) return;
    controls[at(index)].minPwm = plainNumberText(minPwm);
    changed(FanSetting::MinPwm, index);
}

// ---- Loading ------------------------------------------------------------------------------------

void FanConfig::LoadFanTab(int tab)
{
    if (tab < 0 || tab >= kFanTabs) return;
    // The first kPwmOutputs tabs also hold a PWM output, so its settings are read; every tab reads
    // the fan settings below.
    if (tab < kPwmOutputs) {
        LoadControlSource(tab);  // with active high and spin-up from the same byte
        LoadMinPWM(tab);
        LoadHysteresis(tab);
        LoadPWMFreq(tab);
        LoadEnhanced(tab);
        LoadRampRate(tab);
    }
    LoadTachLimit(tab);
    LoadTachSource(tab);
    LoadPulsesMeasured(tab);
    LoadPulsesActual(tab);
    LoadFanType(tab);
}

void FanConfig::LoadControlSource(int i)
{
    // One register read feeds the control source, active-high and spin-up fields.
    const int v = link_.read(reg::PwmConfig[at(i)]);
    FanControls& c = controls[at(i)];
    c.control = std::string(kControlTexts[at(reg::PwmBehaviour.get(v))]);
    c.activeHigh = reg::PwmInvert.isSet(v);
    c.spinUp = std::string(kSpinUpTexts[at(reg::PwmSpinUp.get(v))]);
}

void FanConfig::LoadMinPWM(int i)
{
    // The duty register is turned into a percent and shown as a plain number.
    controls[at(i)].minPwm = plainNumberText(minDutyPercent(link_.read(reg::PwmMinimumDuty[at(i)])));
}

void FanConfig::LoadHysteresis(int i)
{
    // The chip bit switches hysteresis off, so the control holds its inverse.
    controls[at(i)].hysteresis = !reg::HysteresisOff[at(i)].isSet(link_.read(reg::EnhanceAcoustics1));
}

void FanConfig::LoadPWMFreq(int i)
{
    const int v = link_.read(reg::TrangePwmFrequency[at(i)]);
    controls[at(i)].freq = std::string(kFrequencyTexts[at(reg::PwmFrequency.get(v))]);
}

void FanConfig::LoadEnhanced(int i)
{
    const reg::AcousticsFields& f = reg::Acoustics[at(i)];
    controls[at(i)].enhanced = f.enhanced.isSet(link_.read(f.reg));
}

void FanConfig::LoadRampRate(int i)
{
    const reg::AcousticsFields& f = reg::Acoustics[at(i)];
    controls[at(i)].acoustic = std::string(kRampRateTexts[at(f.rampRate.get(link_.read(f.reg)))]);
}

void FanConfig::LoadTachLimit(int i)
{
    const int high = link_.read(reg::TachMinimum[at(i)].high);
    const int low = link_.read(reg::TachMinimum[at(i)].low);
    // The 16-bit count high*256+low (high 0x10, low 0x00 gives 4096) is turned into RPM, corrected
    // by the program state's pulse factors and rounded half away from zero.
    const float rpm = pulseCorrected(Tach_To_RPM(static_cast<float>(high * 256 + low)), s_.Pulses_Measured[at(i)],
                                     s_.Pulses_Actual[at(i)]);
    controls[at(i)].tach = plainNumberText(static_cast<int64_t>(roundHalfAway(rpm)));
}

void FanConfig::LoadTachSource(int i)
{
    // Only a set bit selects an option; a clear one leaves the option the dialog shows.
    if (kTachWiring[at(i)].config2Bit.isSet(link_.read(reg::Config2))) controls[at(i)].twoWire = true;
}

void FanConfig::LoadPulsesMeasured(int i)
{
    // The two-bit field holds pulses minus one, so field 0 shows "1" and field 3 shows "4".
    const int field = reg::FanPulses[at(i)].get(link_.read(reg::FanPulsesPerRevolution));
    controls[at(i)].pulses = plainNumberText(field + 1);
}

// "Fan Is" has no register; it is shown from the program state.
void FanConfig::LoadPulsesActual(int i) { controls[at(i)].pulsesActual = plainNumberText(s_.Pulses_Actual[at(i)]); }

void FanConfig::LoadFanType(int i)
{
    const std::string& label = s_.Fan_Label[at(i)];
    const FanLabelForms* type = findFanLabel(&FanLabelForms::label, label);
    // A stored label with a known list form shows that form; any other label is shown as stored.
    controls[at(i)].fanType = type ? std::string(type->listForm) : label;
}

// ---- Apply --------------------------------------------------------------------------------------

std::vector<std::string> FanConfig::cmdApply_Click()
{
    std::vector<std::string> refused = ApplyFanConfig();
    // Apply is disabled even when some settings were refused, while their flags stay set.
    applyEnabled = false;
    return refused;
}

std::vector<std::string> FanConfig::ApplyFanConfig()
{
    // Refusals from an earlier Apply are dropped before this run collects its own.
    refusals_.clear();
    ApplyControlSource();
    ApplyPWMFreq();
    ApplySpinUp();
    ApplyMinPWM();
    // Runs before ApplyTachLimit, so a new measured-pulses value is already in the program state
    // when this Apply converts the tach limit.
    ApplyPulsesMeasured();
    ApplyHysteresis();
    ApplyActiveHigh();
    ApplyTachSource();
    ApplyTachLimit();
    ApplyEnhanced();
    ApplyRampRate();
    // Runs after ApplyTachLimit, so this Apply's tach conversion uses the previous "Fan Is" value.
    ApplyPulsesActual();
    UpdateFanLabels();
    return std::move(refusals_);
}

void FanConfig::refuse(int i, std::string_view caption, const std::string& text)
{
    // For index 0, caption "SpinUp" and text "9 ms" the line reads: Fan 1: SpinUp "9 ms" cannot be
    // set; it was not written.
    refusals_.push_back("Fan " + std::to_string(i + 1) + ": " + std::string(caption) + " \"" + text +
                        "\" cannot be set; it was not written.");
}

void FanConfig::modify(uint8_t address, reg::Field field, int code)
{
    // Reads the byte, replaces only the field with the code and writes the byte back, so each
    // field costs one read and one write.
    link_.write(address, field.with(link_.read(address), code));
}

void FanConfig::ApplyControlSource()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::Control, i)) continue;
        // Trimmed because offered items such as "Remote1 Control " carry a trailing blank that
        // kControlTexts lacks.
        const auto code = codeOfText(kControlTexts, trimmedBlanks(controls[at(i)].control));
        if (!code) refuse(i, "Fan Control", controls[at(i)].control);
        else modify(reg::PwmConfig[at(i)], reg::PwmBehaviour, *code);
    }
}

void FanConfig::ApplyPWMFreq()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::Freq, i)) continue;
        const auto code = codeOfText(kFrequencyTexts, controls[at(i)].freq);
        if (!code) refuse(i, "PWM Frequency", controls[at(i)].freq);
        else modify(reg::TrangePwmFrequency[at(i)], reg::PwmFrequency, *code);
    }
}

void FanConfig::ApplySpinUp()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::SpinUp, i)) continue;
        const auto code = codeOfText(kSpinUpTexts, controls[at(i)].spinUp);
        if (!code) refuse(i, "SpinUp", controls[at(i)].spinUp);
        else modify(reg::PwmConfig[at(i)], reg::PwmSpinUp, *code);
    }
}

void FanConfig::ApplyMinPWM()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::MinPwm, i)) continue;
        const double percent = numberOf(controls[at(i)].minPwm);
        // Written as a negation so a NaN from numberOf is refused too; 0 and 100 are both
        // accepted.
        if (!(percent >= 0 && percent <= 100)) {
            refuse(i, "Min PWM", controls[at(i)].minPwm);
            continue;
        }
        link_.write(reg::PwmMinimumDuty[at(i)], dutyOfPercent(percent));
    }
}

void FanConfig::ApplyPulsesMeasured()
{
    for (int i = 0; i < kFans; ++i) {
        if (!flagged(FanSetting::Pulses, i)) continue;
        // The matched position is pulses minus one, which goes into the fan's two-bit field;
        // Pulses_Measured takes the pulse count itself.
        const auto code = codeOfNumber(kPulsesTexts, controls[at(i)].pulses);
        if (!code) {
            refuse(i, "Measure", controls[at(i)].pulses);
            continue;
        }
        modify(reg::FanPulsesPerRevolution, reg::FanPulses[at(i)], *code);
        s_.Pulses_Measured[at(i)] = static_cast<float>(*code + 1);
    }
}

void FanConfig::ApplyHysteresis()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::Hysteresis, i)) continue;
        // A checked box writes 0 to the hysteresis-off bit.
        modify(reg::EnhanceAcoustics1, reg::HysteresisOff[at(i)], controls[at(i)].hysteresis ? 0 : 1);
    }
}

void FanConfig::ApplyActiveHigh()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::ActiveHigh, i)) continue;
        modify(reg::PwmConfig[at(i)], reg::PwmInvert, controls[at(i)].activeHigh ? 1 : 0);
    }
}

void FanConfig::ApplyTachSource()
{
    for (int i = 0; i < kFans; ++i) {
        if (!flagged(FanSetting::TachSource, i)) continue;
        const bool twoWire = controls[at(i)].twoWire;
        const TachWiring& wiring = kTachWiring[at(i)];
        // Config2 bit set for 2-wire, clear for 3-wire.
        modify(reg::Config2, wiring.config2Bit, twoWire ? 1 : 0);
        const auto device = static_cast<int16_t>(wiring.device);
        const uint8_t byte = board_.ReadSwitchDevice(device);
        // Clears the fan's wiring switch bits in the device byte, then ORs in the pattern closed
        // for the chosen wiring; the device's other switches are kept.
        board_.WriteSwitchDevice(device, static_cast<int16_t>((byte & ~wiring.switches) | wiring.closedFor(twoWire)));
    }
    // Runs once after the loop, even when no tach source was flagged.
    board_.Sync_Switches_To_Config();
}

void FanConfig::ApplyTachLimit()
{
    for (int i = 0; i < kFans; ++i) {
        if (!flagged(FanSetting::TachLimit, i)) continue;
        const std::string& text = controls[at(i)].tach;
        if (!isNumberText(text)) {
            refuse(i, "Tach low Limit (RPM)", text);
            continue;
        }
        const TachLimitBytes limit =
            tachLimitBytes(static_cast<float>(numberOf(text)), s_.Pulses_Measured[at(i)], s_.Pulses_Actual[at(i)]);
        link_.write(reg::TachMinimum[at(i)].high, limit.high);
        link_.write(reg::TachMinimum[at(i)].low, limit.low);
    }
}

void FanConfig::ApplyEnhanced()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::Enhanced, i)) continue;
        const reg::AcousticsFields& f = reg::Acoustics[at(i)];
        modify(f.reg, f.enhanced, controls[at(i)].enhanced ? 1 : 0);
    }
}

void FanConfig::ApplyRampRate()
{
    for (int i = 0; i < kPwmOutputs; ++i) {
        if (!flagged(FanSetting::Acoustic, i)) continue;
        // Matched by number, so "12" gives code 5 of the ramp-rate field.
        const auto code = codeOfNumber(kRampRateTexts, controls[at(i)].acoustic);
        if (!code) {
            refuse(i, "Acoustic Ramp Rate", controls[at(i)].acoustic);
            continue;
        }
        const reg::AcousticsFields& f = reg::Acoustics[at(i)];
        modify(f.reg, f.rampRate, *code);
    }
}

void FanConfig::ApplyPulsesActual()
{
    for (int i = 0; i < kFans; ++i) {
        if (!flagged(FanSetting::PulsesActual, i)) continue;
        const auto code = codeOfNumber(kPulsesTexts, controls[at(i)].pulsesActual);
        // No register: the count 1..4 is kept in the program state only.
        if (!code) refuse(i, "Fan Is", controls[at(i)].pulsesActual);
        else s_.Pulses_Actual[at(i)] = static_cast<float>(*code + 1);
    }
}

void FanConfig::UpdateFanLabels()
{
    for (int i = 0; i < kFans; ++i) {
        if (!flagged(FanSetting::FanType, i)) continue;
        // The shown list form is turned back into its stored label; a text matching no form leaves
        // the label as it was and is not refused.
        if (const FanLabelForms* type = findFanLabel(&FanLabelForms::listForm, controls[at(i)].fanType))
            s_.Fan_Label[at(i)] = std::string(type->label);
    }
}

}  // namespace qx::app
