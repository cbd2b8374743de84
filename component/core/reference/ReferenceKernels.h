#pragma once

// The straightforward forms of the kernels, kept as plainly as they were first written
// (their taps read through the same edge rules, BilinearTaps.h). The public kernels run
// faster forms that must give the very same bits; the tests hold them to these. Built as
// the library vorlane_reference, which only the tests and the benchmarks link.

#include "Compositing.h"
#include "PixelBuffer.h"
#include "Rotation.h"
#include "TapBlend.h"

#include <cstddef>
#include <cstdint>

namespace Vorlane::Reference {

[[nodiscard]] PixelBuffer RotateBuffer(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                       uint16_t rotatedHeight, TapBlend blend,
                                       TurnCentres centres = TurnCentres::HalfSizes);

[[nodiscard]] PixelBuffer ScaleBuffer(const PixelBuffer& source, uint16_t displayWidth, uint16_t displayHeight,
                                      TapBlend blend);

void CompositePixel(PixelWord P, uint8_t* bgr);
void ComposeMapped(const PixelBuffer& mapped, const Surface& s);
void ComposeAt(const PixelBuffer& b, int originX, int originY, const Surface& s);

[[nodiscard]] PixelBuffer UnmixCaptures(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow,
                                        ptrdiff_t blueStride, int width, int height, PixelWord blendPixel);

} // namespace Vorlane::Reference
