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
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorlane {

namespace {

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
    height = height < 0 ? -height : height; // negative: rows stored top-down
    return true;
}

// Qt's GIF reader draws every frame on the logical screen and turns away a screen over its
// allocation limit as unreadable; the screen is what must fit.
bool PeekGifScreen(const QByteArray& data, int64_t& width, int64_t& height)
{
    if (data.size() < 10 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a")))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    width = qFromLittleEndian<uint16_t>(p + 6);
    height = qFromLittleEndian<uint16_t>(p + 8);
    return true;
}

// libtiff, under Qt's TIFF reader, prints its warnings and errors straight to standard error,
// before and besides the one message a failure gives. Once the reader has loaded it, its
// handlers are set to none: what matters reaches us through the reader's own error.
void QuietTiffLibrary()
{
    static std::atomic<bool> done{false}; // pictures may be decoded on several threads
    if (done)
        return;
    for (const char* name : {"libtiff.so.6", "libtiff.so.5"}) {
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            continue;
        using THandler = void (*)(const char*, const char*, va_list);
        using TSetHandler = THandler (*)(THandler);
        for (const char* setter : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"})
            if (auto set = reinterpret_cast<TSetHandler>(dlsym(library, setter)))
                set(nullptr);
        dlclose(library); // only drops the reference dlopen added
        done = true;
        return;
    }
}

} // namespace

namespace {

std::mutex gAllocationLimitMutex;
int gAllocationLimitHolders = 0;
int gAllocationLimitBefore = 0;

} // namespace

TAllocationLimit::TAllocationLimit()
{
    std::lock_guard lock(gAllocationLimitMutex);
    if (gAllocationLimitHolders++ > 0)
        return;
    gAllocationLimitBefore = QImageReader::allocationLimit();
    const int budget = int(MaxDecodedBytes >> 20);
    if (gAllocationLimitBefore != 0 && gAllocationLimitBefore < budget)
        QImageReader::setAllocationLimit(budget);
}

TAllocationLimit::~TAllocationLimit()
{
    std::lock_guard lock(gAllocationLimitMutex);
    if (--gAllocationLimitHolders == 0)
        QImageReader::setAllocationLimit(gAllocationLimitBefore);
}

namespace {

// Opens fileName for reading as a picture file only. A native path is opened without blocking,
// so a FIFO cannot hold the open up, and checked on the open descriptor, so what is read is
// what was checked: devices (/dev/zero, /dev/urandom), FIFOs and folders never end or hold no
// picture, and only a regular file is one.
void OpenPictureFile(QFile& file, const QString& fileName)
{
    const auto cannotOpen = [&](const QString& reason) {
        return EInvalidGraphic(QStringLiteral("Cannot open picture file \"%1\": %2").arg(fileName, reason));
    };
    file.setFileName(fileName);
    if (QFileInfo(fileName).isNativePath()) {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw cannotOpen(qt_error_string(errno));
        struct stat status {
        };
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw cannotOpen(QStringLiteral("not a regular file"));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw cannotOpen(file.errorString());
        }
    } else if (!file.open(QIODevice::ReadOnly)) {
        throw cannotOpen(file.errorString());
    }
}

// Reads from file until its end or until more than maxBytes have come; true when it ended.
bool ReadUpTo(QFile& file, const QString& fileName, int64_t maxBytes, QByteArray& data)
{
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0)
            throw EInvalidGraphic(
                QStringLiteral("Cannot read picture file \"%1\": %2").arg(fileName, file.errorString()));
        if (got == 0)
            return true;
        if (data.size() + got > maxBytes) {
            data.append(chunk, qsizetype(maxBytes - data.size()));
            return false;
        }
        data.append(chunk, got);
    }
}

} // namespace

QByteArray ReadPictureFile(const QString& fileName, int64_t maxBytes)
{
    QFile file;
    OpenPictureFile(file, fileName);
    // Checked before reading, so a huge (or sparse) file costs no memory; one that grows while
    // it is read stops at the limit.
    const auto tooLarge = [&](int64_t bytes) {
        return EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 bytes (at most %3 MiB)")
                                   .arg(fileName)
                                   .arg(bytes)
                                   .arg(maxBytes >> 20));
    };
    if (file.size() > maxBytes)
        throw tooLarge(file.size());
    QByteArray data;
    data.reserve(file.size());
    if (!ReadUpTo(file, fileName, maxBytes, data))
        throw tooLarge(maxBytes + 1);
    return data;
}

