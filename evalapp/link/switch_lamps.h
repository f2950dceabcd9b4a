// The 32 switch lamps of the switch control window: the lamp table (which device and switch each
// lamp shows, its caption, frame and tab), the lamps painted from the devices, and the window's
// read, toggle and write of the four devices. The main window's lamp refresh uses the same table.
//
// A lamp is closed (green, 0x00FF00 in the 0x00BBGGRR form) when its switch's bit is 1, open
// (red, 0x0000FF) when it is 0.
#pragma once

#include <array>
#include <cstdint>

#include "evalapp/link/board.h"
#include "evalapp/link/program_state.h"

namespace qx::app {

inline constexpr int kSwitchLampCount = 32;
inline constexpr uint32_t kLampClosedColour = 0x00FF00;
inline constexpr uint32_t kLampOpenColour = 0x0000FF;

// The window's tabs, in order.
inline constexpr std::array<const char*, 4> kSwitchLampTabs = {"Fans", "Temp", "VID/Spare", "PWM/Tach"};

struct SwitchLampRow {
    const char* caption;  // the switch's name: device and letter
    SwitchDevice device;
    int bit;            // letter A..H = bit 0..7
    const char* frame;  // the caption of the frame it sits in (trailing blanks included)
    int tab;            // index into kSwitchLampTabs
};

// Lamp index -> switch. Together the lamps cover each device bit exactly once.
inline constexpr std::array<SwitchLampRow, kSwitchLampCount> kSwitchLamps = {{
    {"U5A", SwitchDevice::U5, letter::A, "Fan1 ", 0},       {"U5B", SwitchDevice::U5, letter::B, "Fan1 ", 0},
    {"U5C", SwitchDevice::U5, letter::C, "Fan1 ", 0},       {"U5F", SwitchDevice::U5, letter::F, "Fan2", 0},
    {"U5G", SwitchDevice::U5, letter::G, "Fan2", 0},        {"U5H", SwitchDevice::U5, letter::H, "Fan2", 0},
    {"U6A", SwitchDevice::U6, letter::A, "Fan3", 0},        {"U6B", SwitchDevice::U6, letter::B, "Fan3", 0},
    {"U6C", SwitchDevice::U6, letter::C, "Fan3", 0},        {"U6F", SwitchDevice::U6, letter::F, "Fan4", 0},
    {"U6G", SwitchDevice::U6, letter::G, "Fan4", 0},        {"U6H", SwitchDevice::U6, letter::H, "Fan4", 0},
    {"U4C", SwitchDevice::U4, letter::C, "Temp1", 1},       {"U4B", SwitchDevice::U4, letter::B, "Temp1", 1},
    {"U4A", SwitchDevice::U4, letter::A, "Temp1", 1},       {"U4F", SwitchDevice::U4, letter::F, "Temp2", 1},
    {"U4E", SwitchDevice::U4, letter::E, "Temp2", 1},       {"U4D", SwitchDevice::U4, letter::D, "Temp2", 1},
    {"U3A", SwitchDevice::U3, letter::A, "VID ", 2},        {"U3B", SwitchDevice::U3, letter::B, "VID ", 2},
    {"U3C", SwitchDevice::U3, letter::C, "VID ", 2},        {"U3D", SwitchDevice::U3, letter::D, "VID ", 2},
    {"U3E", SwitchDevice::U3, letter::E, "VID ", 2},        {"U3G", SwitchDevice::U3, letter::G, "Tach4/PROC ", 3},
    {"U5E", SwitchDevice::U5, letter::E, "PWM2/Alert ", 3}, {"U5D", SwitchDevice::U5, letter::D, "PWM2/Alert ", 3},
    {"U3H", SwitchDevice::U3, letter::H, "Tach4/PROC ", 3}, {"U6D", SwitchDevice::U6, letter::D, "PWM3", 3},
    {"U4G", SwitchDevice::U4, letter::G, "Spare", 2},       {"U4H", SwitchDevice::U4, letter::H, "Spare", 2},
    {"U3F", SwitchDevice::U3, letter::F, "Spare", 2},       {"U6E", SwitchDevice::U6, letter::E, "Spare", 2},
}};

// Lamp index -> closed.
using SwitchLamps = std::array<bool, kSwitchLampCount>;

constexpr uint32_t lampColour(bool closed) { return closed ? kLampClosedColour : kLampOpenColour; }

// The lamps from the devices' bytes, by device number (U5, U6, U4, U3 as in Switch_Bytes).
SwitchLamps lampsFromDeviceBytes(const std::array<int16_t, 4>& bytes);

// The main window's lamp refresh: receives a byte from each device, U5, U6, U4, U3 in this order,
// into Switch_Bytes, and returns the lamps it shows. It changes no switch object and writes
// nothing.
SwitchLamps Set_Up_Switch_Display_Local(Switches& devices, ProgramState& state);

// The switch control window's lamps over the four switch objects.
class SwitchAccess {
public:
    SwitchAccess(Switch& u3, Switch& u4, Switch& u5, Switch& u6) : u3_(u3), u4_(u4), u5_(u5), u6_(u6) {}
    SwitchAccess(const SwitchAccess&) = delete;
    SwitchAccess& operator=(const SwitchAccess&) = delete;

    // Each object's states from its device (U3, U4, U5, U6), then every lamp from its object.
    void RefreshSwitches();
    // Each object's states from its lamps, then its device written (U3, U4, U5, U6).
    void WriteSwitches();
    // One switch flipped: the devices are read first, so the lamps show the devices' states,
    // then the lamp flips and the four devices are written. Only that switch changes.
    void ToggleSwitch(uint8_t index);

    bool GetSwitchLamp(int index) const;
    void SetSwitchLamp(int index, bool closed);
    const SwitchLamps& lamps() const { return lamps_; }
    void paint(const SwitchLamps& lamps) { lamps_ = lamps; }

private:
    Switch& device(SwitchDevice device);

    Switch& u3_;
    Switch& u4_;
    Switch& u5_;
    Switch& u6_;
    SwitchLamps lamps_{};  // all open (red) before the first read
};

}  // namespace qx::app
