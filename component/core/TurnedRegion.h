#pragma once

// Parts of the turned picture, for a face that shows only part of it: each pixel here is, bit for
// bit, the pixel the whole buffer holds at that place, and only the pixels asked for (and, when
// scaling, only the turned pixels the scaler reads for them) are worked out.

#include "PixelBuffer.h"
#include "Rotation.h"
#include "TapBlend.h"

namespace Vorlane {

// A rectangle of a buffer, rows counted from the top.
struct BufferRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// The pixels of RotateBuffer(source, angleRadians, rotatedWidth, rotatedHeight, blend, centres)
// inside rect, as a rect.Width x rect.Height buffer. A rect not wholly inside the box, an empty
// source or box, or a failed allocation give an empty buffer.
[[nodiscard]] PixelBuffer RotateRegion(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                       uint16_t rotatedHeight, TapBlend blend, TurnCentres centres, BufferRect rect);

// The pixels of ScaleBuffer(RotateBuffer(source, ...), displayWidth, displayHeight, blend)
// inside rect (of the displayed size), turning only the pixels the scaler reads for them. The
// same empty results as RotateRegion.
[[nodiscard]] PixelBuffer TurnAndScaleRegion(const PixelBuffer& source, double angleRadians, uint16_t rotatedWidth,
                                             uint16_t rotatedHeight, TapBlend blend, TurnCentres centres,
                                             uint16_t displayWidth, uint16_t displayHeight, BufferRect rect);

} // namespace Vorlane
