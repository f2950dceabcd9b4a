#include "evalapp/fantools/auto_wiz_core.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/fantools/auto_fit.h"
#include "evalapp/fantools/cycle_time_texts.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

namespace {

// Each zone's Trange register: Local shares PWM2's, Remote1 PWM1's, Remote2 PWM3's.
constexpr std::array<uint8_t, kZones> kZoneTrange{reg::TrangePwmFrequency[1], reg::TrangePwmFrequency[0],
                                                  reg::TrangePwmFrequency[2]};

// A number of a box rounded to a 16-bit integer; none beyond 16 bits.
std::optional<int16_t> rounded16(const std::string& text)
{
    const double r = roundHalfEven(numberOf(text));
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int16_t>(r);
}

// A temperature box's text a step further on in the step's direction: one degree, or, where one
// degree no longer changes the 15 significant digits a text keeps ("1E+16" less one is "1E+16"),
// one unit of the 15th digit, so the step always leaves its number behind. An infinity has no
// number beyond it: it becomes the nearest end of the 16-bit range the Apply takes.
std::string steppedTemp(const std::string& text, double step)
{
    const double v = numberOf(text);
    if (std::isinf(v)) return plainNumberText(std::clamp(v, -32768.0, 32767.0));
    return plainNumberText(v + step * std::max(1.0, std::abs(v) * 1e-14));
}

}  // namespace

std::array<bool, kZones> zonesOfBehaviour(int16_t code)
{
    switch (code) {
    case 0: return {false, true, false};
    case 1: return {true, false, false};
    case 2: return {false, false, true};
    case 5: return {false, true, true};
    case 6: return {true, true, true};
    default: return {false, false, false};
    }
}

FanZones Show_Fan_Zones(const std::array<int16_t, kPwmOutputs>& behaviour)
{
    FanZones f;
    for (int z = kZones - 1; z >= 0; --z) {
        for (size_t n = 0; n < kPwmOutputs; ++n) {
            if (!zonesOfBehaviour(behaviour[n])[static_cast<size_t>(z)]) continue;
            f.fanOnZone[static_cast<size_t>(z)][n] = true;
            f.zoneHasFans[static_cast<size_t>(z)] = true;
            f.selectedTab = z;
        }
    }
    return f;
}

WizardLoad loadWizard(ProgramState& s, RegisterModel& model, RegisterAccess& link)
{
    WizardLoad w;
    w.fans = Show_Fan_Zones(s.PWM_Behaviour);
    s.Zone_Has_Fans = w.fans.zoneHasFans;

    model.Read_OpPoint_Settings();
    for (size_t z = 0; z < kZones; ++z) s.Therm_Limit[z] = link.read(reg::ThermLimit[z]);

    // Local and Remote1 share a register, read once.
    const int16_t hyst1 = link.read(reg::ZoneHysteresis[0].reg);
    w.zone[0].hyst = plainNumberText(reg::ZoneHysteresis[0].field.get(hyst1));
    w.zone[1].hyst = plainNumberText(reg::ZoneHysteresis[1].field.get(hyst1));
    const int16_t hyst2 = link.read(reg::ZoneHysteresis[2].reg);
    w.zone[2].hyst = plainNumberText(reg::ZoneHysteresis[2].field.get(hyst2));

    for (size_t n = 0; n < kPwmOutputs; ++n) s.PWM_Min_Pct[n] = minDutyPercent(link.read(reg::PwmMinimumDuty[n]));

    for (size_t z = 0; z < kZones; ++z) {
        const int16_t r = link.read(reg::Tmin[z]);
        w.zone[z].tmin = plainNumberText(signedByte(r));
    }
    for (size_t z = 0; z < kZones; ++z)
        w.zone[z].trange = kTrangeCodes[static_cast<size_t>(reg::Trange.get(link.read(kZoneTrange[z])))].item;

    for (size_t z = 0; z < kZones; ++z) {
        w.zone[z].opPoint = plainNumberText(s.Op_Point[z]);
        w.zone[z].opEnabled = s.Dyn_Tmin_On[z];
        w.zone[z].cycle = Cycle_Time_Pair_Text(s.Cycle_Code[z]);
    }
    const int16_t dyn1 = link.read(reg::DynamicTmin1);
    for (size_t z = 0; z < kZones; ++z) w.zone[z].phot = reg::DynamicTminProchot[z].isSet(dyn1);

    // The minimum-duty lists: each fan on the zone, the text left at the highest fan's minimum.
    for (size_t n = 0; n < kPwmOutputs; ++n) {
        for (int z = kZones - 1; z >= 0; --z) {
            ZoneLoad& zl = w.zone[static_cast<size_t>(z)];
            if (!w.fans.fanOnZone[static_cast<size_t>(z)][n]) continue;
            const std::string pct = plainNumberText(s.PWM_Min_Pct[n]);
            zl.pwmMinItems.push_back(pct + " (" + kFanNames[n] + ")");
            zl.pwmMinText = pct;
        }
    }
    return w;
}

