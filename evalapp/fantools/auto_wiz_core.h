// The automatic fan-control window's work with the chip, without widgets: which fans follow
// which temperature zone, what the window shows of each zone when it loads, the rules between
// its best-fit inputs, and the write sequence of Apply.
//
// Zone registers (zone 0 Local, 1 Remote1, 2 Remote2): Tmin (signed degrees), Trange (bits 7:4
// of the Trange/PWM-frequency register; bits 3:0 are kept on write), hysteresis (0x6D bits 3:0,
// 0x6D bits 7:4, 0x6E bits 7:4; the other nibble is kept), operating point (raw byte), THERM
// limit, dynamic Tmin enable (0x36 bits 6, 5, 7), PROCHOT option (0x36 bits 3, 2, 4) and the
// 3-bit cycle code (0x37 bits 5:3; 0x37 bits 7:6 with 0x36 bit 0 as bit 2; 0x37 bits 2:0).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "evalapp/fantools/cycle_time_texts.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "evalapp/link/register_table.h"

namespace qx::app {

// ---- Fans on zones -----------------------------------------------------------------------------

// The fans' names on the zone tabs and in the minimum-duty lists: PWM outputs 1..3.
inline constexpr std::array<const char*, kPwmOutputs> kFanNames = {"Fan1", "Fan2", "Fan3"};

// The zones a PWM output with this behaviour code follows (codes 0 Remote1, 1 Local, 2 Remote2,
// 5 fastest of the remotes, 6 fastest of all; the others none).
std::array<bool, kZones> zonesOfBehaviour(int16_t code);

struct FanZones {
    std::array<std::array<bool, kPwmOutputs>, kZones> fanOnZone{};  // [zone][fan]
    std::array<bool, kZones> zoneHasFans{};
    std::optional<int> selectedTab;  // the lowest zone with a fan
};
FanZones Show_Fan_Zones(const std::array<int16_t, kPwmOutputs>& behaviour);

// ---- Load --------------------------------------------------------------------------------------

struct ZoneLoad {
    std::string tmin;    // txtTmin
    std::string trange;  // cmbTrange
    std::string hyst;    // txtHyst and txtHystMan
    std::string opPoint;
    bool opEnabled = false;
    std::string cycle;  // cmbOpTime
    bool phot = false;
    std::vector<std::string> pwmMinItems;  // cmbPWMMin: "25 (Fan1)", ...
    std::string pwmMinText;                // its text: the minimum of the highest fan
};

struct WizardLoad {
    FanZones fans;
    std::array<ZoneLoad, kZones> zone;
};

// Reads the chip as the window's load does (operating-point settings, THERM limits, hysteresis,
// minimum duties, Tmin, Trange, the PROCHOT options) and sets Zone_Has_Fans, Therm_Limit,
// PWM_Min_Pct, Op_Point, Dyn_Tmin_On and Cycle_Code. Writes nothing.
WizardLoad loadWizard(ProgramState& s, RegisterModel& model, RegisterAccess& link);

// ---- Input rules -------------------------------------------------------------------------------

// The best-fit choices of one zone: "Use" middle or maximum point (each may be clear) and the
// anchor of the fit (0 minimum, 1 middle, 2 maximum).
struct UseFix {
    bool useMid = false;
    bool useMax = false;
    int fix = 0;
    // A click left both "Use" boxes clear: the chart is cleared and nothing else happens.
    bool chartCleared = false;
    friend bool operator==(const UseFix&, const UseFix&) = default;
};
// After a click on chkUseMid (mid true) or chkUseMax, with the clicked box's new value in `s`.
UseFix useClicked(UseFix s, bool mid);
// After the fix option `fix` was selected.
UseFix fixSelected(UseFix s, int fix);

// The temperature boxes after a change of the minimum (changedMin) or the maximum: texts are
// compared as texts; the middle moves one degree away from the changed one, then the changed one
// steps one degree off the other end (and the middle away from it again when they meet). Where one
// degree no longer changes a text's 15 significant digits (beyond about 1E+14) the step is one
// unit of the 15th digit, and an infinity steps to the nearest end of the 16-bit range the Apply
// takes, so Min and Max always end apart, whatever their texts, Min below Max but for infinities.
struct TempTexts {
    std::string min, mid, max;
    friend bool operator==(const TempTexts&, const TempTexts&) = default;
};
TempTexts tempChanged(TempTexts t, bool changedMin);

// ---- Apply -------------------------------------------------------------------------------------

struct ZoneApply {
    bool bestFit = false;
    std::string tmin, trange, hystMan;  // manual boxes
    std::string hyst;                   // best-fit hysteresis box
    bool hystShown = true;              // the zone's hysteresis boxes are not hidden
    std::string calcTmin, calcTrange;   // fit results (lblCalcTmin, lblCalcTrange)
    std::string opPoint;
    bool opEnabled = false;
    std::string cycle;
    bool phot = false;
    std::string tempSource;
    std::string minTemp, midTemp, maxTemp, pwmMid;
    bool useMid = false, useMax = false;
    int fix = 0;
};

// The dynamic Tmin cycle code of a cycle text: its number 0.5, 1, 2, 4, ... 64 gives 0..7; none
// for any other number.
std::optional<int16_t> cycleCodeOfText(const std::string& text);

// Writes every zone to the chip in the order Tmin, Trange, hysteresis, operating points, 0x36,
// 0x37, 0x36 again, then keeps the source names and the best-fit inputs in the program state.
// invalidTime is called for a cycle text whose number is no cycle time (each time it is
// converted); that zone's cycle code is then left as the chip holds it. A Trange that matches no
// code, and a number beyond 16 bits, leave their register unwritten; a hysteresis is limited to
// 0..15.
void Apply_Wizard(RegisterAccess& link, ProgramState& state, const std::array<ZoneApply, kZones>& zones,
                  const std::function<void(int zone)>& invalidTime);

}  // namespace qx::app
