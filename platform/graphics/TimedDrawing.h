#pragma once

#include <QRectF>

#include <chrono>

class QPainter;
class QString;
class QSvgRenderer;

namespace Vorlane {

// How long drawing one document may take: a document within every count can still draw for long
// (a million elements that each fill the picture). Past it the drawing stops and is refused.
inline constexpr std::chrono::milliseconds DefaultSvgDrawingTime{10'000};
// The time allowed now; for tests, which set a short one (0 gives the default back).
std::chrono::milliseconds SvgDrawingTime();
void SetSvgDrawingTime(std::chrono::milliseconds time);

// Draws the document into bounds through painter, as renderer.render(&painter, bounds) does, the
// same pixels, but through a paint device of its own whose engine hands every call on to painter
// and looks at the clock before each: once past deadline the calls left are skipped. The renderer
// draws a document element by element through its painter, so the drawing stops between
// elements (one element runs to its end: the counts of points and dashes bound that). False when
// it stopped; painter then holds what was drawn before. painter's state is left as it was.
bool RenderBefore(QSvgRenderer& renderer, QPainter& painter, const QRectF& bounds,
                  std::chrono::steady_clock::time_point deadline);

// EInvalidGraphic: the picture file took longer than time to draw.
[[noreturn]] void ThrowTooLongToDraw(const QString& fileName, std::chrono::milliseconds time);

} // namespace Vorlane
