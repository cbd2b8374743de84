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

namespace {

// Thrown from a band report to stop the decoder once a handler has destroyed the graphic.
struct TGraphicReplaced {
};

} // namespace

// A progress handler may give the picture's owner another picture, which destroys this graphic
// in the middle of its load. The load then stops where it is, returns as if it had ended, and
// touches nothing of the graphic again; the replacement is what the owner shows.
void TRasterImage::LoadFromFile(const QString& fileName)
{
    const QByteArray data = ReadPictureFile(fileName);
    if (!Progress(psStarting, 0, false, TRect{}))
        return;
    const std::shared_ptr<const bool> alive = Alive();
    // While a band is reported this graphic shows the rows decoded so far; what it held before
    // comes back afterwards, and stays if the decode fails.
    auto onBand = [this, &alive](const QImage& partial, int rowsDone, int percentDone) {
        struct TRestore {
            TRasterImage* Self;
            const bool& Alive;
            QImage Saved;
            ~TRestore()
            {
                if (!Alive)
                    return;
                Self->FImage = std::move(Saved);
                Self->MoveContentStamp();
            }
        } restore{this, *alive, std::move(FImage)};
        FImage = partial;
        MoveContentStamp();
        if (!Progress(psRunning, uint8_t(percentDone), true, Rect(0, 0, partial.width(), rowsDone)))
            throw TGraphicReplaced();
    };
    TDecodedImage decoded;
    try {
        decoded = DecodeRaster(data, fileName, onBand, QFileInfo(fileName).suffix().toLower().toLatin1());
    } catch (const TGraphicReplaced&) {
        return;
    }
    FImage = std::move(decoded.Image);
    SetPaletteFromLoad(decoded.Indexed);
    if (Progress(psEnding, 100, false, Rect(0, 0, FImage.width(), FImage.height())))
        Changed();
}

std::unique_ptr<TGraphic> TRasterImage::Clone() const
{
    return std::make_unique<TRasterImage>(*this);
}

} // namespace Vorlane
