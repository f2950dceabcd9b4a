// What the QX3350 and its evaluation board do between two register accesses: the temperatures of
// the local sensor and the two remote diodes (warmed by the board heaters, cooled by the fans'
// airflow), the five voltage inputs, four fans driven by three PWM outputs, the automatic fan
// control, limits and interrupt status, THERM# and dynamic Tmin.
//
// The model works on the chip's 256-byte register file, which the register logic owns. Time is
// the host clock (qx::host::hostClock()): the model catches up to the present whenever a register
// is about to be accessed or a board input changes. While monitoring is started (Configuration 1
// bit 0 STRT set, Configuration 2 bit 7 SHDN clear) the chip runs one conversion round every
// 100 ms: it measures every input, writes the value, extended-resolution and tach registers,
// computes the automatic duty of each PWM output, moves dynamic Tmin and sets the status bits.
// While monitoring is stopped those registers keep their contents; the physics goes on and each
// output keeps driving the duty in its duty register.
//
// Noise comes from a generator seeded in the settings, so the same accesses at the same clock
// times give the same readings.
//
// What a conversion round does:
// - Temperatures: the whole degrees (after the zone's offset, 0x70-0x72, signed degrees) in
//   two's complement in 0x25-0x27, the quarters of the magnitude in 0x77. A remote diode that
//   the board does not connect reads 0x80 and sets its D1/D2 bit in 0x42.
// - Voltages: 10-bit codes, the top 8 bits in 0x20-0x24, the low 2 in 0x76/0x77. With V*I
//   (0x40 bit 4) the 2.5V input reads the sense current as 310 + amperes x 12.8 / 3.3; with
//   AL2.5V (0x7D bit 0) the pin is SMBALERT and reads 0.
// - Tach: count = 5,400,000 x (0x7B field + 1) / (pulses per revolution x RPM); 0xFFFF for a
//   stopped or missing fan, a count above 0xFFFF, a fan whose wiring (0x73 Ain bit) does not
//   match, and fan 4 while its pin is THERM# (0x78 bit 1 PHOT).
// - Automatic control of each PWM output (behaviour 0x5C-0x5E bits 7:5: Remote1, Local,
//   Remote2, Always On, Always Off, fastest of Remote1/2, fastest of all, Manual): at or above
//   the zone's Tmin the duty is the output's minimum duty + (T - Tmin) x the zone's Trange step
//   (33.5 .. 0.84 % per degree), capped at 100 %; below Tmin the minimum duty when the output's
//   Min bit (0x62 bits 5-7) is set, otherwise off once T falls below Tmin - hysteresis and on
//   again at Tmin. A zone at or above its THERM limit (until it falls below the limit minus
//   its hysteresis) or with a diode fault asks 100 %. FSPD (0x40 bit 3) gives 100 % everywhere.
//   Enhanced acoustics limit a temperature-driven change to the ramp rate (1 .. 48 counts) per
//   round. The duty lands in 0x30-0x32; in Manual the register holds what the host wrote.
// - When automatic control starts a stopped output it drives 100 % for the spin-up time
//   (0x5C-0x5E bits 2:0) unless DisableSpinUp (0x40 bit 5); INV (bit 4) inverts the pin.
// - Dynamic Tmin, per enabled zone (0x36 bits 6/5/7): every decrease cycle (0.5 s x 2^code)
//   Tmin drops a degree while the zone is above its operating point, or while THERM# is
//   asserted and the zone's PROCHOT bit (0x36 bits 3/2/4) is set; every increase cycle (twice
//   as long) it rises a degree while the zone is below its low limit.
// - Status: 0x41/0x42 bits are set while a reading is outside its low/high limits (beyond, not
//   at), a fan's count is above its minimum, THERM# is asserted (OVT) or a diode is open; OOL
//   is any unmasked bit of 0x42; with PHOT, F4P is set while 0x79 exceeds the PROCHOT limit.
//   The masks 0x74/0x75 keep bits from the SMBALERT output, not from the status registers.
// - THERM#: 0x79 counts the asserted time since it was last read, 22.76 ms per count (up to
//   255); reading it clears it.
//
// Channel orders: temperature zones 0 Local, 1 Remote1, 2 Remote2; rails 0 5V, 1 12V, 2 Vccp,
// 3 Vcc, 4 2.5V; fans 0..3 are fans 1..4; outputs 0..2 are PWM1..PWM3 (fan 1 on PWM1, fan 2 on
// PWM2, fans 3 and 4 on PWM3). Heaters and diodes are numbered 1 and 2 as on the board.
#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace qx::sim {

// One fan of the board.
struct SimFan {
    bool present = true;
    bool twoWire = false;     // the fan's own wiring; the chip sees its tach only when
                              // Configuration 2 (Ain bit of the fan) is set to the same wiring
    double maxRpm = 4800.0;   // speed at 100 % duty
    int pulsesPerRev = 1;     // tach pulses per revolution the fan gives
    double startDuty = 0.28;  // a fan at rest starts at this duty (fraction) or above
    double stallDuty = 0.16;  // a running fan stops below this duty
};

