// The chip's registers, named once. Channels come in the program's own orders: zones Local,
// Remote1, Remote2; fans 1 to 4; rails 5V, 12V, Vccp, Vcc, 2.5V; PWM outputs 1 to 3. Every other
// file names a register through this map; only the register catalogue lists them as numbers.
#pragma once

#include <array>
#include <cstdint>

namespace qx::app {

inline constexpr int kZones = 3;       // 0 Local, 1 Remote1, 2 Remote2
inline constexpr int kRails = 5;       // 0 5V, 1 12V, 2 Vccp, 3 Vcc, 4 2.5V
inline constexpr int kFans = 4;        // fans 1..4 at 0..3
inline constexpr int kPwmOutputs = 3;  // PWM outputs 1..3 at 0..2

}  // namespace qx::app

namespace qx::app::reg {

// ---- Identification ------------------------------------------------------------------------

inline constexpr uint8_t DeviceId = 0x3D;
inline constexpr uint8_t CompanyId = 0x3E;
inline constexpr uint8_t Revision = 0x3F;
// What Company ID reads on the chip.
inline constexpr uint8_t kCompanyIdValue = 0x41;

// ---- Values (measured or driven by the chip) -------------------------------------------------

inline constexpr std::array<uint8_t, kRails> RailValue = {0x23, 0x24, 0x21, 0x22, 0x20};
inline constexpr std::array<uint8_t, kZones> Temperature = {0x26, 0x25, 0x27};
// The low byte of each fan's tach count; the high byte follows it.
inline constexpr std::array<uint8_t, kFans> TachLow = {0x28, 0x2A, 0x2C, 0x2E};
inline constexpr std::array<uint8_t, kPwmOutputs> PwmDuty = {0x30, 0x31, 0x32};
inline constexpr std::array<uint8_t, kZones> OperatingPoint = {0x34, 0x33, 0x35};
inline constexpr uint8_t ExtendedResolution1 = 0x76;
inline constexpr uint8_t ExtendedResolution2 = 0x77;

// ---- Limits --------------------------------------------------------------------------------

struct LowHigh {
    uint8_t low;
    uint8_t high;
};
inline constexpr std::array<LowHigh, kRails> RailLimit = {
    {{0x4A, 0x4B}, {0x4C, 0x4D}, {0x46, 0x47}, {0x48, 0x49}, {0x44, 0x45}}};
inline constexpr std::array<LowHigh, kZones> TemperatureLimit = {{{0x50, 0x51}, {0x4E, 0x4F}, {0x52, 0x53}}};
// A fan's tach minimum: its low byte and its high byte.
inline constexpr std::array<LowHigh, kFans> TachMinimum = {{{0x54, 0x55}, {0x56, 0x57}, {0x58, 0x59}, {0x5A, 0x5B}}};
inline constexpr std::array<uint8_t, kZones> Tmin = {0x68, 0x67, 0x69};
inline constexpr std::array<uint8_t, kZones> ThermLimit = {0x6B, 0x6A, 0x6C};
inline constexpr std::array<uint8_t, kZones> TemperatureOffset = {0x71, 0x70, 0x72};
inline constexpr uint8_t ProchotLimit = 0x7A;

// ---- Configuration -------------------------------------------------------------------------

inline constexpr uint8_t Config1 = 0x40;
inline constexpr uint8_t Config2 = 0x73;
inline constexpr uint8_t Config3 = 0x78;
inline constexpr uint8_t Config4 = 0x7D;
inline constexpr uint8_t Vid = 0x43;
inline constexpr std::array<uint8_t, kPwmOutputs> PwmConfig = {0x5C, 0x5D, 0x5E};
// Remote1, Local, Remote2: each zone's Trange with the PWM frequency of output 1, 2, 3.
inline constexpr std::array<uint8_t, kPwmOutputs> TrangePwmFrequency = {0x5F, 0x60, 0x61};
inline constexpr std::array<uint8_t, kPwmOutputs> PwmMinimumDuty = {0x64, 0x65, 0x66};
inline constexpr uint8_t EnhanceAcoustics1 = 0x62;
inline constexpr uint8_t EnhanceAcoustics2 = 0x63;
inline constexpr uint8_t Hysteresis1 = 0x6D;
inline constexpr uint8_t Hysteresis2 = 0x6E;
inline constexpr uint8_t XorTest = 0x6F;
inline constexpr uint8_t InterruptMask1 = 0x74;
inline constexpr uint8_t InterruptMask2 = 0x75;
inline constexpr uint8_t FanPulsesPerRevolution = 0x7B;
inline constexpr uint8_t DynamicTmin1 = 0x36;
inline constexpr uint8_t DynamicTmin2 = 0x37;
inline constexpr uint8_t Test1 = 0x7E;
inline constexpr uint8_t Test2 = 0x7F;

// ---- Status --------------------------------------------------------------------------------

inline constexpr uint8_t InterruptStatus1 = 0x41;
inline constexpr uint8_t InterruptStatus2 = 0x42;
inline constexpr uint8_t ProchotStatus = 0x79;

}  // namespace qx::app::reg