UseFix useClicked(UseFix s, bool mid)
{
    s.chartCleared = false;
    if (!s.useMid && !s.useMax) {
        s.chartCleared = true;
        return s;
    }
    if (s.useMid && s.useMax) {
        if (mid) s.useMax = false;
        else s.useMid = false;
    }
    if (!mid && s.useMax && s.fix == 1) s.fix = 2;
    if (mid && s.useMid && s.fix == 2) s.fix = 1;
    return s;
}

UseFix fixSelected(UseFix s, int fix)
{
    s.chartCleared = false;
    s.fix = fix;
    if (fix == 2 && s.useMid) {
        s.useMid = false;
        s.useMax = true;
    } else if (fix == 1 && s.useMax) {
        s.useMax = false;
        s.useMid = true;
    }
    return s;
}

TempTexts tempChanged(TempTexts t, bool changedMin)
{
    // A text set here raises its box's own change: the middle's only redraws, the stepped end
    // runs this rule once more, where it no longer equals the other end and may meet the middle.
    std::string& changed = changedMin ? t.min : t.max;
    const std::string& other = changedMin ? t.max : t.min;
    const double away = changedMin ? -1.0 : 1.0;  // the changed end's step off the other end
    if (changed == t.mid) t.mid = steppedTemp(t.mid, -away);
    if (changed == other) {
        changed = steppedTemp(changed, away);
        if (changed == t.mid) t.mid = steppedTemp(t.mid, -away);
    }
    return t;
}

std::optional<int16_t> cycleCodeOfText(const std::string& text)
{
    const double v = numberOf(text);
    for (size_t code = 0; code < kCycleTimes.size(); ++code)
        if (v == kCycleTimes[code].seconds) return static_cast<int16_t>(code);
    return std::nullopt;
}

