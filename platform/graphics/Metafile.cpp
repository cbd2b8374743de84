#include "Metafile.h"

#include "Exception.h"
#include "ImageDecoder.h"
#include "SvgDocument.h"
#include "TimedDrawing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace Vorlane {

TMetafile::TMetafile()
{
    FTransparent = true;
}

TMetafile::TMetafile(const TMetafile& other)
    : TGraphic(other),
      FDocument(other.FDocument),
      FName(other.FName),
      FSize(other.FSize)
{
    if (!FDocument.isEmpty()) {
        TAllocationLimit limit; // for the inline images, which the renderer decodes again
        FRenderer = std::make_unique<QSvgRenderer>(FDocument);
    }
}

TMetafile::~TMetafile() = default;

void TMetafile::SetTransparent(bool)
{
}

QString TMetafile::ApplicationState() const
{
    return QGuiApplication::font().toString();
}

void TMetafile::LoadFromData(const QByteArray& document, const QString& name)
{
    Parse(document, name);
    Changed();
}

void TMetafile::Parse(const QByteArray& data, const QString& name)
{
    // The renderer is only ever given the self-contained form, so it reads nothing but the
    // document (a copy of this metafile included).
    const QByteArray document = SelfContainedSvg(data, name);
    auto renderer = std::make_unique<QSvgRenderer>();
    {
        TAllocationLimit limit; // the inline images are decoded by Qt's readers as they are parsed
        if (!renderer->load(document) || !renderer->isValid())
            ThrowDamaged(name, QStringLiteral("not a valid SVG document"));
    }
    const QSize size = renderer->defaultSize();
    // A document is drawn at its natural size whenever it is shown, so that size is held to
    // the same limits as decoded pixels; one without an area has nothing to draw.
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide || (size.width() > 0 && size.height() > 0))
        CheckPictureSize(name, size.width(), size.height());
    if (size.width() > 0 && size.height() > 0)
        CheckDashes(*renderer, size, name);
    // A document read on another thread is drawn and deleted on the application's: the renderer
    // of an animated one holds a timer, which belongs to one thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && renderer->thread() != app->thread())
        renderer->moveToThread(app->thread());
    FDocument = document;
    FName = name;
    FSize = size.isValid() ? size.expandedTo(QSize(0, 0)) : QSize(0, 0);
    FRenderer = std::move(renderer);
    MoveContentStamp();
}

bool TMetafile::ChangesByItself() const
{
    // An animated document draws another frame as time goes by.
    return FRenderer && FRenderer->animated();
}

void TMetafile::Draw(QPainter& painter, const QRect& dest)
{
    if (!FRenderer || FSize.isEmpty())
        return;
    const QRect area(dest.topLeft(), FSize);
    painter.save();
    // The document may paint beyond its own bounds; the picture ends at them.
    painter.setClipRect(area, Qt::IntersectClip);
    const std::chrono::milliseconds time = SvgDrawingTime();
    const bool drawn = RenderBefore(*FRenderer, painter, QRectF(area), std::chrono::steady_clock::now() + time);
    painter.restore();
    if (!drawn)
        ThrowTooLongToDraw(FName, time);
}

void TMetafile::LoadFromFile(const QString& fileName)
{
    const QByteArray data = ReadPictureFile(fileName, MaxSvgDocumentBytes);
    if (!Progress(psStarting, 0, false, TRect{}))
        return; // a handler replaced this graphic
    Parse(data, fileName);
    if (Progress(psEnding, 100, false, Rect(0, 0, FSize.width(), FSize.height())))
        Changed();
}

std::unique_ptr<TGraphic> TMetafile::Clone() const
{
    return std::make_unique<TMetafile>(*this);
}

} // namespace Vorlane
