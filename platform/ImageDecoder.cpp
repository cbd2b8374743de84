#include "ImageDecoder.h"

#include "Exception.h"
#include "Graphic.h"
#include "JpegDecoder.h"
#include "PngDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace {

// Qt's plugins refuse images above a global limit (256 MB by default), which would turn away a
// 100-megapixel photo. Raise it to our own budget while a reader runs, and give the old one back.
class TAllocationLimitScope
{
public:
    TAllocationLimitScope() : FOld(QImageReader::allocationLimit())
    {
        const int budget = int(MaxDecodedBytes >> 20);
        if (FOld != 0 && FOld < budget)
            QImageReader::setAllocationLimit(budget);
    }
    ~TAllocationLimitScope() { QImageReader::setAllocationLimit(FOld); }
    TAllocationLimitScope(const TAllocationLimitScope&) = delete;
    TAllocationLimitScope& operator=(const TAllocationLimitScope&) = delete;

private:
    int FOld;
};

bool IsIndexedFormat(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// Qt's BMP reader turns away very large headers as unreadable; read the size ourselves so such a
// file is refused as too large, like every other format.
bool PeekBmpSize(const QByteArray& data, int64_t& width, int64_t& height)
{
    if (data.size() < 26 || !data.startsWith("BM"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(p + 14);
    if (headerSize == 12) {
        width = qFromLittleEndian<uint16_t>(p + 18);
        height = qFromLittleEndian<uint16_t>(p + 20);
        return true;
    }
    if (headerSize < 40)
        return false;
    width = qFromLittleEndian<int32_t>(p + 18);
    height = qFromLittleEndian<int32_t>(p + 22);
    height = height < 0 ? -height : height;  // negative: rows stored top-down
    return true;
}

} // namespace

QByteArray ReadPictureFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Cannot open picture file \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInvalidGraphic(QStringLiteral("Cannot read picture file \"%1\": %2").arg(fileName, file.errorString()));
    return data;
}

void ThrowDamaged(const QString& fileName, const QString& reason)
{
    throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is damaged: %2").arg(fileName, reason));
}

void CheckPictureSize(const QString& fileName, int64_t width, int64_t height)
{
    if (width > MaxPictureSide || height > MaxPictureSide)
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 x %3 pixels (at most %4 in "
                                             "either direction)")
                                  .arg(fileName)
                                  .arg(width)
                                  .arg(height)
                                  .arg(MaxPictureSide));
    if (width <= 0 || height <= 0)
        ThrowDamaged(fileName, QStringLiteral("the picture has no pixels (%1 x %2)").arg(width).arg(height));
    if (width * height * 4 > MaxDecodedBytes)
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 x %3 pixels would need %4 MiB "
                                             "(at most %5 MiB)")
                                  .arg(fileName)
                                  .arg(width)
                                  .arg(height)
                                  .arg(Vorlane::MebibytesRoundedUp(width * height * 4))
                                  .arg(MaxDecodedBytes >> 20));
}

QImage AllocatePicture(const QString& fileName, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        throw EInvalidGraphic(
            QStringLiteral("Not enough memory for picture file \"%1\" (%2 x %3 pixels)").arg(fileName).arg(width).arg(height));
    // Rows not yet decoded may be drawn during progress reports: never show stale memory.
    image.fill(0);
    return image;
}

int BandRows(int height)
{
    return std::max(1, (height + 31) / 32);
}

TDecodedImage DecodeWithQt(const QByteArray& data, const QString& fileName, const QByteArray& formatHint)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead() && !formatHint.isEmpty()) {
        buffer.seek(0);
        reader.setFormat(formatHint);
    }
    if (!reader.canRead())
        ThrowDamaged(fileName, QStringLiteral("not a picture in a known format"));

    int64_t bmpWidth = 0, bmpHeight = 0;
    if (PeekBmpSize(data, bmpWidth, bmpHeight) && bmpWidth > 0)
        CheckPictureSize(fileName, bmpWidth, bmpHeight);
    const QSize size = reader.size();
    if (size.isValid())
        CheckPictureSize(fileName, size.width(), size.height());
    // GIF stores palette indices only, though Qt hands its frames out in 32 bits. Other indexed
    // pictures show it in the decoded image's format: some of Qt's readers report the format
    // uninitialised when asked before a read.
    bool indexed = reader.format() == "gif";

    QImage image;
    {
        TAllocationLimitScope limit;
        if (!reader.read(&image))
            ThrowDamaged(fileName, reader.errorString());
    }
    CheckPictureSize(fileName, image.width(), image.height());
    indexed = indexed || IsIndexedFormat(image.format());

    TDecodedImage result;
    result.Image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.Image.isNull())
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\"").arg(fileName));
    result.Indexed = indexed;
    return result;
}

TDecodedImage DecodeRaster(const QByteArray& data, const QString& fileName, const TBandEvent& onBand,
                           const QByteArray& formatHint)
{
    if (IsPngData(data))
        return DecodePng(data, fileName, onBand);
    if (IsJpegData(data))
        return DecodeJpeg(data, fileName, onBand);
    return DecodeWithQt(data, fileName, formatHint);
}
