#pragma once

#include "Graphic.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace Vorlane {

// Decoding of raster files into QImages, shared by the raster graphics. Every decoder reads the
// header first and refuses, before taking any pixel memory, a picture wider or higher than
// MaxPictureSide or one that would need more than MaxDecodedBytes (Graphic.h). All failures throw
// EInvalidGraphic with a message that names the file and the reason.

struct TDecodedImage {
    QImage Image;         // Format_ARGB32 (straight alpha) or Format_RGB32 when opaque
    bool Indexed = false; // the file stored palette indices
};

// Called after each band of a banded decode. The image is the one being filled: rows before
// rowsDone are final, the rest still zero. An interlaced picture reports rowsDone = height after
// each pass. The image must not be written by the callee.
using TBandEvent = std::function<void(const QImage& image, int rowsDone, int percentDone)>;

// The whole file, of at most maxBytes; throws when it is missing, not a regular file,
// unreadable or larger (a larger file is refused before it is read).
QByteArray ReadPictureFile(const QString& fileName, int64_t maxBytes = MaxDecodedBytes);

// At most the first `bytes` of the file, opened as ReadPictureFile opens it; to tell its kind.
QByteArray ReadPictureFileStart(const QString& fileName, qsizetype bytes);

// Throws unless a width x height picture at 4 bytes a pixel is within the limits (and within
// the allowance of this thread, if one is set).
void CheckPictureSize(const QString& fileName, int64_t width, int64_t height);

// While it lives, pictures decoded on this thread may take at most `bytes` (if less than what
// they may already take): for pictures that share a budget, such as the inline images of one
// document. `sharedBy` says who shares it, for the message ("a document's inline images").
class TPictureAllowance
{
public:
    TPictureAllowance(int64_t bytes, const char* sharedBy);
    ~TPictureAllowance();
    TPictureAllowance(const TPictureAllowance&) = delete;
    TPictureAllowance& operator=(const TPictureAllowance&) = delete;

private:
    int64_t FBytesBefore;
    const char* FSharedByBefore;
};

// Decodes running at the same time, on any threads of the process, share one budget for their
// pixels, MaxDecodedBytes: a decode holds the share of its largest picture, as CheckPictureSize()
// measures it, from that check until the decode ends, and one that cannot get its share waits
// until the decodes holding theirs are done. A decode that holds a share already (its picture
// turned out larger than first told, or a progress handler decodes another inside it) never
// waits, so no two decodes wait for each other: it fails with the budget's message instead.
// The share counts the decoded pixels; what a decoder takes besides (libjpeg's coefficients,
// within the budget with the pixels; the image Qt's readers give before its conversion to 32
// bits) is the allowance on top. Each decode function holds one of these while it runs; one
// inside another on the same thread is part of the outer one. A progress handler must not wait
// for a decode on another thread.
class TDecodeShare
{
public:
    TDecodeShare();
    ~TDecodeShare();
    TDecodeShare(const TDecodeShare&) = delete;
    TDecodeShare& operator=(const TDecodeShare&) = delete;

    // What the decodes of the process hold now, for tests and measurements.
    static int64_t BytesHeld();
};

// A zero-filled image of the given size and format, or EInvalidGraphic when memory is short.
QImage AllocatePicture(const QString& fileName, int width, int height, QImage::Format format);

// Chooses the decoder by content: PNG and JPEG decode in bands through libpng and libjpeg; every
// other format through Qt's image plugins (onBand is not called for them). `formatHint` (a file
// extension) helps Qt with formats that have no signature.
TDecodedImage DecodeRaster(const QByteArray& data, const QString& fileName, const TBandEvent& onBand,
                           const QByteArray& formatHint = QByteArray());

// Through Qt's image plugins only, with the same limits.
TDecodedImage DecodeWithQt(const QByteArray& data, const QString& fileName, const QByteArray& formatHint);

// Qt's plugins refuse images above a global limit (256 MB by default), which would turn away a
// 100-megapixel photo. Raises it to our own budget while a reader runs, and gives the old one back
// when the last reader ends: pictures may be decoded on several threads at once, and the limit is
// one for the whole process.
class TAllocationLimit
{
public:
    TAllocationLimit();
    ~TAllocationLimit();
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

// "Picture file "<name>" is damaged: <reason>"
[[noreturn]] void ThrowDamaged(const QString& fileName, const QString& reason);

// Rows per progress band for a picture of the given height.
int BandRows(int height);

} // namespace Vorlane
