// The source's capture, drawn a band at a time or into the source's own words, against the
// straightforward form: two whole bitmaps of the picture over red and blue, made 24-bit, recovered.

#include "AlphaRecovery.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "Metafile.h"
#include "RasterImage.h"
#include "SourceCapture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace Vorlane;

namespace {

// The reference result: the graphic is drawn over red and over blue, and alpha follows from how
// far the two differ. An opaque pixel is equal in both, an undrawn one is pure red in one and pure
// blue in the other. The red capture is passed first.
PixelBuffer StraightforwardCapture(TGraphic& graphic, PixelWord blendPixel)
{
    const int w = graphic.Width(), h = graphic.Height();
    TBitmap over[2];
    const TColor backgrounds[2] = {clRed, clBlue};
    for (int i = 0; i < 2; ++i) {
        // Colour and size are set before the fill, since ClipRect() has to cover the full bitmap,
        // and the fill comes before the drawing. The change to 24 bits is last, so the scan lines
        // read below are in that format.
        over[i].Canvas()->Brush()->SetColor(backgrounds[i]);
        over[i].SetWidth(w);
        over[i].SetHeight(h);
        over[i].Canvas()->FillRect(over[i].Canvas()->ClipRect());
        over[i].Canvas()->Draw(0, 0, &graphic);
        over[i].SetPixelFormat(TBitmap::pf24bit);
    }
    return UnmixCaptures(over[0].ScanLine(0), over[0].ScanLineStride(), over[1].ScanLine(0), over[1].ScanLineStride(),
                         w, h, blendPixel);
}

// Every alpha, colour and blending case at random, at a size of several capture bands.
QImage NoisyPicture(int width, int height)
{
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // About a quarter of the pixels get alpha 0, a quarter 255 and the rest a random
            // alpha. Colour bits stay random even under alpha 0.
            const uint32_t pick = rng() % 4;
            const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256;
            row[x] = (alpha << 24) | (rng() & 0xFFFFFFu);
        }
    }
    return image;
}

// The sizes are compared first, so memcmp runs only when one length fits both buffers.
bool SameWords(const PixelBuffer& a, const PixelBuffer& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height()
        && std::memcmp(a.Words(), b.Words(), a.WordCount() * sizeof(PixelWord)) == 0;
}

} // namespace

TEST(SourceCapture, GivesThePixelsOfTwoWholeCaptures)
{
    TRasterImage raster; // 1500 x 1700: two bands, the second a short one
    raster.SetImage(NoisyPicture(1500, 1700));
    TRasterImage keyed;
    keyed.SetImage(NoisyPicture(300, 200));
    keyed.SetTransparent(true);
    TMetafile vector;
    vector.LoadFromData("<svg xmlns='http://www.w3.org/2000/svg' width='301' height='257'>"
                        "<defs><linearGradient id='g'><stop offset='0' stop-color='#f80' stop-opacity='0.2'/>"
                        "<stop offset='1' stop-color='#08f'/></linearGradient></defs>"
                        "<circle cx='150' cy='120' r='110' fill='url(#g)'/>"
                        "<path d='M10 250 Q150 -40 290 250' stroke='#3c6' stroke-width='7' fill='none' "
                        "stroke-dasharray='9 4' opacity='0.6'/></svg>");
    TGraphic* graphics[] = {&raster, &keyed, &vector};
    for (TGraphic* graphic : graphics) {
        SCOPED_TRACE(std::to_string(graphic->Width()) + " x " + std::to_string(graphic->Height()));
        // The blend pixel is not 0, so pixels left undrawn carry a value that can be recognised.
        const PixelBuffer expected = StraightforwardCapture(*graphic, 0x00123456u);
        const PixelBuffer actual = CaptureGraphic(*graphic, graphic->Width(), graphic->Height(), 0x00123456u);
        // Two empty buffers would count as the same words.
        ASSERT_FALSE(expected.IsEmpty());
        EXPECT_TRUE(SameWords(actual, expected));
    }
}
