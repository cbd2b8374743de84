// Generates the demo's two pictures so that they can be rebuilt and changed
// without an image editor:
//   - a 128 x 128 icon, one 32-bit BGRA image with soft (partly transparent)
//     edges and a drop shadow;
//   - a 33 x 33 24-bit bitmap whose pure black pixels are the background
//     (the demo treats them as transparent).
// Both have a clear "up" so that turning them is visible.
//
// Usage: MakeArtwork ICON.ico LOGO.bmp
// Standard library only; reads no input.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Vec {
    double x, y;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double s)
{
    return {a.x * s, a.y * s};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
double length(Vec a)
{
    return std::sqrt(dot(a, a));
}

// Shapes are signed distance functions (negative inside), so rounding a
// shape is a subtraction and a soft shadow is a ramp over the distance.

double sdCircle(Vec p, Vec c, double r)
{
    return length(p - c) - r;
}

double sdRoundedBox(Vec p, Vec c, Vec half, double r)
{
    const Vec q{std::abs(p.x - c.x) - (half.x - r), std::abs(p.y - c.y) - (half.y - r)};
    const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0) - r;
}

// Exact distance to a simple polygon (any winding, concave allowed).
double sdPolygon(Vec p, const std::vector<Vec>& v)
{
    double d = dot(p - v[0], p - v[0]);
    double s = 1.0;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec e = v[j] - v[i];
        const Vec w = p - v[i];
        const double t = std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        const Vec b = w - e * t;
        d = std::min(d, dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

// Upward arrow: triangular head over a shaft, corners rounded by `round`.
// The outline is inset by `round` first so the final size matches the
// nominal one.
double sdArrow(Vec p, double cx, double tipY, double headHalf, double headBaseY, double shaftHalf, double bottomY,
               double round)
{
    const double r = round;
    // Insetting the slanted sides by r moves the tip down by r / sin(half
    // the tip angle), which is r / cos(slope of a side).
    const double slope = std::atan2(headBaseY - tipY, headHalf);
    const double tipDrop = r / std::cos(slope);
    const std::vector<Vec> outline{
        {cx, tipY + tipDrop},
        {cx + headHalf - r * 1.8, headBaseY - r},
        {cx + shaftHalf - r, headBaseY - r},
        {cx + shaftHalf - r, bottomY - r},
        {cx - shaftHalf + r, bottomY - r},
        {cx - shaftHalf + r, headBaseY - r},
        {cx - headHalf + r * 1.8, headBaseY - r},
    };
    return sdPolygon(p, outline) - r;
}

double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Premultiplied colour, 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba solid(double r, double g, double b, double alpha)
{
    return {r / 255.0 * alpha, g / 255.0 * alpha, b / 255.0 * alpha, alpha};
}

void over(Rgba& dst, const Rgba& src)
{
    const double k = 1.0 - src.a;
    dst = {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}

Rgba mix(const Rgba& a, const Rgba& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

double inside(double d)
{
    return d < 0.0 ? 1.0 : 0.0;
}

// ---------------------------------------------------------------- icon

constexpr int kIconSize = 128;
constexpr int kSub = 4; // kSub x kSub samples per pixel give the soft edges

const Vec kBadgeCentre{60.0, 61.0};
const Vec kBadgeHalf{51.0, 51.0};
constexpr double kBadgeRound = 24.0;
const Vec kDotCentre{104.0, 19.0};
constexpr double kDotRadius = 14.0;
const Vec kShadowOffset{3.0, 4.0};

double sdSilhouette(Vec p)
{
    return std::min(sdRoundedBox(p, kBadgeCentre, kBadgeHalf, kBadgeRound), sdCircle(p, kDotCentre, kDotRadius));
}

double sdIconArrow(Vec p)
{
    return sdArrow(p, kBadgeCentre.x, 22.0, 31.0, 62.0, 11.5, 100.0, 4.0);
}

// Colour of the icon at one sample point.
Rgba iconSample(Vec p)
{
    Rgba c;

    // Drop shadow of the whole silhouette, cast down and to the right.
    const double ds = sdSilhouette(p - kShadowOffset);
    over(c, solid(20, 10, 45, 0.55 * (1.0 - smoothstep(-2.0, 2.0, ds))));

    // Badge: teal top-left to violet bottom-right.
    const double db = sdRoundedBox(p, kBadgeCentre, kBadgeHalf, kBadgeRound);
    if (db < 0.0) {
        const double t = std::clamp(((p.x - 9.0) + (p.y - 10.0)) / 204.0, 0.0, 1.0);
        over(c, mix(solid(24, 200, 196, 1.0), solid(112, 56, 230, 1.0), t));
        // Gloss over the upper part, and a light rim just inside the edge.
        const double dg = sdCircle(p, {kBadgeCentre.x - 30.0, -60.0}, 112.0);
        over(c, solid(255, 255, 255, 0.16 * inside(dg)));
        over(c, solid(255, 255, 255, 0.22 * (smoothstep(-4.0, -2.5, db))));
        // The arrow's own soft shadow on the badge.
        const double das = sdIconArrow(p - Vec{2.0, 3.0});
        over(c, solid(30, 10, 70, 0.35 * (1.0 - smoothstep(-1.5, 2.5, das))));
    }

    // The arrow, warm white with a faint bottom tint.
    const double da = sdIconArrow(p);
    if (da < 0.0) {
        const double t = std::clamp((p.y - 22.0) / 78.0, 0.0, 1.0);
        over(c, mix(solid(255, 253, 240, 1.0), solid(255, 226, 200, 1.0), t));
    }

    // Orange dot on the top right corner, ringed in white so it stands off
    // the badge; it also breaks the left-right symmetry of the outline.
    const double dd = sdCircle(p, kDotCentre, kDotRadius);
    if (dd < 0.0) {
        over(c, solid(255, 255, 255, 1.0));
        const double di = sdCircle(p, kDotCentre, kDotRadius - 3.0);
        if (di < 0.0) {
            const double t = std::clamp((p.y - (kDotCentre.y - 11.0)) / 22.0, 0.0, 1.0);
            over(c, mix(solid(255, 196, 48, 1.0), solid(248, 84, 52, 1.0), t));
        }
    }
    return c;
}

struct Bgra {
    std::uint8_t b, g, r, a;
};

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::vector<Bgra> renderIcon()
{
    std::vector<Bgra> px(kIconSize * kIconSize);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            Rgba sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const Rgba s = iconSample({x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub});
                    sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
                }
            const double n = kSub * kSub;
            const std::uint8_t a = toByte(sum.a / n);
            Bgra& out = px[y * kIconSize + x];
            if (a == 0) {
                out = {0, 0, 0, 0};
            } else {
                // The file stores straight (not premultiplied) colour.
                out = {toByte(sum.b / sum.a), toByte(sum.g / sum.a), toByte(sum.r / sum.a), a};
            }
        }
    }
    return px;
}

// ---------------------------------------------------------------- logo

constexpr int kLogoSize = 33;

struct Rgb {
    std::uint8_t r, g, b;
};

// Logo colour at a sample point, or nothing outside the logo. Dark outline
// keeps it readable on light backgrounds; it is dark violet, never black,
// because black is the background key.
bool logoSample(Vec p, std::array<double, 3>& rgb)
{
    const double cx = 16.5;
    const double da = sdArrow(p, cx, 2.5, 12.5, 17.0, 4.5, 30.0, 1.2);
    const Vec dotC{26.5, 25.5};
    const double dd = sdCircle(p, dotC, 3.6);
    const double outline = 1.3;
    if (std::min(da, dd) >= outline)
        return false;
    rgb = {64, 28, 96};
    if (da < 0.0) {
        const double t = std::clamp((p.y - 3.0) / 27.0, 0.0, 1.0);
        rgb = {255, 226 - 120 * t, 64 - 24 * t};
    }
    if (dd < 0.0)
        rgb = {48, 212, 255};
    return true;
}

std::vector<Rgb> renderLogo()
{
    std::vector<Rgb> px(kLogoSize * kLogoSize, Rgb{0, 0, 0});
    for (int y = 0; y < kLogoSize; ++y) {
        for (int x = 0; x < kLogoSize; ++x) {
            std::array<double, 3> rgb{};
            // The outer edge is decided at the pixel centre: a colour key
            // cannot blend, so blending against black would leave a dark
            // fringe. Inside, the colours may blend with each other.
            if (!logoSample({x + 0.5, y + 0.5}, rgb))
                continue;
            std::array<double, 3> sum{};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    std::array<double, 3> s{64, 28, 96};
                    logoSample({x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub}, s);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += s[i];
                }
            const double n = kSub * kSub;
            auto ch = [&](int i) { return static_cast<std::uint8_t>(std::clamp(std::lround(sum[i] / n), 0L, 255L)); };
            px[y * kLogoSize + x] = {ch(0), ch(1), ch(2)};
        }
    }
    return px;
}

