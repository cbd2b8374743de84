// Seeds for the mapping fuzz target: one input per kind of answer a handler can give.

#include "MappingInput.h"
#include "SeedFiles.h"

#include <cstdio>

using namespace VorlaneFuzz;

namespace {

std::string Header(int w, int h, int cw, int ch, uint32_t blend, uint8_t flags)
{
    std::string s;
    PutByte(s, uint8_t(w - 1));
    PutByte(s, uint8_t(h - 1));
    PutByte(s, uint8_t(cw));
    PutByte(s, uint8_t(ch));
    PutWord32(s, blend);
    PutByte(s, flags);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::string> seeds;

    // A plain stretch: every proposal kept.
    seeds.push_back(Header(5, 4, 11, 7, 0x00336699u, 0));

    // Identity, with the source pixels given, some half transparent.
    {
        std::string s = Header(3, 2, 5, 4, 0x00FFFFFFu, 2);
        for (uint32_t p : {0xFF0000FFu, 0x80FF00FFu, 0x00000000u, 0xFFFFFFFFu, 0x7F102030u, 0x01FFFFFFu})
            PutWord32(s, p);
        PutByte(s, 4);
        PutByte(s, 0);
        PutByte(s, 0);
        seeds.push_back(s);
    }

    // Every special value on both axes, in turn.
    {
        std::string s = Header(4, 3, 9, 9, 0x00102030u, 0);
        for (int i = 0; i < 40; ++i) {
            PutByte(s, 2);
            PutByte(s, uint8_t(i));
            PutByte(s, uint8_t(39 - i));
        }
        seeds.push_back(s);
    }

    // NaN, infinities and the edges of acceptance as raw floats.
    {
        std::string s = Header(4, 3, 6, 6, 0, 0);
        const float values[][2] = {{-1.0f, 0.0f},      {4.0f, 0.0f},    {-0.5f, 0.0f}, {3.999f, 2.999f},
                                   {-0.999f, -0.999f}, {1e-45f, -0.0f}, {2.5f, 1.5f},  {1e38f, -1e38f}};
        for (const auto& v : values) {
            PutByte(s, 1);
            PutFloat(s, v[0]);
            PutFloat(s, v[1]);
        }
        PutByte(s, 5);
        PutByte(s, 0);
        PutFloat(s, 1.0f);
        seeds.push_back(s);
    }

    // Small offsets around the proposal and around (AU, AV).
    {
        std::string s = Header(7, 5, 20, 13, 0x00808080u, 0);
        PutByte(s, 3);
        PutWord16(s, uint16_t(-128));
        PutWord16(s, 64);
        PutByte(s, 4);
        PutByte(s, uint8_t(-8));
        PutByte(s, 8);
        PutByte(s, 3);
        PutWord16(s, 300);
        PutWord16(s, uint16_t(-300));
        seeds.push_back(s);
    }

    // A handler that throws part-way, a failed allocation, a zero client side, the largest sizes.
    {
        std::string s = Header(2, 2, 4, 4, 0, 0);
        PutByte(s, 0);
        PutByte(s, 0);
        PutByte(s, 6);
        PutByte(s, 0xA5);
        seeds.push_back(s);
    }
    seeds.push_back(Header(3, 3, 8, 8, 0, 1));
    seeds.push_back(Header(3, 3, 0, 8, 0, 0));
    seeds.push_back(Header(64, 64, 96, 96, 0x00FF00FFu, 0));
    return WriteSeeds(argv[1], seeds);
}