QByteArray ReadPictureFileStart(const QString& fileName, qsizetype bytes)
{
    QFile file;
    OpenPictureFile(file, fileName);
    QByteArray data;
    ReadUpTo(file, fileName, bytes, data);
    return data;
}

void ThrowDamaged(const QString& fileName, const QString& reason)
{
    throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is damaged: %2").arg(fileName, reason));
}

namespace {

// What a decode on this thread may take, when less than the budget (see TPictureAllowance).
thread_local int64_t tAllowedBytes = MaxDecodedBytes;
thread_local const char* tAllowanceFor = nullptr;

} // namespace

TPictureAllowance::TPictureAllowance(int64_t bytes, const char* sharedBy)
    : FBytesBefore(tAllowedBytes),
      FSharedByBefore(tAllowanceFor)
{
    if (bytes < tAllowedBytes) {
        tAllowedBytes = std::max<int64_t>(bytes, 0);
        tAllowanceFor = sharedBy;
    }
}

TPictureAllowance::~TPictureAllowance()
{
    tAllowedBytes = FBytesBefore;
    tAllowanceFor = FSharedByBefore;
}

namespace {

// The share of the decodes in flight (see TDecodeShare).
std::mutex gShareMutex;
std::condition_variable gShareReleased;
int64_t gShareHeld = 0;
// The outermost decode on this thread and what it holds.
thread_local int tDecodeDepth = 0;
thread_local int64_t tShareHeld = 0;

// Takes what this thread's decode needs for a width x height picture, beyond what it holds.
void TakeShare(const QString& fileName, int64_t width, int64_t height)
{
    const int64_t bytes = width * height * 4;
    if (tDecodeDepth == 0 || bytes <= tShareHeld)
        return;
    const int64_t more = bytes - tShareHeld;
    std::unique_lock lock(gShareMutex);
    if (tShareHeld == 0)
        gShareReleased.wait(lock, [&] { return gShareHeld + more <= MaxDecodedBytes; });
    if (gShareHeld + more > MaxDecodedBytes)
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 x %3 pixels would need %4 MiB "
                                             "(at most %5 MiB left of the memory budget of %6 MiB, which "
                                             "pictures read at the same time share)")
                                  .arg(fileName)
                                  .arg(width)
                                  .arg(height)
                                  .arg(MebibytesRoundedUp(bytes))
                                  .arg((MaxDecodedBytes - gShareHeld + tShareHeld) >> 20)
                                  .arg(MaxDecodedBytes >> 20));
    gShareHeld += more;
    tShareHeld = bytes;
}

} // namespace

TDecodeShare::TDecodeShare()
{
    ++tDecodeDepth;
}

TDecodeShare::~TDecodeShare()
{
    if (--tDecodeDepth > 0 || tShareHeld == 0)
        return;
    {
        std::lock_guard lock(gShareMutex);
        gShareHeld -= tShareHeld;
    }
    tShareHeld = 0;
    gShareReleased.notify_all();
}

int64_t TDecodeShare::BytesHeld()
{
    std::lock_guard lock(gShareMutex);
    return gShareHeld;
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
    if (width * height * 4 > tAllowedBytes) {
        const QString limit = tAllowanceFor ? QStringLiteral("%1 MiB left of what %2 may take")
                                                  .arg(tAllowedBytes >> 20)
                                                  .arg(QLatin1String(tAllowanceFor))
                                            : QStringLiteral("%1 MiB").arg(tAllowedBytes >> 20);
        throw EInvalidGraphic(QStringLiteral("Picture file \"%1\" is too large: %2 x %3 pixels would need %4 MiB "
                                             "(at most %5)")
                                  .arg(fileName)
                                  .arg(width)
                                  .arg(height)
                                  .arg(MebibytesRoundedUp(width * height * 4))
                                  .arg(limit));
    }
    TakeShare(fileName, width, height);
}