void Apply_Wizard(RegisterAccess& link, ProgramState& s, const std::array<ZoneApply, kZones>& zones,
                  const std::function<void(int zone)>& invalidTime)
{
    // Write_Tmin
    for (size_t z = 0; z < kZones; ++z) {
        const ZoneApply& a = zones[z];
        if (const auto t = rounded16(a.bestFit ? a.calcTmin : a.tmin)) link.write(reg::Tmin[z], *t);
    }
    // Write_Trange: the code into bits 7:4, the PWM frequency bits kept.
    for (size_t z = 0; z < kZones; ++z) {
        const ZoneApply& a = zones[z];
        const int16_t old = link.read(kZoneTrange[z]);
        const auto code = a.bestFit ? trangeCodeOfStep(numberOf(a.calcTrange)) : trangeCodeOfTrange(numberOf(a.trange));
        if (code) link.write(kZoneTrange[z], reg::Trange.with(old, *code));
    }
    // Write_Hysteresis: a whole number of degrees 0..15 into the zone's nibble.
    for (size_t z = 0; z < kZones; ++z) {
        const ZoneApply& a = zones[z];
        if (!a.hystShown) continue;
        const auto h = static_cast<int>(roundHalfEven(std::clamp(numberOf(a.bestFit ? a.hyst : a.hystMan), 0.0, 15.0)));
        const reg::RegisterField& nibble = reg::ZoneHysteresis[z];
        link.write(nibble.reg, nibble.field.with(link.read(nibble.reg), h));
    }

    // Write_OpPoint_Settings
    for (size_t z = 0; z < kZones; ++z)
        if (const auto op = rounded16(zones[z].opPoint)) s.Op_Point[z] = *op;
    for (size_t z = 0; z < kZones; ++z)
        if (rounded16(zones[z].opPoint)) link.write(reg::OperatingPoint[z], s.Op_Point[z]);
    for (size_t z = 0; z < kZones; ++z) s.Dyn_Tmin_On[z] = zones[z].opEnabled;
    // A cycle text that names no cycle time is reported each time it is converted, and leaves
    // the zone's cycle code as the chip holds it.
    const auto cycleCode = [&](size_t z) -> std::optional<int16_t> {
        auto code = cycleCodeOfText(zones[z].cycle);
        if (code) s.Cycle_Code[z] = *code;
        else invalidTime(static_cast<int>(z));
        return code;
    };
    // Dynamic Tmin 1: the enables and Remote1's cycle bit written, PROCHOT options and bit 1 kept.
    int dyn1 = link.read(reg::DynamicTmin1);
    const auto remote1High = cycleCode(1);
    for (size_t z = 0; z < kZones; ++z) dyn1 = reg::DynamicTminEnable[z].switched(dyn1, zones[z].opEnabled);
    if (remote1High) dyn1 = reg::Remote1CycleHigh.switched(dyn1, reg::CycleCodeHigh.isSet(*remote1High));
    link.write(reg::DynamicTmin1, static_cast<int16_t>(dyn1));
    const int16_t local = cycleCode(0).value_or(s.Cycle_Code[0]);
    const int16_t remote2 = cycleCode(2).value_or(s.Cycle_Code[2]);
    const int16_t remote1 = cycleCode(1).value_or(s.Cycle_Code[1]);
    link.write(reg::DynamicTmin2,
               reg::CycleCode[1].with(reg::CycleCode[0].with(reg::CycleCode[2].with(0, remote2), local), remote1));
    // Dynamic Tmin 1 again: the PROCHOT options written, the other bits kept.
    int options = link.read(reg::DynamicTmin1);
    for (size_t z = 0; z < kZones; ++z) options = reg::DynamicTminProchot[z].switched(options, zones[z].phot);
    link.write(reg::DynamicTmin1, static_cast<int16_t>(options));

    // Save_Temp_Sources, Save_Wizard_Inputs
    for (size_t z = 0; z < kZones; ++z) {
        const ZoneApply& a = zones[z];
        s.Temp_Label[z] = a.tempSource;
        const std::array<std::pair<const std::string*, int16_t*>, 4> inputs{{{&a.minTemp, &s.Wiz_Min_Temp[z]},
                                                                             {&a.midTemp, &s.Wiz_Mid_Temp[z]},
                                                                             {&a.maxTemp, &s.Wiz_Max_Temp[z]},
                                                                             {&a.pwmMid, &s.Wiz_PWM_Mid[z]}}};
        for (const auto& [text, kept] : inputs)
            if (const auto v = rounded16(*text)) *kept = *v;
        if (a.useMid) s.Wiz_Use_Mode[z] = 1;
        else if (a.useMax) s.Wiz_Use_Mode[z] = 2;
        s.Wiz_Fix_Mode[z] = static_cast<int16_t>(a.fix);
    }
}

}  // namespace qx::app
