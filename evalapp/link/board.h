// The evaluation board's four switch devices and two heaters, the rules by which the chip's
// pins, the diode sensors and the VID lines are switched on the board, the hook that keeps the
// switches in step with the chip's configuration registers, and the Control tab's board panel.
//
// Switch devices (8-bit SMBus addresses; switches A..H are bits 0..7, a set bit is closed):
//   U5 0x90 (n 0): A-C fan 1 tach wiring; D, E the PWM2/SMBALERT pin; F-H fan 2 tach wiring
//   U6 0x92 (n 1): A-C fan 3 tach wiring; D PWM3; E spare; F-H fan 4 tach wiring
//   U4 0x94 (n 2): A-C diode 1; D-F diode 2; G, H the SMBALERT/2.5V pin
//   U3 0x96 (n 3): A-E VID lines; F spare; G, H the tach 4/PROCHOT pin
// They are always reached over the parallel-port engine (send byte, receive byte), whichever road
// the chip's registers take. The heaters are parallel-port data lines 4 and 5, held high by the
// engine's BitsToStayHigh mask.
#pragma once

#include <array>
#include <cstdint>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_fields.h"
#include "evalapp/link/register_link.h"
#include "evalapp/link/register_table.h"

namespace qx::app {

// ---- The board's devices, named once -------------------------------------------------------------

// The switch devices by their number n in the numbered device access.
enum class SwitchDevice : int16_t { U5 = 0, U6 = 1, U4 = 2, U3 = 3 };
// Their 8-bit SMBus addresses by number: 0x90 + 2n.
inline constexpr std::array<uint8_t, 4> kSwitchDeviceAddresses = {0x90, 0x92, 0x94, 0x96};
constexpr uint8_t switchAddress(SwitchDevice device) { return kSwitchDeviceAddresses[static_cast<size_t>(device)]; }

// Switch letters: A..H are bits 0..7 of a device's byte.
namespace letter {
inline constexpr int A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7;
}

// The heaters' parallel-port data lines as bits of the engine's BitsToStayHigh mask.
inline constexpr uint8_t kHeater1Line = 0x10;  // data line 4
inline constexpr uint8_t kHeater2Line = 0x20;  // data line 5

// ---- What the board switches for each function ---------------------------------------------------

// A chip pin that serves SMBALERT or another function, chosen by bit 0 of a configuration register
// (reg::PinAlert, set: SMBALERT), and routed on the board by two switches of one device.
struct SharedPin {
    uint8_t config;
    SwitchDevice device;
    int alertSwitch;      // closed when the pin serves SMBALERT
    int otherSwitch;      // closed when it serves its other function
    bool shownOnDisplay;  // the main window's 2.5V item and charts follow the pin
};
// "SMBAlert/PWM2": U5 D closed = SMBALERT output, E closed = PWM2 output.
inline constexpr SharedPin kAlertPwm2Pin{reg::Config3, SwitchDevice::U5, letter::D, letter::E, false};
// "SMBAlert/2.5V": U4 G closed = SMBALERT output, H closed = 2.5V input.
inline constexpr SharedPin kAlert25VPin{reg::Config4, SwitchDevice::U4, letter::G, letter::H, true};

// Switches of one device (bit i = switch i).
struct SwitchGroup {
    SwitchDevice device;
    uint8_t switches;
};
// The diode sensors 1 and 2: U4 A-C and D-F; a diode is enabled when its three are closed.
inline constexpr std::array<SwitchGroup, 2> kDiodeSwitches = {{{SwitchDevice::U4, 0x07}, {SwitchDevice::U4, 0x38}}};
// VID line 0..4: U3 A..E; a closed switch is a 0 on its line.
constexpr SwitchGroup vidSwitch(int line) { return {SwitchDevice::U3, static_cast<uint8_t>(1u << line)}; }

// A fan's tach wiring: three switches of one device, A-C (bits 2:0) or F-H (bits 7:5), set by the
// fan's bit of Configuration Reg. 2 (set: 2-wire). A 2-wire fan closes the outer two and opens the
// middle one (101), a 3-wire fan the reverse (010).
struct TachWiring {
    reg::Field config2Bit;
    SwitchDevice device;
    uint8_t switches;  // the three switches
    uint8_t twoWire;   // which of them are closed for a 2-wire fan; the others for a 3-wire one

