/*
 * Works out how large a picture becomes once turned and how large it is then shown. Degrees are
 * normalised and turned into radians, the radians and the picture's sides give the turned box, and
 * that box with the client area gives the display size. Width and height come from separate
 * functions without shared state, so a matching pair needs the same arguments in both calls.
 */
#include "Geometry.h"

#include "Extended.h"
#include "PixelBuffer.h"

#include <cmath>
#include <numbers>

namespace Vorlane {

namespace {

int ClientSide(int side)
{
    return side < 0 ? 0 : (side > MaxPictureSide ? MaxPictureSide : side);
}

// Ceiling of the box side after the sum has been held in float: the float rounding
// makes the 1e-16 residues of sine and cosine at the quarter turns vanish.
uint16_t BoxSide(int a, int b, Extended factorA, Extended factorB)
{
    // At a quarter turn a 100 x 50 picture sums to about 50.000000000000006, which float stores as
    // 50; a ceiling taken before this cast would give 51.
    const float s = static_cast<float>(a * factorA + b * factorB);
    const float whole = std::trunc(s);
    const double side = double(whole) + (s != whole ? 1.0 : 0.0);
    // Written so that a NaN (from an angle that is not a number) also gives 0.
    return side <= MaxPictureSide ? static_cast<uint16_t>(side) : 0;
}

bool OutOfRange(int side)
{
    return side < 0 || side > MaxPictureSide;
}

struct Factors {
    float Fx;
    float Fy;
    bool ShrinkX;
    bool ShrinkY;
};

Factors ShrinkFactors(uint16_t rw, uint16_t rh, int cw, int ch, bool proportional)
{
    Factors f;
    f.ShrinkX = proportional && cw < rw;
    f.ShrinkY = proportional && ch < rh;
    // ShrinkX implies cw < rw with cw at least 0, so rw is never 0 in this division.
    f.Fx = f.ShrinkX ? static_cast<float>(static_cast<Extended>(cw) / rw) : 1.0f;
    f.Fy = f.ShrinkY ? static_cast<float>(static_cast<Extended>(ch) / rh) : 1.0f;
    return f;
}

} // namespace

NormalizedAngles NormalizeAngle(double degrees)
{
    // fmod is exact and keeps the sign of the dividend.
    const double r = std::fmod(degrees, 360.0);
    double normalized;
    if (r < 0.0)
        normalized = static_cast<double>(static_cast<Extended>(r) + Extended(360));
    else
        normalized = r == 0.0 ? 0.0 : r; // -0 becomes 0
    // Multiplies before dividing, all in Extended, and rounds to double once at the end.
    const double radians = static_cast<double>((kExtendedPi * normalized) / Extended(180));
    return {normalized, radians};
}

uint16_t RotatedWidth(int pictureWidth, int pictureHeight, double angleRadians)
{
    if (OutOfRange(pictureWidth) || OutOfRange(pictureHeight))
        return 0;
    const Extended a = angleRadians;
    return BoxSide(pictureWidth, pictureHeight, Abs(Cos(a)), Abs(Sin(a)));
}

uint16_t RotatedHeight(int pictureWidth, int pictureHeight, double angleRadians)
{
    if (OutOfRange(pictureWidth) || OutOfRange(pictureHeight))
        return 0;
    const Extended a = angleRadians;
    // Sine and cosine trade places compared with the width, so 100 x 50 at a quarter turn is 100
    // high.
    return BoxSide(pictureWidth, pictureHeight, Abs(Sin(a)), Abs(Cos(a)));
}

uint16_t DisplayWidth(uint16_t rotatedWidth, uint16_t rotatedHeight, int clientWidth, int clientHeight, bool stretch,
                      bool proportional)
{
    const int cw = ClientSide(clientWidth);
    const int ch = ClientSide(clientHeight);
    if (stretch)
        return static_cast<uint16_t>(cw);
    const Factors f = ShrinkFactors(rotatedWidth, rotatedHeight, cw, ch, proportional);
    // The height is the tighter fit here, so its factor scales the width too. A 400 x 200 box in a
    // 100 x 100 client has factors 0.25 and 0.5: the width skips this branch and takes the
    // client's 100, while DisplayHeight computes 200 * 0.25 = 50.
    if (f.Fx > f.Fy)
        return static_cast<uint16_t>(RoundToInt(rotatedWidth * static_cast<Extended>(f.Fy)));
    return static_cast<uint16_t>(f.ShrinkX ? cw : rotatedWidth);
}

uint16_t DisplayHeight(uint16_t rotatedWidth, uint16_t rotatedHeight, int clientWidth, int clientHeight, bool stretch,
                       bool proportional)
{
    const int cw = ClientSide(clientWidth);
    const int ch = ClientSide(clientHeight);
    if (stretch)
        return static_cast<uint16_t>(ch);
    const Factors f = ShrinkFactors(rotatedWidth, rotatedHeight, cw, ch, proportional);
    if (f.Fx < f.Fy)
        return static_cast<uint16_t>(RoundToInt(rotatedHeight * static_cast<Extended>(f.Fx)));
    // With equal factors neither function scales; each takes its client side, or the box side when
    // nothing shrinks.
    return static_cast<uint16_t>(f.ShrinkY ? ch : rotatedHeight);
}

} // namespace Vorlane
