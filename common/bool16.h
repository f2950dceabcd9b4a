// The 16-bit Boolean: True is -1, False is 0, and any other stored value is kept as it is
// (a stored 1 is "true" for a test but not equal to True).
#pragma once

#include <cstdint>

namespace qx {

struct Bool16 {
    static constexpr int16_t True = -1;
    static constexpr int16_t False = 0;

    int16_t raw = False;

    constexpr Bool16() = default;
    constexpr explicit Bool16(int16_t stored) : raw(stored) {}
    static constexpr Bool16 from(bool b) { return Bool16(b ? True : False); }

    constexpr bool isTrue() const { return raw == True; }
    constexpr explicit operator bool() const { return raw != 0; }
    constexpr Bool16 operator!() const { return Bool16(static_cast<int16_t>(~raw)); }
    friend constexpr bool operator==(Bool16 a, Bool16 b) { return a.raw == b.raw; }
};

inline constexpr Bool16 kTrue{Bool16::True};
inline constexpr Bool16 kFalse{Bool16::False};

}  // namespace qx
