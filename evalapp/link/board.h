// The evaluation board's four switch devices and two heaters, and the hook that keeps the
// switches in step with the chip's configuration registers.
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
#include "evalapp/link/register_link.h"
#include "evalapp/link/register_table.h"

namespace qx::app {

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

// One board heater. Its state is its bit in the engine's BitsToStayHigh mask: heater 1 bit 4
// (0x10), heater 2 bit 5 (0x20).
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

// The numbered device access and the register hooks of the board.
class Switches {
public:
    Switches(ProgramState& state, RegisterLink& link, RegisterModel& registers, Switch& u4, Switch& u5, Switch& u6)
        : s_(state), link_(link), registers_(registers), u4_(u4), u5_(u5), u6_(u6)
    {
    }
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;

    // Send byte of data to device n (address 0x90 + 2n) and receive byte from it. An address or
    // data value outside 0..255 fails with Overflow before anything is sent.
    void WriteSwitchDevice(int16_t n, int16_t data);
    uint8_t ReadSwitchDevice(int16_t n);

    // After-write hook 2 (also run by the start-up for 0x78 and 0x73):
    //   0x78  U5 D/E from bit 0 (ALERT), write U5, then Sync_Switches_To_Config
    //   0x73  the tach wiring from bits 0..3: U5 A-C, U5 H-G-F, U6 A-C, U6 H-G-F, each written
    //         (set bit: closed, open, closed; clear: open, closed, open), then the sync
    //   0x7D  U4 G/H and the 2.5V display item from bit 0 (AL2.5V)
    //   0x40, 0x5C-0x5E, 0x62, 0x33-0x37  the cached configuration
    // Reg_Address comes back to its value on entry; Reg_Read_Value keeps the last value read.
    void FollowRegisterWrite(uint8_t reg);

    // U6 F-H in step with Configuration Reg. 3 and 2: opened when 0x78 bit 1 (PHOT) is set,
    // else F, H closed (0x73 bit 3 set) or G closed (clear). The other five switches keep the
    // device's own byte. Switch_U6's F-H states follow the byte written. Reg_Address is left at
    // the last register read (0x78 or 0x73).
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

}  // namespace qx::app
