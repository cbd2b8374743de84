#pragma once

#include <QByteArray>
#include <QString>

namespace Vorlane {

// An SVG document made safe to hand to the renderer: inflated when it is gzip-compressed (.svgz),
// never past the memory budget, and stripped of every element that refers to anything outside
// the document. Qt's renderer would follow such a reference on its own (an <image> naming a
// file, the document itself, a FIFO); the picture is only what the named file holds, so
// an inline data: image is kept and a reference to a fragment of the document itself (#id) too.
// Throws EInvalidGraphic naming fileName when the document is too large or not well-formed XML.
QByteArray SelfContainedSvg(const QByteArray& data, const QString& fileName);

} // namespace Vorlane
