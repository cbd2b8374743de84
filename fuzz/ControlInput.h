#pragma once

// The layout of a control fuzz input, shared by the fuzz target and its seed maker: a
// sequence of operations on one control, each an opcode byte and its operands.
//
//   0  angle from SpecialAngles (1 byte)        1  angle as raw double bits (8 bytes)
//   2  angle int16 / 8 (2 bytes)                3  bounds: size indices w, h (2 bytes)
//   4  switches: bits Stretch, Proportional, Center, Transparent, CustomMapping,
//      AutoSize, IncrementalDisplay (1 byte)
//   5  blend colour: index, or raw 32 bits when the index is 255 (1 or 5 bytes)
//   6  picture: index into the prepared pictures, past them none (1 byte)
//   7  picture by path, a missing one when the index is past them (1 byte)
//   8  mapping handler: kind, parameter (2 bytes)
//   9  paint                                    10 align (1 byte)
//   11 visible (1 byte)
//
// Handler kinds: 0 none, 1 keep, 2 identity, 3 NaN, 4 specials from SpecialFloat by the
// parameter, 5 a value per pixel taken from the input's tail, 6 throws at call
// (parameter), 7 changes the control on its first call (parameter picks what), then
// identity.

#include "ByteReader.h"

#include <cmath>
#include <limits>

namespace VorlaneFuzz {

inline double SpecialAngle(uint8_t index)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double table[] = {std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN(),
                            inf,
                            -inf,
                            0.0,
                            -0.0,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            360,
                            -360,
                            720,
                            725.5,
                            -90,
                            45,
                            30,
                            90,
                            180,
                            270,
                            359.5,
                            -1e-20,
                            1e-20,
                            1e15 + 0.5,
                            9007199254740993.0,
                            1e20,
                            60,
                            0.5,
                            1,
                            89.999999999,
                            1e-300};
    constexpr int n = sizeof table / sizeof table[0];
    return table[index % n];
}

// Sides: small ones, zero, a negative one, and the 16-bit edge.
inline int SpecialSide(uint8_t index)
{
    const int table[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 105, 144, -3, 65535, 70000};
    return table[index % 16];
}

} // namespace VorlaneFuzz