QImage AllocatePicture(const QString& fileName, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Not enough memory for picture file \"%1\" (%2 x %3 pixels)")
                                  .arg(fileName)
                                  .arg(width)
                                  .arg(height));
    // Rows not yet decoded may be drawn during progress reports: never show stale memory.
    image.fill(0);
    return image;
}

int BandRows(int height)
{
    return std::max(1, (height + 31) / 32);
}

namespace {

// An Apple icon holds its larger images as whole PNG files, which Qt's reader decodes with all
// their chunks: it gets them without the ancillary ones. Entries are a type and a length
// (header included), after the file's own type and length. Qt's reader trusts the lengths, and
// those a table of contents claims, so far as to allocate what they say: an entry that does not
// fit the file is damage, and the table of contents is left out (the reader walks the entries).
QByteArray IcnsWithPlainPngs(const QByteArray& data, const QString& fileName)
{
    if (data.size() < 8 || !data.startsWith("icns"))
        return data;
    QByteArray out = data.left(8);
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 8;
    for (; at + 8 <= data.size();) {
        const qsizetype length = qFromBigEndian<uint32_t>(p + at + 4);
        if (length < 8 || length > data.size() - at)
            ThrowDamaged(fileName, QStringLiteral("an icon entry runs past the end of the file"));
        if (data.mid(at, 4) == "TOC ") {
            at += length;
            continue;
        }
        const QByteArray payload = PngWithoutAncillaryChunks(data.mid(at + 8, length - 8));
        QByteArray header = data.mid(at, 8);
        qToBigEndian(uint32_t(payload.size() + 8), reinterpret_cast<uchar*>(header.data()) + 4);
        out += header + payload;
        at += length;
    }
    out += data.mid(at);
    qToBigEndian(uint32_t(out.size()), reinterpret_cast<uchar*>(out.data()) + 4);
    return out;
}

} // namespace

TDecodedImage DecodeWithQt(const QByteArray& data, const QString& fileName, const QByteArray& formatHint)
{
    TDecodeShare share;
    QBuffer buffer;
    buffer.setData(IcnsWithPlainPngs(data, fileName));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead() && !formatHint.isEmpty()) {
        buffer.seek(0);
        reader.setFormat(formatHint);
    }
    if (!reader.canRead())
        ThrowDamaged(fileName, QStringLiteral("not a picture in a known format"));
    // Qt's SVG reader would draw the document with none of our filters: it follows references
    // to other files. A document is read as a vector picture or not at all.
    if (reader.format().startsWith("svg"))
        ThrowDamaged(fileName, QStringLiteral("an SVG document, not a raster picture"));
    if (reader.format() == "tiff")
        QuietTiffLibrary();

    int64_t peekedWidth = 0, peekedHeight = 0;
    if ((PeekBmpSize(data, peekedWidth, peekedHeight) || PeekGifScreen(data, peekedWidth, peekedHeight))
        && peekedWidth > 0)
        CheckPictureSize(fileName, peekedWidth, peekedHeight);
    const QSize size = reader.size();
    if (size.isValid())
        CheckPictureSize(fileName, size.width(), size.height());
    // GIF stores palette indices only, though Qt hands its frames out in 32 bits. Other indexed
    // pictures show it in the decoded image's format: some of Qt's readers report the format
    // uninitialised when asked before a read.
    bool indexed = reader.format() == "gif";

    QImage image;
    // Qt's BMP reader leaves the pixels that an RLE stream skips as it found the memory. It
    // decodes into an image of the right size and format when given one, so it gets a cleared
    // one: a skipped pixel is index 0 (or zero), whatever the file says.
    if (reader.format() == "bmp" && size.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
        image = AllocatePicture(fileName, size.width(), size.height(), reader.imageFormat());
        if (image.format() == QImage::Format_Indexed8)
            image.setColorCount(256);
    }
    {
        TAllocationLimit limit;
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
    TDecodeShare share;
    if (IsPngData(data))
        return DecodePng(data, fileName, onBand);
    if (IsJpegData(data))
        return DecodeJpeg(data, fileName, onBand);
    return DecodeWithQt(data, fileName, formatHint);
}

} // namespace Vorlane
