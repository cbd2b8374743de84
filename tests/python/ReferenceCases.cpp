// The reference kernels on pictures the Python tests write, for the tests to hold the
// extension's results to. A picture file is a line "width height channels" and then the
// bytes, top row first, red, green, blue (and alpha), the layout NumPy arrays have.
//
//   vorlane_python_reference turn DEGREES pixel|specified R G B IN OUT
//   vorlane_python_reference scale WIDTH HEIGHT R G B IN OUT
//   vorlane_python_reference recover R G B OVER_RED OVER_BLUE OUT
//   vorlane_python_reference compose X Y PICTURE BACKGROUND OUT

#include "Geometry.h"
#include "ReferenceKernels.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorlane;

namespace {

struct Picture {
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    std::vector<uint8_t> Bytes;
};

Picture Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    Picture p;
    in >> p.Width >> p.Height >> p.Channels;
    in.get();
    p.Bytes.resize(size_t(p.Width) * p.Height * p.Channels);
    in.read(reinterpret_cast<char*>(p.Bytes.data()), std::streamsize(p.Bytes.size()));
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return p;
}

void Write(const char* path, const Picture& p)
{
    std::ofstream out(path, std::ios::binary);
    out << p.Width << ' ' << p.Height << ' ' << p.Channels << '\n';
    out.write(reinterpret_cast<const char*>(p.Bytes.data()), std::streamsize(p.Bytes.size()));
}

PixelBuffer ToBuffer(const Picture& p)
{
    PixelBuffer b = PixelBuffer::Allocate(p.Width, p.Height, false);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint8_t* s = &p.Bytes[(size_t(y) * p.Width + x) * p.Channels];
            b.Row(y)[x] = MakePixel(s[0], s[1], s[2], p.Channels == 4 ? s[3] : 255);
        }
    return b;
}

Picture FromBuffer(const PixelBuffer& b)
{
    Picture p{b.Width(), b.Height(), 4, {}};
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const PixelWord w = PixelAt(b, x, y);
            p.Bytes.insert(p.Bytes.end(), {RedOf(w), GreenOf(w), BlueOf(w), AlphaOf(w)});
        }
    return p;
}

// Blue, green, red, as the captures and surfaces of the core are laid out.
std::vector<uint8_t> Bgr(const Picture& p)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < p.Bytes.size(); i += p.Channels)
        out.insert(out.end(), {p.Bytes[i + 2], p.Bytes[i + 1], p.Bytes[i]});
    return out;
}

PixelWord Blend(char** rgb)
{
    return BlendPixelOf(
        MakePixel(uint8_t(std::atoi(rgb[0])), uint8_t(std::atoi(rgb[1])), uint8_t(std::atoi(rgb[2])), 0));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kernel = argc > 1 ? argv[1] : "";
    if (kernel == "turn" && argc == 9) {
        const Picture p = Read(argv[7]);
        const NormalizedAngles a = NormalizeAngle(std::strtod(argv[2], nullptr));
        const TurnCentres centres
            = std::string(argv[3]) == "pixel" ? TurnCentres::PixelCentres : TurnCentres::HalfSizes;
        const PixelBuffer turned
            = Reference::RotateBuffer(ToBuffer(p), a.AngleRadians, RotatedWidth(p.Width, p.Height, a.AngleRadians),
                                      RotatedHeight(p.Width, p.Height, a.AngleRadians), Blend(argv + 4), centres);
        Write(argv[8], FromBuffer(turned));
    } else if (kernel == "scale" && argc == 9) {
        const Picture p = Read(argv[7]);
        Write(argv[8],
              FromBuffer(Reference::ScaleBuffer(ToBuffer(p), uint16_t(std::atoi(argv[2])), uint16_t(std::atoi(argv[3])),
                                                Blend(argv + 4))));
    } else if (kernel == "recover" && argc == 8) {
        const Picture red = Read(argv[5]), blue = Read(argv[6]);
        const std::vector<uint8_t> r = Bgr(red), b = Bgr(blue);
        Write(argv[7],
              FromBuffer(Reference::UnmixCaptures(r.data(), red.Width * 3, b.data(), blue.Width * 3, red.Width,
                                                  red.Height, Blend(argv + 2))));
    } else if (kernel == "compose" && argc == 7) {
        const Picture picture = Read(argv[4]);
        Picture background = Read(argv[5]);
        // Red and blue exchanged in place: the surface is blue, green, red.
        for (size_t i = 0; i < background.Bytes.size(); i += background.Channels)
            std::swap(background.Bytes[i], background.Bytes[i + 2]);
        const Surface s{background.Bytes.data(), ptrdiff_t(background.Width) * background.Channels, background.Width,
                        background.Height, background.Channels};
        Reference::ComposeAt(ToBuffer(picture), std::atoi(argv[2]), std::atoi(argv[3]), s);
        for (size_t i = 0; i < background.Bytes.size(); i += background.Channels)
            std::swap(background.Bytes[i], background.Bytes[i + 2]);
        Write(argv[6], background);
    } else {
        std::fprintf(stderr, "usage: see the head of ReferenceCases.cpp\n");
        return 2;
    }
    return 0;
}
