#include "evalapp/mainwindow/monitoring_poll.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "platform/controls/strip_chart.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

constexpr uint8_t kTemperatureRegister[kZones] = {0x26, 0x25, 0x27};
constexpr uint8_t kTachLowRegister[kFans] = {0x28, 0x2A, 0x2C, 0x2E};
constexpr uint8_t kRailRegister[kRails] = {0x23, 0x24, 0x21, 0x22, 0x20};
constexpr uint8_t kProchotStatus = 0x79;

// Poll_Tmin_OpPoint's pairs: the Tmin register and its zone, the operating-point register and
// its zone.
struct ZonePair {
    uint8_t tminRegister;
    int tminZone;
    uint8_t opPointRegister;
    int opPointZone;
};
constexpr ZonePair kZonePairs[kZones] = {{0x68, 0, 0x33, 1}, {0x67, 1, 0x34, 0}, {0x69, 2, 0x35, 2}};

// Rounded to one decimal, halves to even.
float oneDecimal(float value) { return static_cast<float>(roundHalfEven(static_cast<double>(value) * 10) / 10); }

}  // namespace

MonitoringPoll::MonitoringPoll(MainForm& form, VisualDisplayTab& tab)
    : form_(form), tab_(tab), program_(form.program()), s_(form.program().state)
{
}

int16_t MonitoringPoll::stepCounter(int16_t& counter, int16_t wrap)
{
    ++counter;
    if (counter >= wrap) counter = 0;
    return counter;
}

void MonitoringPoll::visual_timer_Timer()
{
    Poll_Temperature();
    Poll_Fan_Speed();
    Poll_Voltage();
    tab_.Update_Visual_Display(0);
    tab_.Show_Interrupt_Lamps();
    tab_.Get_PWM_Values();
    Poll_Tmin_OpPoint();
    Poll_Therm_Percent();
}

void MonitoringPoll::Poll_Temperature()
{
    const int z = stepCounter(record_.Temp_Counter, kThreeChannelWrap) % kZones;
    program_.conversions.Temp_Fraction_Text(static_cast<int16_t>(z));  // 0x77 before the value
    const int16_t r = program_.link.read(kTemperatureRegister[z]);
    const double fraction = numberOf(s_.Temp_Fraction);
    float t = 0;
    if (r < 128) {
        t = static_cast<float>(r + fraction);
    } else {
        // The magnitude of the two's-complement byte: 256 - r.
        s_.Reg_Read_Value = static_cast<int16_t>(r & 0x7F);
        program_.conversions.Negate_Temp_Bits();
        t = static_cast<float>(-s_.Reg_Read_Value - fraction);
    }
    s_.Temp_Reading[static_cast<size_t>(z)] = t;

    controls::StripChart& chart = *tab_.Strip2;
    for (int zone = 0; zone < kZones; ++zone) chart.AddPoint(VisualDisplayTab::kTraceLocal + zone, s_.Temp_Reading[static_cast<size_t>(zone)]);
    // The processor power: the 2.5V input read as a current sense, times the Vccp voltage.
    const float power = s_.Power_Scale == 0 ? 0.0f : (s_.Volt_Reading[4] - s_.Power_Offset) / s_.Power_Scale * s_.Volt_Reading[2];
    chart.AddPoint(VisualDisplayTab::kTracePower, power);
    chart.TraceVisible(VisualDisplayTab::kTracePower, s_.Current_Mode);
}

void MonitoringPoll::Poll_Fan_Speed()
{
    const int n = stepCounter(record_.Fan_Counter, kFourFiveChannelWrap) % kFans;
    const int16_t low = program_.link.read(kTachLowRegister[n]);
    const int16_t high = program_.link.read(static_cast<uint8_t>(kTachLowRegister[n] + 1));
    const float count = static_cast<float>(high * 256 + low);
    const size_t i = static_cast<size_t>(n);
    // A fan whose real pulses per revolution are set to 0 shows 0 RPM.
    s_.Fan_RPM[i] = s_.Pulses_Actual[i] == 0 ? 0.0f : Tach_To_RPM(count) * s_.Pulses_Measured[i] / s_.Pulses_Actual[i];

    for (int fan = 0; fan < kFans; ++fan) tab_.Strip2->AddPoint(VisualDisplayTab::kTraceFan1 + fan, s_.Fan_RPM[static_cast<size_t>(fan)]);
}

void MonitoringPoll::Poll_Voltage()
{
    const int k = stepCounter(record_.Volt_Counter, kFourFiveChannelWrap) % kRails;
    const int16_t ext = program_.conversions.Get_Ext_Res_Bits(static_cast<int16_t>(k));  // before the value
    const int16_t reading = program_.link.read(kRailRegister[k]);
    const int16_t code = static_cast<int16_t>(reading * 4 + ext);
    s_.Volt_Reading[static_cast<size_t>(k)] = Volts_10Bit(static_cast<int16_t>(k), code);

    controls::StripChart& chart = *tab_.Strip3;
    for (int rail = 0; rail < kRails; ++rail) chart.AddPoint(rail, s_.Volt_Reading[static_cast<size_t>(rail)]);
    // In current-sense mode the processor power takes the 2.5V trace's place.
    chart.TraceVisible(VisualDisplayTab::kTrace25V, !s_.Current_Mode);
}

void MonitoringPoll::Poll_Tmin_OpPoint()
{
    const ZonePair& pair = kZonePairs[stepCounter(record_.Zone_Counter, kThreeChannelWrap) % kZones];
    s_.Tmin_Value[static_cast<size_t>(pair.tminZone)] = signedByte(program_.link.read(pair.tminRegister));
    s_.Op_Point[static_cast<size_t>(pair.opPointZone)] = signedByte(program_.link.read(pair.opPointRegister));

    for (size_t z = 0; z < static_cast<size_t>(kZones); ++z) {
        tab_.lblTmin1[z]->setText(s_.Dyn_Tmin_On[z] ? QString::fromStdString(numberText(s_.Tmin_Value[z])) : "Disabled");
        tab_.lblTop[z]->setText(QString::fromStdString(numberText(s_.Op_Point[z])));
    }
}

void MonitoringPoll::Poll_Therm_Percent()
{
    const double period = numberOf(form_.controlTab().txtProcTime->text().toStdString());
    const double now = host::hostClock().monotonicSeconds();
    controls::StripChart& chart = *tab_.Strip2;
    if (record_.Therm_Read && !(record_.Therm_Last_Time + period <= now)) {
        chart.AddPoint(VisualDisplayTab::kTraceTherm, record_.Therm_Percent);
        return;
    }

    const int16_t r = program_.link.read(kProchotStatus);
    if (period != 0) record_.Therm_Percent = static_cast<float>(std::min(100.0, r * kThermCountPercentSeconds / period));
    chart.AddPoint(VisualDisplayTab::kTraceTherm, record_.Therm_Percent);
    if (s_.Prochot_Mode == 1) s_.Prochot_Time = r;
    else if (s_.Prochot_Mode == 2) s_.Prochot_Time = static_cast<float>(r * kThermCountMilliseconds);
    record_.Therm_Last_Time = now;
    record_.Therm_Read = true;

    if (chart.TraceVisible(VisualDisplayTab::kTraceTherm)) {
        chart.LabelText(VisualDisplayTab::kThermLabel,
                        QString::fromStdString("THERM=" + plainNumberText(oneDecimal(record_.Therm_Percent)) + "%"));
    }
}

}  // namespace qx::app