    // The three switches' bits (closed set) for the fan's wiring.
    constexpr uint8_t closedFor(bool twoWireFan) const
    {
        return twoWireFan ? twoWire : static_cast<uint8_t>(switches & ~twoWire);
    }
};
// Fans 1..4: U5 A-C, U5 F-H, U6 A-C, U6 F-H.
inline constexpr std::array<TachWiring, kFans> kTachWiring = {{
    {reg::Config2TwoWireTach[0], SwitchDevice::U5, 0x07, 0x05},
    {reg::Config2TwoWireTach[1], SwitchDevice::U5, 0xE0, 0xA0},
    {reg::Config2TwoWireTach[2], SwitchDevice::U6, 0x07, 0x05},
    {reg::Config2TwoWireTach[3], SwitchDevice::U6, 0xE0, 0xA0},
}};

// The default switch set-up, device by device in this order: the switches closed and those
// opened; the others keep their states.
struct SwitchSetting {
    SwitchDevice device;
    uint8_t closed;
    uint8_t opened;
};
inline constexpr std::array<SwitchSetting, 3> kDefaultSwitches = {{
    {SwitchDevice::U3, 0x1E, 0x21},  // VID lines 1-4 at 0, line 0 at 1; F open
    {SwitchDevice::U4, 0x3F, 0xC0},  // both diodes enabled; the 2.5V pin's G, H open
    {SwitchDevice::U6, 0x08, 0x10},  // D (PWM3) closed, E open
}};

// The main-window items that follow Configuration Reg. 4; the main window implements this.
class BoardDisplay {
public:
    virtual ~BoardDisplay() = default;
    // Shows or hides display item 11 (the 2.5V input) and its alarm lamp 11.
    virtual void Show_25V_Item(bool visible) = 0;
    // Hides the voltage chart and shows the temperature and fan chart.
    virtual void Show_Strip2() = 0;
};

// One switch device. Status is what the program last set or read; the device is the truth.
class Switch {
public:
    explicit Switch(RegisterLink& link) : link_(link) {}
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;

    // Sends the eight states as one byte (bit i = Status(i)) to DeviceAddress.
    void WriteSwitch();
    // Receives the device's byte and sets Status(i) from bit i.
    void ReadSwitch();
    // One switch's state (index 0..7 = A..H); not sent until WriteSwitch. Another index fails
    // with SubscriptOutOfRange.
    bool Status(int index) const;
    void Status(int index, bool closed);
    // The device's 8-bit SMBus address; 0 until set.
    uint8_t DeviceAddress() const { return DeviceAddress_; }
    void DeviceAddress(uint8_t address) { DeviceAddress_ = address; }

private:
    RegisterLink& link_;
    uint8_t DeviceAddress_ = 0;
    std::array<bool, 8> Status_{};
};

// The object of a device among the four switch objects. A value that names no device fails with
// SubscriptOutOfRange ("SwitchDevice") rather than work on another device's switches; the program
// passes only the devices its tables name.
Switch& switchOf(SwitchDevice device, Switch& u3, Switch& u4, Switch& u5, Switch& u6);

// One board heater. Its state is its bit in the engine's BitsToStayHigh mask: heater 1 bit 4
// (kHeater1Line), heater 2 bit 5 (kHeater2Line).
class Heater {
public:
    explicit Heater(RegisterLink& link) : link_(link) {}
    Heater(const Heater&) = delete;
    Heater& operator=(const Heater&) = delete;

    // Sets or clears the heater's bit in BitsToStayHigh (nothing for a number other than 1 or
    // 2), then sends a STOP, which puts the idle lines with the mask on the port.
    void HeaterOn(bool on);
    // True when the heater's bit is set; false for a number other than 1 or 2.
    bool HeaterOn();
    uint8_t HeaterNumber() const { return HeaterNumber_; }
    void HeaterNumber(uint8_t number) { HeaterNumber_ = number; }

private:
    uint8_t mask() const;

