#pragma once

#include "Graphic.h"

#include <QByteArray>
#include <QSize>

#include <memory>

class QSvgRenderer;

namespace Vorlane {

// A vector picture: an SVG document drawn by Qt SVG. Its natural size is the document's size,
// rounded to whole pixels; drawing touches only what the document paints. Always transparent.
class TMetafile : public TGraphic
{
public:
    TMetafile();
    TMetafile(const TMetafile& other);
    ~TMetafile() override;

    int Width() const override { return FSize.width(); }
    int Height() const override { return FSize.height(); }

    void SetTransparent(bool value) override; // a metafile stays transparent
    // The application font, which text without a font of its own is drawn in. Every document
    // counts as drawing text: a nested document inside an inline image may, unseen from here.
    QString ApplicationState() const override;

    // Takes an SVG document, plain or gzip-compressed; throws EInvalidGraphic (keeping the old
    // one) if it does not parse or is too large. References to anything outside the document
    // are never followed.
    void LoadFromData(const QByteArray& document, const QString& name = QString());

    // Throws EInvalidGraphic when the drawing takes longer than SvgDrawingTime() (TimedDrawing.h):
    // it stops between elements, and what was drawn before stays on the painter.
    void Draw(QPainter& painter, const QRect& dest) override;
    void LoadFromFile(const QString& fileName) override;
    std::unique_ptr<TGraphic> Clone() const override;

protected:
    bool ChangesByItself() const override;

private:
    void Parse(const QByteArray& data, const QString& name);

    QByteArray FDocument;
    QString FName; // for messages
    QSize FSize;
    std::unique_ptr<QSvgRenderer> FRenderer;
};

} // namespace Vorlane
