#pragma once

// The row forms of the compositing: the scalar one (Compositing.cpp) and the AVX2 ones
// (CompositingAvx2.cpp), which give the same bytes. A row is count pixel words composed
// over count surface pixels of bytesPerPixel (3 or 4) bytes each.

#include "PixelWord.h"

#include <cstdint>

namespace Vorlane::Detail {

void ComposeRowScalar(const PixelWord* words, uint8_t* pixel, int count, int bytesPerPixel);

#if defined(__x86_64__)
// Only where KernelsUseAvx2().
void ComposeRow4Avx2(const PixelWord* words, uint8_t* pixel, int count);
void ComposeRow3Avx2(const PixelWord* words, uint8_t* pixel, int count);
#endif

} // namespace Vorlane::Detail
