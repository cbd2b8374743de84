#pragma once

// Small pictures, a recording control and a real parent for the control's tests.

#include "PelkVorlane2.h"

#include "Bitmap.h"
#include "Exception.h"
#include "Icon.h"
#include "Metafile.h"
#include "Picture.h"
#include "RasterImage.h"

#include "PixelBuffer.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorlane;

namespace VorlaneControlTest {

using Vorlane::PixelBuffer;
using Vorlane::PixelWord;

// An opaque picture whose every pixel names its column and row, so a pixel that lands in
// the wrong place shows it.
inline QRgb MarkerRgb(int col, int row)
{
    return qRgb((20 + 2 * col) & 0xFF, (30 + 3 * row) & 0xFF, 200);
}

inline QImage MarkedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            image.setPixel(col, row, MarkerRgb(col, row));
    return image;
}

inline std::unique_ptr<TBitmap> MarkedBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(MarkedImage(width, height));
    return bitmap;
}

// What the capture gives for an opaque pixel: its colour with alpha 255.
inline PixelWord WordOf(QRgb rgb)
{
    return Vorlane::MakePixel(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
}

// Hands the control a copy of graphic through a write of Picture.
inline void GivePicture(TVorlane& control, TGraphic* graphic)
{
    TPicture picture;
    picture.SetGraphic(graphic);
    control.SetPicture(&picture);
}

// The control with its protected steps in reach and a record of what happened.
class TRecordingVorlane : public TVorlane
{
public:
    using TVorlane::CanAutoSize;
    using TVorlane::GetPalette;
    using TVorlane::Loaded;
    using TVorlane::PictureProgress;
    using TVorlane::TVorlane;

    int Paints = 0;
    // Called after every Resize, with the control as it stands then.
    std::function<void(TRecordingVorlane&)> AfterResize;

    void Paint() override
    {
        ++Paints;
        TVorlane::Paint();
    }

protected:
    void Resize() override
    {
        TVorlane::Resize();
        if (AfterResize)
            AfterResize(*this);
    }
};

// Draws like a bitmap until armed; then its drawing fails, noting whether the control watched
// was painting at the time.
class TFailingGraphic : public TBitmap
{
public:
    TFailingGraphic() = default;
    TFailingGraphic(const TFailingGraphic& other) = default;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TFailingGraphic>(*this); }
    void Draw(QPainter& painter, const QRect& dest) override
    {
        if (Armed) {
            SeenPainting = Watched && Watched->Painting();
            throw EInvalidGraphicOperation(QStringLiteral("drawing failed"));
        }
        TBitmap::Draw(painter, dest);
    }
    static inline bool Armed = false;
    static inline bool SeenPainting = false;
    static inline const TVorlane* Watched = nullptr;
};

// A plain parent that paints one solid colour under the control.
class TSolidParent : public QWidget
{
public:
    explicit TSolidParent(QColor colour, int width = 160, int height = 140)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        resize(width, height);
    }
};

// The parent drawn with its children, as the screen would show it.
inline QImage RenderOf(QWidget& parent)
{
    QImage image(parent.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    parent.render(&image);
    return image;
}

// The exact blend in integers: (d (255 - A) + s A + 127) / 255 per byte, A = 0 keeping d.
inline QRgb Over(PixelWord p, QRgb background)
{
    const int a = Vorlane::AlphaOf(p);
    auto mix = [a](int d, int s) { return (d * (255 - a) + s * a + 127) / 255; };
    return qRgb(mix(qRed(background), Vorlane::RedOf(p)), mix(qGreen(background), Vorlane::GreenOf(p)),
                mix(qBlue(background), Vorlane::BlueOf(p)));
}

} // namespace VorlaneControlTest
