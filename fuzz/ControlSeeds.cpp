// Seeds for the control fuzz target: short scripts that reach each part of the control.

#include "ControlInput.h"
#include "SeedFiles.h"

#include <cstdio>

using namespace VorlaneFuzz;

namespace {

std::string Ops(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        PutByte(s, uint8_t(b));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    enum { Angle, RawAngle, SmallAngle, Bounds, Switches, Blend, Picture, PicturePath, Handler, Paint, Align, Visible };
    std::vector<std::string> seeds = {
        // A picture turned by 45 degrees, centred, painted.
        Ops({Picture, 0, Switches, 4, Angle, 18, Paint}),
        // Every special angle in turn on an icon, with a paint after each few.
        Ops({Picture, 2,  Angle, 0,  Angle, 2,  Angle, 3,     Paint, Angle, 5,  Angle, 6,  Angle, 8, Paint,
             Angle,   10, Angle, 12, Angle, 24, Paint, Angle, 26,    Angle, 27, Angle, 28, Paint}),
        // Stretch and Proportional over sizes from nothing to the 16-bit edge.
        Ops({Picture, 1,  Switches, 3, Bounds, 0,      5,  0, 0, Paint, Bounds, 13, 4, 0, 0, Paint,
             Bounds,  14, 1,        0, 0,      Bounds, 15, 1, 0, 0,     Bounds, 3,  3, 0, 0, Paint}),
        // The mapping with each kind of handler.
        Ops({Picture, 3, Handler, 2, 0, Switches, 16,      Paint, Handler, 3,       0, Bounds, 8,    9,
             0,       0, Handler, 4, 7, Paint,    Handler, 5,     0,       Handler, 1, 0,      Paint}),
        // A throwing handler, then one that changes the control while it maps.
        Ops({Picture, 0, Switches, 16, Handler, 6,       5, Bounds, 9,       9, 0, 0,       Handler, 7, 0,    Handler,
             7,       1, Handler,  7,  3,       Handler, 7, 4,      Handler, 7, 5, Handler, 7,       7, Paint}),
        // AutoSize across pictures and angles, a zero-sided picture, a missing file.
        Ops({Switches, 32,          Picture, 6,       Angle, 19,    Picture, 5,     Angle,   18, PicturePath,
             7,        PicturePath, 99,      Picture, 4,     Angle, 20,      Paint, Picture, 99, Paint}),
        // Blend colours, raw ones included, with Transparent and a hidden control.
        Ops({Picture, 0,  Blend, 1, Switches, 8,       Blend, 255,   0xFF,    0x00, 0x00,  0xFF, Blend, 5,     Blend,
             255,     15, 0,     0, 0xFF,     Visible, 0,     Paint, Visible, 1,    Align, 5,    Paint, Align, 0}),
    };
    std::string raw = Ops({Picture, 7, RawAngle});
    PutDouble(raw, 1e-310);
    raw += Ops({RawAngle});
    PutDouble(raw, -1e300);
    raw += Ops({SmallAngle, 0x40, 0xFF, Paint});
    seeds.push_back(raw);
    return WriteSeeds(argv[1], seeds);
}
