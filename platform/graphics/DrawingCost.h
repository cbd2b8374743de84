#pragma once

#include <QSize>

#include <cstdint>

class QSvgRenderer;

namespace Vorlane {

// The dashes that drawing a document at size cuts its dashed strokes into, found by drawing it
// once through a paint engine that only counts: for each dashed stroke its length over the
// length of its dash pattern, both in device pixels (a pattern is given in widths of the pen; a
// pen of no width, or a cosmetic one, is one pixel wide), each <use> as often as it is drawn.
// Qt's dasher and stroker work dash by dash, so a long self-crossing line with fine dashes costs
// millions of them while its points stay few. Saturates far above every limit.
int64_t DashSegments(QSvgRenderer& renderer, const QSize& size);

} // namespace Vorlane