    RegisterLink& link_;
    uint8_t HeaterNumber_ = 0;
};

// Routes the pin's two switches in the device object (sent at the device's next WriteSwitch).
void routePin(Switch& device, const SharedPin& pin, bool alert);
// Reads the pin's configuration register, routes the pin's switches by its bit 0 and writes the
// device; true when the pin serves SMBALERT.
bool followPin(RegisterAccess& link, Switch& device, const SharedPin& pin);
// The main window as the 2.5V pin serves: for SMBALERT the 2.5V item hidden and the temperature
// and fan chart shown; for the 2.5V input the item shown.
void show25VPin(BoardDisplay& display, bool alert);

// The numbered device access and the register hooks of the board.
class Switches {
public:
    Switches(ProgramState& state, RegisterLink& link, RegisterModel& registers, Switch& u4, Switch& u5, Switch& u6)
        : s_(state), link_(link), registers_(registers), u4_(u4), u5_(u5), u6_(u6)
    {
    }
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;

    // Send byte of data to device n (its address in kSwitchDeviceAddresses, every second address
    // from U5's on) and receive byte from it. An address or data value outside 0..255 fails with
    // Overflow before anything is sent.
    void WriteSwitchDevice(int16_t n, int16_t data);
    uint8_t ReadSwitchDevice(int16_t n);

    // After-write hook 2 (also run by the start-up for Config3 and Config2):
    //   Config3  the SMBAlert/PWM2 pin from bit 0 (ALERT), then Sync_Switches_To_Config
    //   Config2  the tach wiring from bits 0..3: U5 A-C, U5 H-G-F, U6 A-C, U6 H-G-F, each written
    //            (set bit: closed, open, closed; clear: open, closed, open), then the sync
    //   Config4  the SMBAlert/2.5V pin and the 2.5V display item from bit 0 (AL2.5V)
    //   Config1, PwmConfig, EnhanceAcoustics1, OperatingPoint, DynamicTmin1/2  the cached
    //            configuration
    // Its reads leave the link's register fields at the last register read; the write that runs
    // the hook names the register written again.
    void FollowRegisterWrite(uint8_t reg);

    // U6 F-H in step with Configuration Reg. 3 and 2: opened when Config3 bit 1 (PHOT) is set,
    // else F, H closed (Config2 bit 3 set) or G closed (clear). The other five switches keep the
    // device's own byte. Switch_U6's F-H states follow the byte written. Reg_Address is left at
    // the last register read (Config3 or Config2).
    void Sync_Switches_To_Config();

    // The main window's items; without one the hook changes only the board.
    void setDisplay(BoardDisplay* display) { display_ = display; }

private:
    void followConfig3();
    void followConfig2();
    void followConfig4();

    ProgramState& s_;
    RegisterLink& link_;
    RegisterModel& registers_;
    Switch& u4_;
    Switch& u5_;
    Switch& u6_;
    BoardDisplay* display_ = nullptr;
};

// The Control tab's board panel worked on the board objects: the tab runs these from its controls'
// handlers and shows the switch objects' states in its controls.
class BoardPanel {
public:
    BoardPanel(RegisterAccess& link, Switch& u3, Switch& u4, Switch& u5, Switch& u6, BoardDisplay& display)
        : link_(link), u3_(u3), u4_(u4), u5_(u5), u6_(u6), display_(display)
    {
    }
    BoardPanel(const BoardPanel&) = delete;
    BoardPanel& operator=(const BoardPanel&) = delete;

    Switch& device(SwitchDevice device);

    // A pin-function option run (by the user or by the program): bit 0 of the pin's configuration
    // register set for SMBALERT or cleared, by a read and a write with its hooks; when the option
    // is selected, the pin's switches routed to the function; the device written whatever the
    // option; then the main window following the pin.
    void choosePinFunction(const SharedPin& pin, bool alert, bool selected);
    // True when the device object routes the pin to SMBALERT (alert) or to its other function.
    bool routes(const SharedPin& pin, bool alert);

    // Closes or opens the group's switches in the object, then writes the device.
    void setSwitches(const SwitchGroup& group, bool closed);
    // True when every switch of the group is closed in the object.
    bool closed(const SwitchGroup& group);

    // Every device's states from the device: U3, U4, U5, U6.
    void readSwitches();

    // The default switch set-up (kDefaultSwitches), then the SMBAlert/2.5V pin from Configuration
    // Reg. 4 with the main window following it.
    void Set_Up_Board_Switches();
    // Configuration Reg. 4 bit 1 (TH5V) cleared by a read and a write with its hooks.
    void SetUp_TH5V_Bit();

private:
    RegisterAccess& link_;
    Switch& u3_;
    Switch& u4_;
    Switch& u5_;
    Switch& u6_;
    BoardDisplay& display_;
};

}  // namespace qx::app
