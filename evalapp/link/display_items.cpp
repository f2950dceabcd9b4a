/*
 * Describes the gauges, which are three temperatures, four fans and five rails. It turns readings
 * into gauge values and text, and turns a drag into limit changes. It also reads and writes the
 * chip's limit registers in display units. Every function looks its item up through displayItem,
 * so an index outside the table gives nullopt or does nothing. For the current-sense item, the
 * scale, reading and limit conversions switch to amperes.
 */
#include "evalapp/link/display_items.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/rounding.h"

namespace qx::app {

namespace {

// Each row gives a quantity, its channel, the gauge minimum and maximum, and its pair of limit
// registers.
constexpr DisplayItem kItems[kDisplayItems] = {
    {Quantity::Temperature, 0, -55, 127, reg::TemperatureLimit[0]},
    {Quantity::Temperature, 1, -55, 127, reg::TemperatureLimit[1]},
    {Quantity::Temperature, 2, -55, 127, reg::TemperatureLimit[2]},
    {Quantity::Fan, 0, 0, kFanScaleMax, reg::TachMinimum[0]},
    {Quantity::Fan, 1, 0, kFanScaleMax, reg::TachMinimum[1]},
    {Quantity::Fan, 2, 0, kFanScaleMax, reg::TachMinimum[2]},
    {Quantity::Fan, 3, 0, kFanScaleMax, reg::TachMinimum[3]},
    {Quantity::Rail, 0, 0, 8, reg::RailLimit[0]},
    {Quantity::Rail, 1, 0, 18, reg::RailLimit[1]},
    {Quantity::Rail, 2, 0, 4, reg::RailLimit[2]},
    {Quantity::Rail, 3, 0, 6, reg::RailLimit[3]},
    {Quantity::Rail, 4, 0, 4, reg::RailLimit[4]},
};
// Item 11's scale while the 2.5V input is a current sense.
constexpr GaugeScale kCurrentScale = {-70, 180};

// Rounds half to even at four decimals, so 1.23456 becomes 1.2346.
double fourPlaces(double v) { return roundHalfEven(v * 10000) / 10000; }

}  // namespace

const DisplayItem* displayItem(int item) { return item >= 0 && item < kDisplayItems ? &kItems[item] : nullptr; }

// Only kCurrentItem, and only in current mode, counts as the current sense.
bool isCurrentItem(int item, bool currentMode) { return item == kCurrentItem && currentMode; }

std::optional<GaugeScale> gaugeScale(int item, bool currentMode)
{
    const DisplayItem* d = displayItem(item);
    if (!d) return std::nullopt;
    if (isCurrentItem(item, currentMode)) return kCurrentScale;
    return GaugeScale{d->min, d->max};
}

std::optional<GaugeReading> gaugeReading(int item, bool currentMode, const Readings& readings)
{
    const DisplayItem* d = displayItem(item);
    if (!d) return std::nullopt;
    const size_t ch = static_cast<size_t>(d->channel);
    switch (d->quantity) {
    case Quantity::Temperature:
        // Temperatures show two decimals, fans whole RPM and rails three decimals. The current
        // item shows amperes from the last rail, the 2.5V input.
        return GaugeReading{readings.temperature[ch], fixedText(readings.temperature[ch], 2) + "C"};
    case Quantity::Fan: return GaugeReading{readings.fanRpm[ch], fixedText(readings.fanRpm[ch], 0) + " RPM"};
    case Quantity::Rail:
        if (isCurrentItem(item, currentMode)) {
            const double amps = ampsOfVolts(readings.volts[kRails - 1]);
            return GaugeReading{amps, fixedText(amps, 2) + " A"};
        }
        return GaugeReading{readings.volts[ch], fixedText(readings.volts[ch], 3) + " V"};
    }
    return std::nullopt;
}

std::optional<int16_t> fanPwmOutput(int item)
{
    const DisplayItem* d = displayItem(item);
    if (!d || d->quantity != Quantity::Fan) return std::nullopt;
    // Fans 3 and 4 share PWM3.
    return static_cast<int16_t>(std::min(d->channel + 1, kPwmOutputs));
}

std::optional<uint8_t> pwmDutyRegister(int16_t output)
{
    if (output < 1 || output > kPwmOutputs) return std::nullopt;
    // Outputs are 1-based, so output 1 maps to the first duty register.
    return reg::PwmDuty[static_cast<size_t>(output - 1)];
}

// Low must stay 12% of the scale below high, or it is set 16% below. With scale 18, high 18 and
// low 16: 16 > 15.84, so low becomes 15.12.
ClampedPointer clampLowPointer(double low, double high, double scaleMax)
{
    const double lo = fourPlaces(low);
    const double hi = fourPlaces(high);
    const double max = fourPlaces(scaleMax);
    if (lo > hi - max * 12 / 100) return {hi - max * 16 / 100, true};
    return {lo, false};
}

ClampedPointer clampHighPointer(double low, double high, double scaleMax)
{
    const double lo = roundHalfEven(low);
    const double hi = roundHalfEven(high);
    // This works in whole numbers. With scale 127, low 50 and high 60: 60 < 65, so high becomes
    // 70.
    if (hi < roundHalfEven(scaleMax * 12 / 100 + lo)) return {roundHalfEven(scaleMax * 16 / 100 + lo), true};
    return {hi, false};
}

LimitMove limitMoveOfDrag(const GaugeDrag& drag)
{
    // Only the dragged pointer's limit is marked moved. Its value changes only when the clamp
    // fires, and otherwise it keeps the unrounded drag value.
    LimitMove move{.low = drag.low, .high = drag.high};
    switch (drag.part) {
    case GaugePart::Zone:
        // A dragged zone moves both limits to its start and end, without clamping.
        move = {true, true, drag.zoneStart, drag.zoneEnd};
        break;
    case GaugePart::LowPointer: {
        const ClampedPointer lo = clampLowPointer(drag.low, drag.high, drag.scaleMax);
        move.lowMoved = true;
        if (lo.moved) move.low = lo.value;
        break;
    }
    case GaugePart::HighPointer: {
        const ClampedPointer hi = clampHighPointer(drag.low, drag.high, drag.scaleMax);
        move.highMoved = true;
        if (hi.moved) move.high = hi.value;
        break;
    }
    }
    return move;
}

double DisplayLimits::readLimit(const DisplayItem& d, int item, uint8_t reg)
{
    switch (d.quantity) {
    // Temperature limits are signed bytes, so 201 reads as -55.
    case Quantity::Temperature: return signedByte(link_.read(reg));
    case Quantity::Fan: {
        // The fan limit comes from the tach-minimum byte pair, not from reg. It is then
        // pulse-corrected and rounded to whole RPM.
        const float rpm = Read_Tach_Limit(d.limit.low, d.limit.high);
        const size_t n = static_cast<size_t>(d.channel);
        return roundHalfEven(pulseCorrected(rpm, s_.Pulses_Measured[n], s_.Pulses_Actual[n]));
    }
    case Quantity::Rail:
        return currentItem(item) ? Read_Amp_Limit(reg) : Read_Volt_Limit(reg, static_cast<int16_t>(d.channel));
    }
    return 0;
}

float DisplayLimits::Read_Tach_Limit(uint8_t lowRegister, uint8_t highRegister)
{
    const int16_t low = link_.read(lowRegister);
    const int16_t high = link_.read(highRegister);
    // The low byte is read first. A count of 65535 gives about 82.4, which Tach_To_RPM turns into
    // 0.
    return Tach_To_RPM(static_cast<float>(high * 256 + low));
}

float DisplayLimits::Read_Volt_Limit(uint8_t reg, int16_t rail) { return Volts_8Bit(rail, link_.read(reg)); }

float DisplayLimits::Read_Amp_Limit(uint8_t reg) { return static_cast<float>(ampsOfLimitCode(link_.read(reg))); }

std::optional<double> DisplayLimits::readLow(int item)
{
    const DisplayItem* d = displayItem(item);
    if (!d) return std::nullopt;
    return readLimit(*d, item, d->limit.low);
}

std::optional<double> DisplayLimits::readHigh(int item)
{
    const DisplayItem* d = displayItem(item);
    if (!d) return std::nullopt;
    if (d->quantity == Quantity::Fan) return kFanScaleMax;  // fans have no high limit
    return readLimit(*d, item, d->limit.high);
}

void DisplayLimits::write(int item, const LimitMove& move)
{
    const DisplayItem* d = displayItem(item);
    if (!d) return;
    switch (d->quantity) {
    case Quantity::Temperature: {
        // Rounds half to even and keeps the low byte, which reverses signedByte: -55 writes 201.
        const auto code = [](double v) { return static_cast<int16_t>(toInt16(roundHalfEven(v)) & 0xFF); };
        if (move.lowMoved) link_.write(d->limit.low, code(move.low));
        if (move.highMoved) link_.write(d->limit.high, code(move.high));
        break;
    }
    case Quantity::Fan:
        if (move.lowMoved)
            conversions_.Write_Tach_Limit(static_cast<float>(move.low), static_cast<int16_t>(d->channel + 1));
        break;
    case Quantity::Rail: {
        const auto code = [this, item, d](double v) {
            const float f = static_cast<float>(v);
            // The rail's name selects its volts per count, while the current item writes an ampere
            // code. Low is written before high.
            return currentItem(item) ? Amps_To_Code(f) : Volts_To_Code(f, kRailNames[d->channel]);
        };
        if (move.lowMoved) link_.write(d->limit.low, code(move.low));
        if (move.highMoved) link_.write(d->limit.high, code(move.high));
        break;
    }
    }
}

}  // namespace qx::app
