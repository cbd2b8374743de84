#pragma once

#include "Graphic.h"
#include "VorlaneExport.h"

#include <QImage>

namespace Vorlane {

// A raster picture other than BMP: PNG, JPEG, GIF and the formats of Qt's image plugins. Holds the
// decoded pixels as QImage::Format_ARGB32 (straight alpha) or Format_RGB32 when opaque.
// With Transparent set, pixels of the bottom-left pixel's colour are not drawn, as for TBitmap.
class VORLANE_EXPORT TRasterImage : public TGraphic
{
public:
    TRasterImage() = default;
    TRasterImage(const TRasterImage& other) = default;
    ~TRasterImage() override;

    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }

    const QImage& Image() const { return FImage; }
    void SetImage(const QImage& image);

    void Draw(QPainter& painter, const QRect& dest) override;
    bool DrawnImage(QImage& image) override;
    void LoadFromFile(const QString& fileName) override;
    std::unique_ptr<TGraphic> Clone() const override;

private:
    QImage FImage;
};

} // namespace Vorlane
