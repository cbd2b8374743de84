#pragma once

// The drawing the image-backed graphics (bitmaps, raster pictures, icons) share, with the colour
// key of their Transparent. Not installed: nothing documented needs it.

#include "Color.h"

#include <QImage>
#include <QPoint>

class QPainter;

namespace Vorlane {

// Draws image at topLeft with its own alpha; when keyed, pixels equal to the bottom-left one (ARGB)
// are left undrawn. Shared by the image-backed graphics.
void DrawImageGraphic(QPainter& painter, const QPoint& topLeft, const QImage& image, bool keyed);
// What DrawImageGraphic paints: image itself, or when keyed an ARGB32 copy with the key cleared.
QImage ColorKeyedImage(const QImage& image, bool keyed);
// The bottom-left pixel of image as a colour reference, clNone for an empty image.
TColor BottomLeftColor(const QImage& image);

} // namespace Vorlane