struct PhysicsSettings {
    uint32_t seed = 3350;
    std::array<SimFan, 4> fans{{
        {true, false, 4800.0, 1, 0.28, 0.16},
        {true, false, 4300.0, 1, 0.30, 0.18},
        {true, false, 3000.0, 1, 0.26, 0.15},
        {true, false, 2600.0, 1, 0.33, 0.20},
    }};
    double ambient = 25.0;       // board ambient, degrees C
    double senseCurrent = 30.0;  // amperes on the current-sense input (Configuration 1 V*I)
    std::array<double, 5> railVolts{5.0, 12.0, 2.25, 3.3, 2.5};
    // Peak noise of one reading (0 switches it off).
    double temperatureNoise = 0.2;  // degrees C
    double voltageNoise = 1.0;      // counts of the 10-bit code
    double tachNoise = 0.015;       // fraction of the count
};

class Qx3350Physics {
public:
    using Registers = std::array<uint8_t, 256>;
    static constexpr double kConversionSeconds = 0.1;
    static constexpr double kThermCountSeconds = 0.02276;  // one count of register 0x79

    // The registers must outlive the model. The physical state starts settled: diodes at
    // ambient, fans running at the speed of their outputs' duty registers. The fan model: a fan
    // at rest starts at its start duty, a running fan stops below its stall duty; the speed
    // follows the duty (maximum speed x duty) with a spin-up time constant of 0.4 s and a
    // coast-down one of 0.7 s. The thermal model: a heater lifts its diode by 100 degrees in
    // still air over a time constant of 40 s; airflow (the diode's own fan, and a little from
    // fans 3 and 4) divides both by up to 3.5. The local sensor sits 2 to 4 degrees above
    // ambient.
    explicit Qx3350Physics(Registers& registers, const PhysicsSettings& settings = {});

    // Register access hooks of the register logic. beforeRead/beforeWrite bring the model up to
    // the present (a write takes effect from the moment it is made); afterRead clears what a
    // read clears (register 0x79). Reading Extended Resolution 1 or 2 holds the value registers
    // 0x20-0x27 and both extension registers until a value register is read; reading a tach low
    // byte holds its high byte until that is read. So the two halves of a reading always come
    // from one conversion (each hold lasts at most 250 ms).
    void beforeRead(uint8_t reg);
    void afterRead(uint8_t reg);
    void beforeWrite(uint8_t reg);

    // Catches up to the host clock's present.
    void update();
    // The chip's own power-on: measurements stop, the control states, holds and the THERM# time
    // start afresh; the physical world (temperatures, fan speeds, board inputs) carries on. Call
    // update() before the registers go back to their power-on values, this after.
    void chipReset();
    // Restarts the noise from a new seed.
    void reseed(uint32_t seed) { rng_.seed(seed); }

    // Board inputs. A change catches up first, so it acts from now on.
    void setHeater(int heater, bool on);                // heater 1 or 2
    void setDiodeConnected(int diode, bool connected);  // diode 1 (Remote1) or 2 (Remote2)
    void setAmbient(double celsius);
    void setSenseCurrent(double amperes);
    void setFanPresent(int fan, bool present);  // fan index 0..3
    // Puts the temperatures at their steady state for the present inputs, as after a long wait.
    void settle();
    bool heater(int heater) const;
    bool diodeConnected(int diode) const;

    // The physical state (not what the registers say).
    double temperature(int zone) const { return temp_[zone]; }
    double fanRpm(int fan) const { return rpm_[fan]; }
    double pinDuty(int output) const { return pinDuty_[output]; }  // 0..1 at the output pin
    bool thermAsserted() const { return thermPin_; }
    bool alertAsserted() const;  // an unmasked interrupt status bit is set
    bool converting() const { return converting_; }

private:
    void rebase(double now);
    void advancePhysics(double dt, bool toSteadyState = false);
    void driveOutputs();
    void conversionRound();
    void measure();
    void writeValueRegisters();
    void writeTachRegisters();
    void updateTherm();
    void dynamicTmin();
    void fanControl();
    int zoneDuty(int output, int zone, bool& forced);
    void writeStatus();
    double noise();  // -1..1, triangular

    Registers& r_;
    PhysicsSettings settings_;
    std::mt19937 rng_;

    double t_ = 0.0;  // model time (host clock seconds)
    bool converting_ = false;
    double roundOrigin_ = 0.0;
    int64_t roundsDone_ = 0;

    // Board.
    std::array<bool, 2> heater_{};
    std::array<bool, 2> diode_{true, true};

    // Physical state.
    std::array<double, 3> temp_{};
    std::array<double, 4> rpm_{};
    std::array<bool, 4> running_{};
    std::array<double, 3> pinDuty_{};
    std::array<bool, 3> dutyWasZero_{};
    std::array<double, 3> spinUpUntil_{};

    // Last conversion.
    std::array<int, 3> tempValue_{};  // signed whole degrees, as in the value register
    std::array<uint8_t, 3> tempByte_{};
    std::array<uint8_t, 3> tempQuarter_{};
    std::array<bool, 3> diodeFault_{};
    std::array<int, 5> railCode_{};
    std::array<bool, 5> railMeasured_{};
    std::array<uint16_t, 4> tachCount_{};

    // Control state.
    std::array<std::array<bool, 3>, 3> zoneOn_{};  // [output][zone]: above Tmin, not yet below
                                                   // Tmin - hysteresis
    std::array<bool, 3> thermZone_{};
    bool thermPin_ = false;
    double thermSeconds_ = 0.0;
    std::array<int64_t, 3> cycleRounds_{};

    // Read holds.
    double valueHoldUntil_ = 0.0;
    std::array<double, 4> tachHoldUntil_{};
};

}  // namespace qx::sim
