#include "RasterImage.h"

#include "Exception.h"
#include "ImageDecoder.h"
#include "ImageGraphic.h"

#include <QFileInfo>
#include <QPainter>

namespace Vorlane {

TRasterImage::~TRasterImage() = default;

void TRasterImage::SetImage(const QImage& image)
{
    FImage = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Changed();
}

void TRasterImage::Draw(QPainter& painter, const QRect& dest)
{
    DrawImageGraphic(painter, dest.topLeft(), FImage, FTransparent);
}

bool TRasterImage::DrawnImage(QImage& image)
{
    image = ColorKeyedImage(FImage, FTransparent);
    return true;
}

void TRasterImage::LoadFromFile(const QString& fileName)
{
    const QByteArray data = ReadPictureFile(fileName);
    Progress(psStarting, 0, false, TRect{});
    // While a band is reported this graphic shows the rows decoded so far; what it held before
    // comes back afterwards, and stays if the decode fails.
    auto onBand = [this](const QImage& partial, int rowsDone, int percentDone) {
        struct TRestore
        {
            TRasterImage* Self;
            QImage Saved;
            ~TRestore()
            {
                Self->FImage = std::move(Saved);
                Self->MoveContentStamp();
            }
        } restore{this, std::move(FImage)};
        FImage = partial;
        MoveContentStamp();
        Progress(psRunning, uint8_t(percentDone), true, Rect(0, 0, partial.width(), rowsDone));
    };
    TDecodedImage decoded = DecodeRaster(data, fileName, onBand, QFileInfo(fileName).suffix().toLower().toLatin1());
    FImage = std::move(decoded.Image);
    SetPaletteFromLoad(decoded.Indexed);
    Progress(psEnding, 100, false, Rect(0, 0, FImage.width(), FImage.height()));
    Changed();
}

std::unique_ptr<TGraphic> TRasterImage::Clone() const
{
    return std::make_unique<TRasterImage>(*this);
}

} // namespace Vorlane
