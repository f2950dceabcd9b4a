// The program's shared state: every variable that more than one window or module uses, under
// its own name. Everything starts zero or empty; the values the main window's load, the
// device-search wizard and the start-up continuation set are noted beside each variable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "comport/include/kvncomport06.h"
#include "evalapp/link/register_map.h"
#include "platform/host/host.h"

namespace qx::app {

// Channel counts and orders: see register_map.h.

// Register_Table rows 0..70, columns 0..3; rows 0..64 are in use.
inline constexpr int kRegisterTableRows = 71;
inline constexpr int kTrackedRegisters = 65;
enum RegisterTableColumn : int {
    kColAddress = 0,    // register address
    kColChanged = 1,    // 1 when the last value seen differs from the default, else 0
    kColLastValue = 2,  // the last value seen that differed from the default
    kColDefault = 3,    // power-on default
};
using RegisterTableArray = std::array<std::array<int16_t, 4>, kRegisterTableRows>;

struct ProgramState {
    // --- Link state (the register link) ---
    int16_t Reg_Address = 0;           // register of the link's last read or write
    int16_t Dev_Address = 0;           // the chip's SMBus address (8-bit form on the printer port,
                                       // 7-bit form on the motherboard); set by the wizard's Finish
    int16_t Reg_Read_Value = 0;        // byte of the link's last read (a decoded field after some)
    int16_t Reg_Write_Value = 0;       // value of the link's last write (low byte sent)
    uint8_t Link_Is_Printer_Port = 0;  // 1: parallel-port engine; otherwise motherboard SMBus
    int16_t Link_Medium = 0;           // 1 printer-port link, 0 motherboard link
    // The communications object: empty until the link's first use creates it, then kept.
    std::shared_ptr<KVNComPort06::_KVNComPort> Com_Link;

    // --- Board (the switch and heater objects belong to the program object) ---
    std::array<int16_t, 4> Switch_Bytes{};  // last bytes read from 0x90, 0x92, 0x94, 0x96

    // --- Register table ---
    RegisterTableArray Register_Table{};

    // --- Cached chip configuration (start-up read, refreshed after writes) ---
    bool Current_Mode = false;                         // 0x40 bit 4: 2.5V input read as a current
    std::array<int16_t, kPwmOutputs> PWM_Behaviour{};  // bits 7:5 of 0x5C..0x5E, 0..7
    std::array<bool, kPwmOutputs> PWM_Manual{};        // behaviour code 7
    std::array<bool, kZones> Hyst_Off{};               // 0x62 bits 5, 6, 7
    std::array<int16_t, kZones> Op_Point{};            // 0x34, 0x33, 0x35
    std::array<bool, kZones> Dyn_Tmin_On{};            // 0x36 bits 6, 5, 7
    std::array<int16_t, kZones> Cycle_Code{};          // 3-bit cycle codes from 0x37 (and 0x36 bit 0)

    // --- Polled readings (the monitoring poll) ---
    std::array<float, 4> Temp_Reading{};  // degrees C by zone; index 3 is never used
    std::string Temp_Fraction;            // " ", ".25", ".5" or ".75"
    std::array<float, kFans> Fan_RPM{};
    std::array<float, kRails> Volt_Reading{};
    std::array<std::string, kPwmOutputs> PWM_Duty_Text;
    std::array<int16_t, kZones> Tmin_Value{};  // signed Tmin by zone (0x68, 0x67, 0x69)
    float Prochot_Time = 0.0f;

    // --- User labels and fan factors (main window load: "Fan1".."Fan4", "Local", "Remote1",
    // "Remote2", Pulses_Actual 1.0 each, Pulses_Measured from 0x7B) ---
    std::array<std::string, kFans> Fan_Label;
    std::array<std::string, kZones> Temp_Label;
    std::array<float, kFans> Pulses_Actual{};
    std::array<float, kFans> Pulses_Measured{};

    // --- Main-window state ---
    int16_t Reg_List_Index = 0;     // register-list entry 1..90 last hovered or clicked
    int16_t Hover_Reg_Index = 0;    // entry under the pointer (load: 1)
    int16_t Saved_Reg_Index = 0;    // entry last clicked
    bool Show_Write_Value = false;  // bit digits show the value written while a typed write runs
    uint8_t RW_Tab_Visited = 0;
    uint8_t Visual_Tab_Visited = 0;
    int16_t Visual_Item = 0;  // 0-2 temperatures, 3-6 fans, 7-11 rails
    bool Easy_Setup_Done = false;
    int16_t Slider_PWM = 0;        // PWM output 1..3 on the manual slider (load: 1)
    bool Show_Op_Point = false;    // load: true, never changed
    float Therm_Read_Time = 0.0f;  // THERM# period in seconds (load: 1.0)
    int16_t Prochot_Mode = 0;      // 1 count, 2 milliseconds (load: 1)
    std::array<float, 13> Strip_Marker_Pos{};
    bool Saved_Visual_Timer = false;

    // --- Logging and files ---
    std::array<std::string, 23> Log_Column;  // "" = column not logged (load: columns 0..9)
    std::string Log_Header;
    std::string Log_Line;
    bool Stop_Logging = false;
    host::DateTime Log_Start{};
    std::string File_Path;

    // --- Power conversion (load: 0.0125 and 1.0) ---
    float Power_Scale = 0.0f;
    float Power_Offset = 0.0f;

    // --- Fan configuration dialog ---
    std::array<bool, 7> Tab_Visited{};
    std::array<bool, kFans> Chg_Fan_Type{};
    std::array<bool, kFans> Chg_Control{};
    std::array<bool, kFans> Chg_Freq{};
    std::array<bool, kFans> Chg_Min_PWM{};
    std::array<bool, kFans> Chg_Spin_Up{};
    std::array<bool, kFans> Chg_Pulses{};
    std::array<bool, kFans> Chg_Pulses_Actual{};
    std::array<bool, kFans> Chg_Hyst{};
    std::array<bool, kFans> Chg_Active_High{};
    std::array<bool, kFans> Chg_Tach_Source{};
    std::array<bool, kFans> Chg_Tach_Limit{};
    std::array<bool, kFans> Chg_Enhanced{};
    std::array<bool, kFans> Chg_Acoustic{};

    // --- Automatic fan-control wizard (load: Wiz_Min_Temp 30, Wiz_Mid_Temp 60, Wiz_Max_Temp 90,
    // Wiz_PWM_Mid 60, Wiz_Use_Mode 2, Wiz_Fix_Mode 0, VID_Enable false) ---
    std::array<bool, kZones> Zone_Has_Fans{};
    std::array<std::array<float, 2>, 3> Fit_Work{};  // [i][0] Tmin, [i][1] slope; 1000 = unused
    std::array<int16_t, kPwmOutputs> PWM_Min_Pct{};
    std::array<int16_t, kZones> Therm_Limit{};                // 0x6B, 0x6A, 0x6C
    std::array<std::array<int16_t, 2>, kZones> Temp_Limit{};  // [z][0] low, [z][1] high
    std::array<bool, kZones> VID_Enable{};
    std::array<int16_t, kZones> Wiz_Min_Temp{};
    std::array<int16_t, kZones> Wiz_Mid_Temp{};
    std::array<int16_t, kZones> Wiz_Max_Temp{};
    std::array<int16_t, kZones> Wiz_PWM_Mid{};
    std::array<int16_t, kZones> Wiz_Use_Mode{};
    std::array<int16_t, kZones> Wiz_Fix_Mode{};
};

}  // namespace qx::app