// ---------------------------------------------------------------- files

struct Writer {
    std::vector<std::uint8_t> bytes;
    void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

void infoHeader(Writer& w, int width, int height, int bits, std::uint32_t imageBytes)
{
    w.u32(40);
    w.u32(static_cast<std::uint32_t>(width));
    w.u32(static_cast<std::uint32_t>(height));
    w.u16(1); // planes
    w.u16(static_cast<unsigned>(bits));
    w.u32(0); // uncompressed
    w.u32(imageBytes);
    w.u32(2835); // 72 dpi
    w.u32(2835);
    w.u32(0);
    w.u32(0);
}

std::vector<std::uint8_t> encodeIco(const std::vector<Bgra>& px)
{
    const int n = kIconSize;
    const std::uint32_t xorBytes = n * n * 4;
    const std::uint32_t maskStride = ((n + 31) / 32) * 4;
    const std::uint32_t andBytes = maskStride * n;
    const std::uint32_t imageBytes = 40 + xorBytes + andBytes;

    Writer w;
    w.u16(0); // reserved
    w.u16(1); // icon
    w.u16(1); // one image
    w.u8(n);  // width, height (0 would mean 256)
    w.u8(n);
    w.u8(0); // no palette
    w.u8(0);
    w.u16(1);  // planes
    w.u16(32); // bits per pixel
    w.u32(imageBytes);
    w.u32(6 + 16); // image follows the directory

    // Height counts the colour image and the mask together.
    infoHeader(w, n, 2 * n, 32, xorBytes + andBytes);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const Bgra& p = px[y * n + x];
            w.u8(p.b);
            w.u8(p.g);
            w.u8(p.r);
            w.u8(p.a);
        }
    // Readers that ignore alpha fall back to the mask: set where nothing
    // at all is drawn.
    for (int y = n - 1; y >= 0; --y)
        for (std::uint32_t byte = 0; byte < maskStride; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(byte * 8) + bit;
                if (x >= n || px[y * n + x].a == 0)
                    bits |= 0x80u >> bit;
            }
            w.u8(bits);
        }
    return w.bytes;
}

