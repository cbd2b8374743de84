#pragma once

#include "PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Vorlane {

// One pixel's straight colour and alpha from the picture drawn once over pure red
// (Rr, Gr, Br) and once over pure blue (Rb, Gb, Bb). Over a background K a channel
// comes out as a C + (1 - a) K, so the two reds differ by 255 - A, and the channels
// neither background touches (red and green over blue, blue over red) hold C * a.
//  - both captures equal: opaque, that colour;
//  - exactly the two bare backgrounds: undrawn, blendPixel;
//  - otherwise A = (Rb - Rr + 255) mod 256 and each colour is C * a * 255 / A,
//    saturated at 255. (Keeping only the low 8 bits of a quotient over 255 would turn
//    near-white edge pixels black.) An A of 0 explains no capture pair; it gives
//    blendPixel rather than dividing by zero.
PixelWord UnmixPixel(uint8_t Rr, uint8_t Gr, uint8_t Br, uint8_t Rb, uint8_t Gb, uint8_t Bb, PixelWord blendPixel);

// The whole recovery over two 24-bit captures of width x height pixels, rows top-down,
// three bytes a pixel in blue, green, red order, any stride (negative too). Gives a new
// bottom-up buffer, built from capture row height - 1 up to row 0. A side of 0 or over
// 65535, a missing capture or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer UnmixCaptures(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow,
                                        ptrdiff_t blueStride, int width, int height, PixelWord blendPixel);

// The band form, for captures drawn a band of rows at a time: rows top .. top + rows - 1 of out
// from the two captures of just those rows (their first rows at redTopRow and blueTopRow), out's
// width wide, bytesPerPixel 3 (24-bit) or 4 (32-bit, the fourth byte ignored), blue, green, red
// order. The same pixels as UnmixCaptures gives for those rows. False, out untouched, for rows
// outside out, a missing capture or another pixel size.
bool UnmixCaptureRows(const uint8_t* redTopRow, ptrdiff_t redStride, const uint8_t* blueTopRow, ptrdiff_t blueStride,
                      int bytesPerPixel, PixelBuffer& out, int top, int rows, PixelWord blendPixel);

// The form for a capture that cannot be drawn in bands, which then needs the memory of one
// buffer besides the two captures: out's own words hold the capture over red, 32 bits a pixel
// (blue, green, red, ignored), with the top row first in memory, unlike a buffer's rows. Each word
// becomes its recovered pixel and the rows are then put bottom-up, giving what UnmixCaptures
// gives. The capture over blue is out's size, 32 bits a pixel, rows top-down, any stride.
void UnmixOverRedCapture(PixelBuffer& out, const uint8_t* blueTopRow, ptrdiff_t blueStride, PixelWord blendPixel);

} // namespace Vorlane
