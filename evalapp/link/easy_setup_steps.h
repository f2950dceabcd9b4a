// Easy Setup's register steps: the one-step chip set-up of the "Visual Display" tab's "Easy
// Setup" command, as a table that its log window lists too.
#pragma once

#include <array>
#include <cstdint>

#include "evalapp/link/register_access.h"
#include "evalapp/link/register_map.h"

namespace qx::app {

// One register step: Configuration 1 is read and written back with its start bit (bit 0) set;
// every other step writes a fixed value (whole degrees C). The texts are the log's line: the
// register, a separator that lines the action up under the heading, the action.
struct EasySetupStep {
    uint8_t reg;
    bool setStartBit;
    int16_t value;
    const char* registerText;
    const char* separator;
    const char* actionText;
};

inline constexpr std::array<EasySetupStep, 13> kEasySetupSteps{{
    {reg::Config1, true, 0, "Configuration1 (40h)", "\t           ", "Set Start Bit (Bit 0 =1)"},
    {reg::TemperatureLimit[0].low, false, 10, "Local Temp Low Limit (50h)", "               ", "Set to 10°C"},
    {reg::TemperatureLimit[1].low, false, 10, "Remote1 Temp Low Limit (4Eh)", "         ", "Set to 10°C"},
    {reg::TemperatureLimit[2].low, false, 10, "Remote2 Temp Low Limit (52h)", "         ", "Set to 10°C"},
    {reg::TemperatureLimit[0].high, false, 80, "Local Temp High Limit (51h)", "              ", "Set to 80°C"},
    {reg::TemperatureLimit[1].high, false, 80, "Remote1 Temp High Limit (4Fh)", "        ", "Set to 80°C"},
    {reg::TemperatureLimit[2].high, false, 80, "Remote2 Temp High Limit (53h)", "        ", "Set to 80°C"},
    {reg::Tmin[0], false, 40, "Local Tmin (68h)", "                               ", "Set to 40°C"},
    {reg::Tmin[1], false, 40, "Remote1 Tmin (67h)", "\t          ", "Set to 40°C"},
    {reg::Tmin[2], false, 40, "Remote2 Tmin (69h)", "\t          ", "Set to 40°C"},
    {reg::OperatingPoint[0], false, 60, "Local Operating Point (34h)", "\t          ", "Set to 60°C"},
    {reg::OperatingPoint[1], false, 60, "Remote1 Operating Point (33h)", "         ", "Set to 60°C"},
    {reg::OperatingPoint[2], false, 60, "Remote2 Operating Point (35h)", "         ", "Set to 60°C"},
}};

// Writes the steps in order on the link; a step that fails leaves those after it undone.
void writeEasySetupSteps(RegisterAccess& link);

}  // namespace qx::app
