#include "evalapp/link/monitoring.h"

#include <algorithm>

#include "common/number_text.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/power_conversion.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

namespace {

// The pairs read together: the Tmin of one zone and the operating point of another.
struct ZonePair {
    int tminZone;
    int opPointZone;
};
constexpr ZonePair kZonePairs[kZones] = {{0, 1}, {1, 0}, {2, 2}};

// The display item of each bit of Interrupt Status 1 (bits 0..6), and of the bits of Interrupt
// Status 2 that have an item of their own.
constexpr int kStatus1Lamp[7] = {11, 9, 10, 7, 1, 0, 2};
struct BitLamp {
    int bit;
    int lamp;
};
constexpr BitLamp kStatus2Lamp[5] = {{0, 8}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
// Interrupt Status 2's diode faults and the remote zone items they light.
constexpr BitLamp kDiodeFaultLamp[2] = {{6, 1}, {7, 2}};

}  // namespace

std::string dutyText(int16_t duty) { return numberText(shownDutyPercent(duty)) + "%"; }

std::array<bool, kDisplayItems> alarmLamps(int16_t status1, int16_t status2)
{
    std::array<bool, kDisplayItems> lamps{};
    for (int bit = 0; bit < 7; ++bit) lamps[static_cast<size_t>(kStatus1Lamp[bit])] = reg::bit(bit).isSet(status1);
    for (const BitLamp& b : kStatus2Lamp) lamps[static_cast<size_t>(b.lamp)] = reg::bit(b.bit).isSet(status2);
    // The diode faults light the remote zones' lamps too; they never put one out.
    for (const BitLamp& b : kDiodeFaultLamp)
        if (reg::bit(b.bit).isSet(status2)) lamps[static_cast<size_t>(b.lamp)] = true;
    return lamps;
}

int16_t ChipMonitor::stepCounter(int16_t& counter, int16_t wrap)
{
    ++counter;
    if (counter >= wrap) counter = 0;
    return counter;
}

MonitoringSample ChipMonitor::tick(double thermPeriod, const host::Clock& clock)
{
    MonitoringSample sample;
    Poll_Temperature();
    // Charted with the temperatures, from the rails as they stood before this tick's rail.
    sample.processorPower = processorPower();
    Poll_Fan_Speed();
    Poll_Voltage();
    sample.readings = readings();
    sample.currentMode = s_.Current_Mode;
    sample.lamps = readAlarmLamps();
    sample.pwm = readPwmDuty();
    sample.zones = Poll_Tmin_OpPoint();
    sample.thermRead = Poll_Therm_Percent(thermPeriod, clock);
    sample.thermPercent = record_.Therm_Percent;
    return sample;
}

void ChipMonitor::Poll_Temperature()
{
    const int z = stepCounter(record_.Temp_Counter, kThreeChannelWrap) % kZones;
    const int16_t quarters = conversions_.Temp_Fraction_Text(static_cast<int16_t>(z));  // before the value
    const int16_t r = link_.read(reg::Temperature[static_cast<size_t>(z)]);
    const double fraction = quarters * 0.25;
    float t = 0;
    if (r < 128) {
        t = static_cast<float>(r + fraction);
    } else {
        // The magnitude of the two's-complement byte: 256 - r. (The mask drops the sign of the
        // number the whole byte encodes; it is no field of the register.)
        t = static_cast<float>(-Negate_Temp_Bits(static_cast<int16_t>(r & 0x7F)) - fraction);
    }
    s_.Temp_Reading[static_cast<size_t>(z)] = t;
}

void ChipMonitor::Poll_Fan_Speed()
{
    const size_t n = static_cast<size_t>(stepCounter(record_.Fan_Counter, kFourFiveChannelWrap) % kFans);
    const auto count = static_cast<float>(readTachCount(link_, n));
    // A fan whose real pulses per revolution are set to 0 shows 0 RPM.
    s_.Fan_RPM[n] = pulseCorrected(Tach_To_RPM(count), s_.Pulses_Measured[n], s_.Pulses_Actual[n]);
}

void ChipMonitor::Poll_Voltage()
{
    const int k = stepCounter(record_.Volt_Counter, kFourFiveChannelWrap) % kRails;
    const int16_t ext = conversions_.Get_Ext_Res_Bits(static_cast<int16_t>(k));  // before the value
    const int16_t reading = link_.read(reg::RailValue[static_cast<size_t>(k)]);
    const int16_t code = static_cast<int16_t>(reading * 4 + ext);
    s_.Volt_Reading[static_cast<size_t>(k)] = Volts_10Bit(static_cast<int16_t>(k), code);
}

std::array<bool, kDisplayItems> ChipMonitor::readAlarmLamps()
{
    const int16_t status1 = link_.read(reg::InterruptStatus1);
    const int16_t status2 = link_.read(reg::InterruptStatus2);
    return alarmLamps(status1, status2);
}

PwmSample ChipMonitor::readPwmDuty()
{
    PwmSample pwm;
    pwm.output = stepCounter(record_.PWM_Counter, kThreeChannelWrap) % kPwmOutputs;
    pwm.duty = link_.read(reg::PwmDuty[static_cast<size_t>(pwm.output)]);
    s_.PWM_Duty_Text[static_cast<size_t>(pwm.output)] = dutyText(pwm.duty);
    pwm.panelShown = s_.Slider_PWM >= 1 && s_.Slider_PWM <= kPwmOutputs;
    if (pwm.panelShown) {
        pwm.panelText = s_.PWM_Duty_Text[static_cast<size_t>(s_.Slider_PWM - 1)];
        // The slider at the shown percentage: a duty of 100 shows 39 % and puts it at 99.45.
        pwm.sliderValue = sliderDutyOfPercent(numberOf(pwm.panelText));
    }
    return pwm;
}

ZoneSample ChipMonitor::Poll_Tmin_OpPoint()
{
    const ZonePair& pair = kZonePairs[stepCounter(record_.Zone_Counter, kThreeChannelWrap) % kZones];
    s_.Tmin_Value[static_cast<size_t>(pair.tminZone)] =
        signedByte(link_.read(reg::Tmin[static_cast<size_t>(pair.tminZone)]));
    s_.Op_Point[static_cast<size_t>(pair.opPointZone)] =
        signedByte(link_.read(reg::OperatingPoint[static_cast<size_t>(pair.opPointZone)]));
    return ZoneSample{s_.Tmin_Value, s_.Dyn_Tmin_On, s_.Op_Point};
}

bool ChipMonitor::Poll_Therm_Percent(double thermPeriod, const host::Clock& clock)
{
    const double now = clock.monotonicSeconds();
    if (record_.Therm_Read && !(record_.Therm_Last_Time + thermPeriod <= now)) return false;

    const int16_t r = link_.read(reg::ProchotStatus);
    if (thermPeriod != 0)
        record_.Therm_Percent = static_cast<float>(std::min(100.0, r * kThermCountPercentSeconds / thermPeriod));
    if (s_.Prochot_Mode == 1) s_.Prochot_Time = r;
    else if (s_.Prochot_Mode == 2) s_.Prochot_Time = static_cast<float>(r * kThermCountMilliseconds);
    record_.Therm_Last_Time = now;
    record_.Therm_Read = true;
    return true;
}

Readings ChipMonitor::readings() const
{
    Readings r;
    std::copy_n(s_.Temp_Reading.begin(), kZones, r.temperature.begin());
    r.fanRpm = s_.Fan_RPM;
    r.volts = s_.Volt_Reading;
    return r;
}

float ChipMonitor::processorPower() const
{
    // Charted in single precision; a scale of 0 gives none.
    return s_.Power_Scale == 0 ? 0.0f : app::processorPower<float>(s_);
}

}  // namespace qx::app
