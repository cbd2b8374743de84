#pragma once

// The layout of a mapping fuzz input, shared by the fuzz target and its seed maker.
//
//   byte 0, 1    source width and height, 1..64
//   byte 2, 3    client width and height, 0..96
//   bytes 4-7    the blend pixel
//   byte 8       flags: bit 0 fails the result's allocation, bit 1 takes the source
//                pixels from the input (otherwise a fixed pattern)
//   ...          the source pixels when bit 1 is set, 4 bytes each
//   the rest     handler answers, one record each, used in turn and from the start again
//                when they run out (so a short input still answers every call)
//
// An answer record is an opcode byte and its operands:
//   0  leave the proposal                      1  raw float bits for AX, AY (8 bytes)
//   2  two indices into SpecialFloats          3  proposal + (int16 / 256) on each axis
//   4  (AU, AV) + (int8 / 16) on each axis     5  a special AX and a raw AY (1 + 4 bytes)
//   6  throw when its operand byte is 0xA5     7+ as 0

#include "ByteReader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace VorlaneFuzz {

// Values a handler may plausibly hand back that sit on or near a decision of the
// resampler: its acceptance limits, the sign of zero, the float extremes, NaN.
// Indices past the end stand for the picture's own edges: W, H, W - 1, just below W...
inline float SpecialFloat(uint8_t index, int w, int h)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float table[] = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::signaling_NaN(),
        inf,
        -inf,
        0.0f,
        -0.0f,
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        static_cast<float>(1e300),
        1e30f,
        -1e30f,
        -1.0f,
        std::nextafter(-1.0f, 0.0f),
        -0.5f,
        0.5f,
        1.0f,
        2147483648.0f,
        -2147483648.0f,
        4294967296.0f,
        16777217.0f,
        65535.0f,
        65536.0f,
    };
    constexpr int n = sizeof table / sizeof table[0];
    if (index < n)
        return table[index];
    switch ((index - n) % 8) {
    case 0: return float(w);
    case 1: return float(h);
    case 2: return float(w - 1);
    case 3: return float(h - 1);
    case 4: return std::nextafter(float(w), 0.0f);
    case 5: return std::nextafter(float(h), 0.0f);
    case 6: return std::nextafter(float(w - 1), inf);
    default: return std::nextafter(float(h - 1), inf);
    }
}

struct MappingAnswer {
    uint8_t Op = 0;
    float X = 0, Y = 0;
    uint8_t A = 0, B = 0;
};

struct MappingInput {
    int SourceWidth = 1, SourceHeight = 1;
    int ClientWidth = 0, ClientHeight = 0;
    uint32_t Blend = 0;
    bool FailAllocation = false;
    std::vector<uint32_t> Pixels; // top row first, SourceWidth * SourceHeight words
    std::vector<MappingAnswer> Answers;
};

inline MappingInput ReadMappingInput(const uint8_t* data, size_t size)
{
    ByteReader r(data, size);
    MappingInput in;
    in.SourceWidth = r.Byte() % 64 + 1;
    in.SourceHeight = r.Byte() % 64 + 1;
    in.ClientWidth = r.Byte() % 97;
    in.ClientHeight = r.Byte() % 97;
    in.Blend = r.Word32();
    const uint8_t flags = r.Byte();
    in.FailAllocation = flags & 1;
    const size_t count = size_t(in.SourceWidth) * in.SourceHeight;
    in.Pixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        in.Pixels[i] = (flags & 2) ? r.Word32() : uint32_t(0xFF000000u | (i * 0x9E3779B1u >> 8));
    while (r.Left() > 0 && in.Answers.size() < 4096) {
        MappingAnswer a;
        a.Op = r.Byte() % 8;
        switch (a.Op) {
        case 1:
            a.X = r.RawFloat();
            a.Y = r.RawFloat();
            break;
        case 2:
            a.A = r.Byte();
            a.B = r.Byte();
            break;
        case 3:
            a.X = float(int16_t(r.Word16())) / 256.0f;
            a.Y = float(int16_t(r.Word16())) / 256.0f;
            break;
        case 4:
            a.X = float(int8_t(r.Byte())) / 16.0f;
            a.Y = float(int8_t(r.Byte())) / 16.0f;
            break;
        case 5:
            a.A = r.Byte();
            a.Y = r.RawFloat();
            break;
        case 6: a.A = r.Byte(); break;
        default: a.Op = 0; break;
        }
        in.Answers.push_back(a);
    }
    return in;
}

} // namespace VorlaneFuzz
