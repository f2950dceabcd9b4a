// Rounding to integers and checked conversions. Half to even is the default everywhere;
// rounded down and halves away from zero are asked for by name.
#pragma once

#include <cstdint>

namespace qx {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); no range check.
double roundHalfEven(double value);
// Halves to even into a 16-bit integer; AutomationError Overflow outside -32768..32767, for NaN
// and for infinities.
int16_t toInt16(double value);
// Halves to even into a 32-bit integer; Overflow outside the 32-bit range.
int32_t toInt32(double value);
// Halves to even into a byte; Overflow outside 0..255.
uint8_t toByte(double value);
// The greatest integer not above the value (-2.5 -> -3).
double roundDown(double value);
// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
double roundHalfAway(double value);

}  // namespace qx