std::vector<std::uint8_t> encodeBmp(const std::vector<Rgb>& px)
{
    const int n = kLogoSize;
    const std::uint32_t stride = (n * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = stride * n;
    Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(14 + 40 + imageBytes);
    w.u32(0);
    w.u32(14 + 40);
    infoHeader(w, n, n, 24, imageBytes);
    for (int y = n - 1; y >= 0; --y) { // bottom-up
        for (int x = 0; x < n; ++x) {
            const Rgb& p = px[y * n + x];
            w.u8(p.b);
            w.u8(p.g);
            w.u8(p.r);
        }
        for (std::uint32_t i = n * 3; i < stride; ++i)
            w.u8(0);
    }
    return w.bytes;
}

bool save(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "MakeArtwork: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeArtwork ICON.ico LOGO.bmp\n");
        return 2;
    }
    const std::vector<Bgra> icon = renderIcon();
    const std::vector<Rgb> logo = renderLogo();
    if (!save(argv[1], encodeIco(icon)) || !save(argv[2], encodeBmp(logo)))
        return 1;

    int opaque = 0, clear = 0, partial = 0;
    for (const Bgra& p : icon)
        (p.a == 255 ? opaque : p.a == 0 ? clear : partial)++;
    int black = 0;
    for (const Rgb& p : logo)
        black += (p.r == 0 && p.g == 0 && p.b == 0);
    std::printf("icon %dx%d: %d opaque, %d transparent, %d partly transparent\n", kIconSize, kIconSize, opaque, clear,
                partial);
    std::printf("logo %dx%d: %d black (background) pixels\n", kLogoSize, kLogoSize, black);
    return 0;
}
