// The bit fields of the chip's registers, named once beside the register map: each field's mask
// (its bits in place) and shift (its lowest bit). Channels come in the map's orders (zones Local,
// Remote1, Remote2; fans 1 to 4; rails 5V, 12V, Vccp, Vcc, 2.5V; PWM outputs 1 to 3). Every file
// that reads or writes a field of a register value goes through these names.
#pragma once

#include <array>
#include <cstdint>

#include "evalapp/link/register_map.h"

namespace qx::app::reg {

// A field of a register byte.
struct Field {
    uint8_t mask;
    int shift;

    // The field's code in a register value.
    constexpr int get(int value) const { return (value & mask) >> shift; }
    // Any of the field's bits set (for one bit: the bit).
    constexpr bool isSet(int value) const { return (value & mask) != 0; }
    // The byte with the field replaced by code (its bits beyond the field dropped), the other bits
    // of value kept.
    constexpr int16_t with(int value, int code) const
    {
        return static_cast<int16_t>((value & ~mask & 0xFF) | ((code << shift) & mask));
    }
    // The byte with the field's bits all set or all clear.
    constexpr int16_t switched(int value, bool on) const { return with(value, on ? mask >> shift : 0); }
    // The bits of a byte outside the field.
    constexpr uint8_t others() const { return static_cast<uint8_t>(~mask); }
};

// The field of bits high..low.
constexpr Field bits(int high, int low) { return {static_cast<uint8_t>(((1u << (high - low + 1)) - 1) << low), low}; }
constexpr Field bit(int n) { return bits(n, n); }

// A field and the register that holds it.
struct RegisterField {
    uint8_t reg;
    Field field;
};

// ---- Configuration 1 -----------------------------------------------------------------------

inline constexpr Field Config1Start = bit(0);        // STRT: monitoring runs in the chip
inline constexpr Field Config1CurrentMode = bit(4);  // V*I: the 2.5V input measures a current

// ---- Configuration 2, 3, 4 -----------------------------------------------------------------

// Configuration 2 Ain1..Ain4: the fan's tach input is wired as a 2-wire fan's.
inline constexpr std::array<Field, kFans> Config2TwoWireTach = {bit(0), bit(1), bit(2), bit(3)};
// Bit 0 of Configuration 3 and of Configuration 4 (ALERT, AL2.5V): the shared pin serves SMBALERT.
inline constexpr Field PinAlert = bit(0);
// Configuration 3 PHOT: the tach 4 pin serves THERM# (PROCHOT) instead of fan 4.
inline constexpr Field Config3ThermPin = bit(1);
// Configuration 4 bit 1: TH5V.
inline constexpr Field Config4Th5v = bit(1);
// Configuration 4 bit 2, the low bit of AinL, which the start-up sets.
inline constexpr Field Config4AinLow = bit(2);

// ---- PWM configuration (PwmConfig, each output alike) ----------------------------------------

inline constexpr Field PwmBehaviour = bits(7, 5);  // BHVR: what the output follows
inline constexpr Field PwmInvert = bit(4);         // INV: the output is active high
inline constexpr Field PwmSpinUp = bits(2, 0);     // Spin: the spin-up time code
// The behaviour code of manual control: the duty register drives the output.
inline constexpr int kManualBehaviour = 7;

// ---- Trange / PWM frequency (TrangePwmFrequency, each alike) -------------------------------

inline constexpr Field Trange = bits(7, 4);
inline constexpr Field PwmFrequency = bits(2, 0);

// ---- Enhanced acoustics --------------------------------------------------------------------

// Enhance Acoustics 1 Min1..Min3: the output's hysteresis is off (it stays at its minimum duty).
inline constexpr std::array<Field, kPwmOutputs> HysteresisOff = {bit(5), bit(6), bit(7)};
// Each output's enhanced-acoustics enable and ramp-rate code.
struct AcousticsFields {
    uint8_t reg;
    Field enhanced;
    Field rampRate;
};
inline constexpr std::array<AcousticsFields, kPwmOutputs> Acoustics = {{
    {EnhanceAcoustics1, bit(3), bits(2, 0)},  // EN1, ACOU1
    {EnhanceAcoustics2, bit(7), bits(6, 4)},  // EN2, ACOU2
    {EnhanceAcoustics2, bit(3), bits(2, 0)},  // EN3, ACOU3
}};

// ---- Hysteresis ----------------------------------------------------------------------------

// Each zone's hysteresis in whole degrees: HysL, HysR1, HysR2.
inline constexpr std::array<RegisterField, kZones> ZoneHysteresis = {{
    {Hysteresis1, bits(3, 0)},
    {Hysteresis1, bits(7, 4)},
    {Hysteresis2, bits(7, 4)},
}};

// ---- Dynamic Tmin --------------------------------------------------------------------------

// Dynamic Tmin 1: each zone's dynamic Tmin enable (LT, R1T, R2T) and PROCHOT option (PHTL,
// PHTR1, PHTR2).
inline constexpr std::array<Field, kZones> DynamicTminEnable = {bit(6), bit(5), bit(7)};
inline constexpr std::array<Field, kZones> DynamicTminProchot = {bit(3), bit(2), bit(4)};
// Dynamic Tmin 1 bit 0: bit 2 of Remote1's cycle code.
inline constexpr Field Remote1CycleHigh = bit(0);
// Dynamic Tmin 2: each zone's cycle code; Remote1's holds its code's two low bits.
inline constexpr std::array<Field, kZones> CycleCode = {bits(5, 3), bits(7, 6), bits(2, 0)};
// Bit 2 of a cycle code, the one Remote1 keeps in Dynamic Tmin 1.
inline constexpr Field CycleCodeHigh = bit(2);

// ---- Fan pulses per revolution -------------------------------------------------------------

// Each fan's pulses per revolution less one.
inline constexpr std::array<Field, kFans> FanPulses = {bits(1, 0), bits(3, 2), bits(5, 4), bits(7, 6)};

// ---- Extended resolution -------------------------------------------------------------------

// The two low bits of each rail's 10-bit reading.
inline constexpr std::array<RegisterField, kRails> RailLowBits = {{
    {ExtendedResolution1, bits(7, 6)},
    {ExtendedResolution2, bits(1, 0)},
    {ExtendedResolution1, bits(3, 2)},
    {ExtendedResolution1, bits(5, 4)},
    {ExtendedResolution1, bits(1, 0)},
}};
// Each zone's temperature quarters (LTMP, TDM1, TDM2), in Extended Resolution 2.
inline constexpr std::array<Field, kZones> TemperatureQuarters = {bits(5, 4), bits(3, 2), bits(7, 6)};

}  // namespace qx::app::reg
