#pragma once

#include "Graphic.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

class QSvgRenderer;

namespace Vorlane {

// The text of a document, its filtered copy and the renderer's tree built from it are all held
// at once, so the text (plain or inflated from .svgz) gets a quarter of the budget.
inline constexpr qsizetype MaxSvgDocumentBytes = qsizetype(MaxDecodedBytes / 4);
// The decoded pixels of all inline images of a document, those of the documents nested in it
// included: the renderer holds them all while it draws.
inline constexpr int64_t MaxSvgInlineBytes = MaxDecodedBytes / 4;
// What drawing a document may cost, counted with every <use> expanded (a <use> of a group of
// 300 uses counts 300 times what they show), nested documents included: the elements drawn,
// and the points of their paths, polylines and polygons (one for each pair of coordinates).
inline constexpr int64_t MaxSvgElements = 1'000'000;
inline constexpr int64_t MaxSvgPathPoints = 1'000'000;
// And the dashes its dashed strokes are cut into (DashSegments), as it is drawn at its own size.
inline constexpr int64_t MaxSvgDashSegments = 1'000'000;
// Documents inside inline images inside documents, the outermost not counted.
inline constexpr int MaxSvgNesting = 4;

// True when the start of a file or inline image holds an SVG document: XML (after an
// optional byte-order mark and white space) or gzip-compressed data (.svgz).
bool IsSvgData(const QByteArray& start);

// An SVG document made safe to hand to the renderer: inflated when it is gzip-compressed (.svgz),
// never past the memory budget, and stripped of every element that refers to anything outside
// the document. Qt's renderer would follow such a reference on its own (an <image> naming a
// file, the document itself, a FIFO); the picture is only what the named file holds, so a
// reference to a fragment of the document itself (#id) is kept. An inline data: image is
// decoded here as a file would be (by its content, within the limits and a share of the budget
// that all inline images of the document take together; a nested document through this same
// filter and drawn at its own size) and given to the renderer again as a plain PNG; one that is
// damaged is left out, as the renderer would draw nothing for it. Refused before anything is
// drawn: a document past MaxSvgElements or MaxSvgPathPoints (a <use> that would draw itself
// counts nothing, as the renderer breaks such a loop), and documents nested deeper than
// MaxSvgNesting.
// Throws EInvalidGraphic naming fileName when the document is refused or not well-formed XML.
QByteArray SelfContainedSvg(const QByteArray& data, const QString& fileName);

// Refuses (EInvalidGraphic naming fileName, "too costly to draw") a document whose dashed strokes
// would be cut into more than MaxSvgDashSegments dashes when it is drawn at size; the renderer
// holds what SelfContainedSvg left of it.
void CheckDashes(QSvgRenderer& renderer, const QSize& size, const QString& fileName);

} // namespace Vorlane
