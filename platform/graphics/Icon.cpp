#include "Icon.h"

#include "Exception.h"
#include "ImageDecoder.h"
#include "ImageGraphic.h"
#include "PngDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace Vorlane {

namespace {

// An image of an icon file may be a whole PNG file, whose size the directory cannot tell (256
// at most): its bytes, cut where the file ends, or nothing when the image is not a PNG. Such an
// image goes to the project's own PNG decoder, with its limits and its one message; Qt's icon
// reader would hand it to a PNG reader that prints libpng's complaints on stderr besides.
QByteArray EmbeddedPng(const QByteArray& data, int index)
{
    const qsizetype entry = 6 + qsizetype(index) * 16;
    if (index < 0 || data.size() < entry + 16)
        return QByteArray();
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = qFromLittleEndian<uint32_t>(p + entry + 8);
    const qsizetype offset = qFromLittleEndian<uint32_t>(p + entry + 12);
    if (offset >= data.size() || !IsPngData(data.mid(offset, 8)))
        return QByteArray();
    return data.mid(offset, std::min(size, data.size() - offset));
}

// Of all images in the file, the largest; among equals the deepest, so 32-bit alpha wins.
QImage DecodeIcon(const QByteArray& data, const QString& fileName)
{
    TDecodeShare share;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // imageCount() leaves the device where canRead() no longer finds the header; the count is
    // the test, and jumpToImage() below positions the reader.
    const int count = reader.imageCount();
    if (count <= 0)
        ThrowDamaged(fileName, QStringLiteral("not an icon file"));

    int best = -1;
    int64_t bestArea = -1;
    int bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            continue;
        const QSize size = reader.size();
        const int64_t area = size.isValid() ? int64_t(size.width()) * size.height() : 0;
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    if (best < 0 || !reader.jumpToImage(best))
        ThrowDamaged(fileName, QStringLiteral("the icon holds no readable image"));
    QImage image;
    // A PNG image is decoded as a PNG file is, not by Qt's reader: within the limits from its
    // own header (the directory cannot tell its size), its text and other chunks unread, and
    // a failure told once.
    if (const QByteArray png = EmbeddedPng(data, best); !png.isEmpty()) {
        image = DecodePng(png, fileName, nullptr).Image;
    } else {
        TAllocationLimit limit;
        if (!reader.read(&image))
            ThrowDamaged(fileName, reader.errorString());
    }
    CheckPictureSize(fileName, image.width(), image.height());
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\"").arg(fileName));
    return image;
}

} // namespace

TIcon::TIcon()
{
    FTransparent = true;
}

TIcon::~TIcon() = default;

int TIcon::Width() const
{
    if (FImage.isNull())
        return 0;
    return FDecoded ? FImage.width() : StandardIconSize;
}

int TIcon::Height() const
{
    if (FImage.isNull())
        return 0;
    return FDecoded ? FImage.height() : StandardIconSize;
}

uintptr_t TIcon::Handle()
{
    if (FImage.isNull())
        return 0;
    // Fetching the handle is what makes the icon report its own size; it is not an edit, so no
    // change is reported (the owner asks for it while it reads the size).
    if (!FDecoded) {
        FDecoded = true;
        MoveContentStamp();
    }
    return reinterpret_cast<uintptr_t>(this);
}

void TIcon::SetTransparent(bool)
{
}

void TIcon::SetImage(const QImage& image)
{
    FImage = image.convertToFormat(QImage::Format_ARGB32);
    FDecoded = true;
    Changed();
}

void TIcon::Draw(QPainter& painter, const QRect& dest)
{
    if (Handle() == 0)
        return;
    DrawImageGraphic(painter, dest.topLeft(), FImage, false);
}

bool TIcon::DrawnImage(QImage& image)
{
    image = Handle() == 0 ? QImage() : FImage;
    return true;
}

void TIcon::LoadFromFile(const QString& fileName)
{
    const QByteArray data = ReadPictureFile(fileName);
    if (!Progress(psStarting, 0, false, TRect{}))
        return; // a handler replaced this graphic
    FImage = DecodeIcon(data, fileName);
    FDecoded = false;
    MoveContentStamp();
    if (Progress(psEnding, 100, false, Rect(0, 0, FImage.width(), FImage.height())))
        Changed();
}

std::unique_ptr<TGraphic> TIcon::Clone() const
{
    return std::make_unique<TIcon>(*this);
}

} // namespace Vorlane
