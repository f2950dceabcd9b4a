// The twelve display items of the "Visual Display" tab and their limits, without widgets: what
// each item measures, the gauge's scale and caption for it, its limit registers read as the
// values the gauge's pointers show, the limit codes written when the user moves a pointer, and
// the clamp that keeps the low and high pointers apart.
//
// Items: 0-2 temperatures (Local, Remote1, Remote2), 3-6 fans 1-4, 7-11 rails 5V, 12V, Vccp, Vcc,
// 2.5V; item 11 is a current while the 2.5V input is a current sense. A fan's low limit is its
// tach minimum (both bytes); fans have no high limit, their high pointer stays at the top.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/number_text.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "evalapp/link/register_map.h"

namespace qx::app {

inline constexpr int kDisplayItems = 12;
inline constexpr int kCurrentItem = 11;  // the 2.5V item, a current in current-sense mode
inline constexpr double kFanScaleMax = 20000;

enum class Quantity { Temperature, Fan, Rail };

struct DisplayItem {
    Quantity quantity;
    int channel;  // zone, fan index or rail
    double min;   // the gauge's scale
    double max;
    reg::LowHigh limit;  // for a fan: the tach minimum's low and high bytes
};

// The item's entry; nullptr outside 0..11.
const DisplayItem* displayItem(int item);

// True for item 11 while the 2.5V input is a current sense.
bool isCurrentItem(int item, bool currentMode);

struct GaugeScale {
    double min;
    double max;
};
std::optional<GaugeScale> gaugeScale(int item, bool currentMode);

// The latest reading of every channel, as the poll keeps them.
struct Readings {
    std::array<float, kZones> temperature{};
    std::array<float, kFans> fanRpm{};
    std::array<float, kRails> volts{};
};

// What the gauge shows for an item: its value and caption ("25.25C", "1500 RPM", "4.992 V",
// "48.98 A"; halves away from zero).
struct GaugeReading {
    double value;
    std::string caption;
};
std::optional<GaugeReading> gaugeReading(int item, bool currentMode, const Readings& readings);

// The PWM output 1..3 whose duty a fan item shows: fan 1 (item 3) PWM1, fan 2 PWM2, fans 3 and 4
// PWM3; none for the other items.
std::optional<int16_t> fanPwmOutput(int item);
// The duty register of PWM output 1..3; none for another number.
std::optional<uint8_t> pwmDutyRegister(int16_t output);


// The clamp of a moved limit pointer against the other one. The low pointer stays at least 12 %
// of the scale's maximum below the high one, worked in ten-thousandths; one that comes closer
// goes to 16 % below it. The high pointer likewise above the low one, worked in whole units.
// value is where the pointer's zone edge goes; moved says the pointer itself must be moved there.
struct ClampedPointer {
    double value;
    bool moved;
};
ClampedPointer clampLowPointer(double low, double high, double scaleMax);
ClampedPointer clampHighPointer(double low, double high, double scaleMax);

// A moved limit: the pointer values to write; a pointer that did not move is not written, so its
// register keeps what the gauge could only show approximately.
struct LimitMove {
    bool lowMoved = false;
    bool highMoved = false;
    double low = 0;
    double high = 0;
};

// A drag of the gauge as the user left it: the part moved, where the two pointers and the zone
// stood, and the top of the gauge's scale.
enum class GaugePart { Zone, LowPointer, HighPointer };
struct GaugeDrag {
    GaugePart part;
    double low;
    double high;
    double zoneStart;
    double zoneEnd;
    double scaleMax;
};
// The limits such a drag writes: a zone moves both limits to its ends, a pointer its own limit,
// clamped away from the other as the gauge clamps it.
LimitMove limitMoveOfDrag(const GaugeDrag& drag);

// The limit registers of the display items, read and written on the register access.
class DisplayLimits {
public:
    DisplayLimits(ProgramState& state, RegisterAccess& link) : s_(state), link_(link), conversions_(state, link) {}

    // The low and high limit of an item as the gauge shows it: degrees, RPM of the tach minimum
    // corrected for the fan's pulses (whole RPM, halves to even), volts, or amperes. An item
    // outside 0..11 reads nothing.
    std::optional<double> readLow(int item);
    std::optional<double> readHigh(int item);

    // Writes the limit codes of the pointers that moved, low before high: whole degrees (halves
    // to even) as a two's-complement byte, a tach minimum (low byte, high byte), a rail's volts
    // or the current's code.
    void write(int item, const LimitMove& move);

    // A fan's tach minimum (low byte, then high byte) as RPM, before the pulse correction.
    float Read_Tach_Limit(uint8_t lowRegister, uint8_t highRegister);
    // A rail's 8-bit limit in volts.
    float Read_Volt_Limit(uint8_t reg, int16_t rail);
    // The 2.5V input's limit in amperes, in current-sense mode.
    float Read_Amp_Limit(uint8_t reg);

private:
    bool currentItem(int item) const { return isCurrentItem(item, s_.Current_Mode); }
    double readLimit(const DisplayItem& d, int item, uint8_t reg);

    ProgramState& s_;
    RegisterAccess& link_;
    Conversions conversions_;
};

}  // namespace qx::app
