#include "TurnedImage.h"

#include "BufferImage.h"
#include "Color.h"
#include "Exception.h"
#include "MemoryBudget.h"
#include "PictureFile.h"
#include "PictureFilePrivate.h"
#include "PixelBuffer.h"
#include "RasterImage.h"
#include "Rotation.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTemporaryFile>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Vorlane {

// What shapes an item's frame: its settings and its size.
struct TFrameRequest {
    double Angle = 0;
    TurnedImage::FillMode Fill = TurnedImage::Pad;
    TColor Blend = 0;
    // A transparent blend colour: premultiplied rims (Blend is then 0).
    bool Premultiplied = false;
    bool Keyed = false;
    int Width = 0;
    int Height = 0;
    // The side has not been set, so the item takes the turned picture's: the engine is given that
    // at once, and the frame is placed right before the item has grown to it.
    bool FollowWidth = false;
    bool FollowHeight = false;
    // The implicit size is the square that holds the picture at every angle.
    bool Steady = false;
    bool operator==(const TFrameRequest&) const = default;
};

// A finished build: what the item shows, and how the picture's load went.
struct TTurnedFrame {
    uint64_t Builder = 0;
    uint64_t Request = 0;
    // Why the picture could not be shown (read or built); empty when it could.
    QString Error;
    // Why the turn these settings ask for could not be had (memory, the budget, a failed rebuild):
    // nothing is shown, the picture stays, and a change that can be turned shows it again.
    QString Refused;
    QSize SourceSize{0, 0};
    QSize TurnedSize{0, 0};
    int HoldingSide = 0;
    // Engine, buffer kind and build stamp; all 0 when nothing is shown.
    std::array<uint64_t, 3> Key{};
    QImage Image; // premultiplied; null when the buffer shown is empty
    QPoint Place;
    TRebuildCounters Counters;
};

// What a source gave to read: a file's name, bytes (a data: URL, a download) or an image (an
// image provider); or why there is none.
struct TSourceInput {
    QString FileName;
    QString Name; // what messages call it: the file's name, or the URL
    bool HasBytes = false;
    QByteArray Bytes;
    bool HasImage = false;
    QImage Image;
    QString Error;
    // sourceSize as set (-1: a side not set): the picture is brought to it once read.
    QSize SourceSize{-1, -1};
    // A file may be shared with other items that show it (TSharedRead).
    bool Cache = true;
    // Counts the pictures read, for the tests.
    std::shared_ptr<std::atomic<int>> Reads;
    bool Given() const { return !FileName.isEmpty() || HasBytes || HasImage; }
};

// Files read for items whose cache is on, shared while any of them shows one: a second item of
// the same source takes a copy of the picture read (for a raster picture its pixels are shared),
// and reads nothing. An entry goes with the last item that holds it. As on Image, a file changed
// on disk meanwhile is not read again.
struct TSharedRead {
    std::mutex Lock; // around copies taken from Picture, and Captures
    TPicture Picture;
    // The recovered source of the picture for each sourceSize, key and blend colour it was
    // captured with, while an engine holds it: the capture and alpha recovery are shared too.
    struct TCaptureKey {
        QSize SourceSize;
        bool Keyed = false;
        TColor Blend = 0;
        bool Premultiplied = false;
        bool operator==(const TCaptureKey&) const = default;
    };
    std::vector<std::pair<TCaptureKey, std::weak_ptr<const PixelBuffer>>> Captures;

    std::shared_ptr<const PixelBuffer> Capture(const TCaptureKey& key)
    {
        std::lock_guard<std::mutex> lock(Lock);
        for (const auto& [held, capture] : Captures)
            if (held == key)
                return capture.lock();
        return nullptr;
    }

    void KeepCapture(const TCaptureKey& key, const std::shared_ptr<const PixelBuffer>& capture)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Captures.erase(std::remove_if(Captures.begin(), Captures.end(),
                                      [&](const auto& entry) { return entry.first == key || entry.second.expired(); }),
                       Captures.end());
        Captures.emplace_back(key, capture);
    }

    static std::shared_ptr<TSharedRead> Find(const QString& fileName)
    {
        std::lock_guard<std::mutex> lock(TableLock());
        return Table().value(fileName).lock();
    }

    static std::shared_ptr<TSharedRead> Store(const QString& fileName, TPicture& read)
    {
        auto shared = std::make_shared<TSharedRead>();
        shared->Picture.TakeGraphic(read);
        std::lock_guard<std::mutex> lock(TableLock());
        auto& table = Table();
        for (auto it = table.begin(); it != table.end();)
            it = it->expired() ? table.erase(it) : std::next(it);
        table.insert(fileName, shared);
        return shared;
    }

private:
    static std::mutex& TableLock()
    {
        static std::mutex lock;
        return lock;
    }
    static QHash<QString, std::weak_ptr<TSharedRead>>& Table()
    {
        static QHash<QString, std::weak_ptr<TSharedRead>> table;
        return table;
    }
};

// One picture in one engine, and the pipeline steps the item runs on it. Build runs on one thread
// at a time: the GUI thread for a synchronous item, for an asynchronous one a pool thread that
// Run keeps busy for as long as the item asks for new frames. The engine's capture and turn are
// redone only when what they are made from changed.
class TurnedImageBuilder
{
public:
    // What to read at the first build, or why there is nothing (its Error).
    explicit TurnedImageBuilder(TSourceInput input)
        : FInput(std::move(input)),
          FFileName(FInput.Name),
          FError(FInput.Error)
    {
        static std::atomic<uint64_t> lastSerial{0};
        Serial = ++lastSerial;
    }

    // Overtaken: asked between the steps; a build told so stops and gives no frame. The first
    // build of a picture stops only when the picture is given up, so a load always lands.
    bool Build(const TFrameRequest& request, const std::function<bool()>& overtaken, TTurnedFrame& frame);

    // The pool thread's loop: builds the newest request until none is left or the item is gone.
    static void Run(const std::shared_ptr<TurnedImageBuilder>& self);

    uint64_t Serial = 0;
    // Set once a newer picture or the item's end makes this one useless.
    std::atomic<bool> Abandoned{false};
    // The newest request's serial, for the builds to see they are overtaken.
    std::atomic<uint64_t> Latest{0};

    // Shared with the pool thread, under Lock.
    std::mutex Lock;
    TFrameRequest Wanted;
    uint64_t Built = 0; // serial of the last request built
    bool Running = false;
    TurnedImage* Receiver = nullptr;

    // The item's picture before, for the pool thread to free before it reads this one.
    std::shared_ptr<TurnedImageBuilder> Previous;

private:
    // Reads the file and takes its picture into the engine; false when given up meanwhile.
    bool TakePicture();
    // Brings the picture taken to the size asked for, if any.
    void ApplySourceSize();
    // The steps for request; false when overtaken.
    bool Turn(const TFrameRequest& request, const std::function<bool()>& overtaken);
    void Forget() { FCaptured = FTurned = FScaled = false; }

    TurnEngine FEngine;
    TSourceInput FInput;
    // The read this picture was copied from, kept for other items while this one shows it.
    std::shared_ptr<TSharedRead> FShared;
    QString FFileName; // what messages call the source
    QString FError;
    bool FRead = false;
    bool FShown = false; // a frame of this picture has been built

    // What the engine's buffers were last built from.
    bool FCaptured = false;
    bool FCapturedKeyed = false;
    TColor FCapturedBlend = 0;
    bool FCapturedPremultiplied = false;
    bool FTurned = false;
    double FTurnedAngle = 0;
    bool FScaled = false;
    TurnedImage::FillMode FScaledFill = TurnedImage::Pad;
    QSize FScaledClient;

    // The last frame converted, given again while the buffer shown is the same build.
    std::array<uint64_t, 3> FFrameKey{};
    QImage FFrameImage;
};

// An item's pool work runs in one lane: one builder at a time, so pictures given up while another
// is read are never read at all, and two reads never hold their memory together. A builder
// submitted while the lane is busy waits as the next; a newer one takes its place.
struct TBuildLane {
    std::mutex Lock;
    bool Busy = false;
    std::shared_ptr<TurnedImageBuilder> Next;

    // False when there is no pool any more.
    static bool Submit(const std::shared_ptr<TBuildLane>& lane, std::shared_ptr<TurnedImageBuilder> builder);
    static void Drain(const std::shared_ptr<TBuildLane>& lane, std::shared_ptr<TurnedImageBuilder> builder);
};

namespace {

// The bytes of a data: URL (base64 or percent-encoded), or why there are none.
bool DataUrlBytes(const QUrl& url, QByteArray& bytes, QString& error)
{
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0) {
        error = QStringLiteral("a data: URL without a comma before its data");
        return false;
    }
    // Refused before it is decoded (and copied again) when its data alone is over the budget.
    if (encoded.size() - comma > MemoryBudgetBytes) {
        error = QStringLiteral("a data: URL larger than the memory budget of %1 MiB").arg(MemoryBudgetBytes >> 20);
        return false;
    }
    const QByteArray header = QByteArray::fromPercentEncoding(encoded.left(comma)).trimmed();
    const QByteArray data = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (header.toLower().endsWith(";base64")) {
        const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            error = QStringLiteral("a data: URL whose base64 cannot be decoded");
            return false;
        }
        bytes = *decoded;
    } else {
        bytes = data;
    }
    return true;
}

bool IsScheme(const QUrl& url, const char* scheme)
{
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

// A source that is read where it is: a file, a resource, a data: URL; false when it must be
// fetched (image provider, network). Shortens a data: URL for messages.
bool ReadInPlace(const QUrl& url, TSourceInput& input)
{
    if (IsScheme(url, "data")) {
        const QString text = url.toString();
        input.Name = text.size() > 40 ? text.left(37) + QStringLiteral("...") : text;
        QString why;
        if (DataUrlBytes(url, input.Bytes, why))
            input.HasBytes = true;
        else
            input.Error = QStringLiteral("%1: %2").arg(input.Name, why);
        return true;
    }
    if (url.isLocalFile())
        input.FileName = url.toLocalFile();
    else if (IsScheme(url, "qrc"))
        input.FileName = QLatin1Char(':') + url.path();
    else if (url.scheme().isEmpty())
        input.FileName = url.path();
    else
        return false;
    input.Name = input.FileName;
    return true;
}

// Runs work on a thread of Qt's global pool; false when there is none any more (the application
// is closing down).
bool RunOnPool(std::function<void()> work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return false;
    pool->start(std::move(work));
    return true;
}

// Why a buffer of this turn could not be had, in the words the command line uses for it.
QString RefusalMessage(const QString& name, const RefusedAllocation& refused)
{
    QString text = QStringLiteral("%1: a buffer of %2 x %3 pixels for this turn needs %4 MiB")
                       .arg(name)
                       .arg(refused.Width)
                       .arg(refused.Height)
                       .arg(MebibytesRoundedUp(refused.Bytes));
    if (refused.OverBudget)
        text += QStringLiteral(", over the memory budget of %1 MiB").arg(MemoryBudgetBytes >> 20);
    else
        text += QStringLiteral(", more memory than the system gives");
    return text;
}

} // namespace

// ---- The builder -----------------------------------------------------------------------------

bool TurnedImageBuilder::TakePicture()
{
    if (FRead)
        return true;
    try {
        // Read unless the source already failed. A PNG or JPEG read given up meanwhile stops at
        // its next band; other kinds run to their end and are let go at once.
        const auto givenUp = [this] { return Abandoned.load(); };
        PictureFile file;
        if (FError.isEmpty() && FInput.HasImage) {
            // An image provider's image, from the program itself: no bytes to read.
            QImage image = std::exchange(FInput.Image, QImage());
            FRead = true;
            if (image.isNull()) {
                FError = QStringLiteral("%1: the image provider gave no image").arg(FFileName);
            } else {
                TRasterImage raster;
                raster.SetImage(image);
                FEngine.Picture()->SetGraphic(&raster);
                ApplySourceSize();
            }
            return !Abandoned;
        }
        if (FError.isEmpty() && FInput.HasBytes) {
            // Bytes from a stranger go through the very reader a file does, within its limits
            // (kind told from the content, never by Qt's readers from a name).
            QTemporaryFile bytes(QDir::tempPath() + QStringLiteral("/vorlane-source-XXXXXX"));
            if (!bytes.open() || bytes.write(FInput.Bytes) != FInput.Bytes.size() || !bytes.flush()) {
                FError = QStringLiteral("%1: the picture could not be held for reading: %2")
                             .arg(FFileName, bytes.errorString());
            } else {
                FInput.Bytes = QByteArray();
                bytes.close();
                file = PictureFile::readUnlessStopped(bytes.fileName(), givenUp);
                if (FInput.Reads)
                    ++*FInput.Reads;
                if (!file.errorString().isEmpty())
                    FError = QString(file.errorString()).replace(bytes.fileName(), FFileName);
            }
        } else if (FError.isEmpty() && !FInput.FileName.isEmpty()) {
            if (FInput.Cache && (FShared = TSharedRead::Find(FInput.FileName))) {
                // Read already for another item: a copy of it, which for a raster picture shares
                // its pixels.
                FRead = true;
                {
                    std::lock_guard<std::mutex> lock(FShared->Lock);
                    FEngine.Picture()->Assign(&FShared->Picture);
                }
                ApplySourceSize();
                return !Abandoned;
            }
            file = PictureFile::readUnlessStopped(FInput.FileName, givenUp);
            if (FInput.Reads)
                ++*FInput.Reads;
        }
        if (Abandoned)
            return false;
        FRead = true;
        if (FError.isEmpty())
            FError = file.errorString();
        PictureFilePrivate* read = PictureFilePrivate::Of(file);
        if (!FError.isEmpty() || !read)
            return true;
        // Taken over, not copied: this is the only copy of what was read. A file read for the
        // cache is kept there, shared, while an item shows it.
        if (read->picture && FInput.Cache && !FInput.HasBytes && !FInput.FileName.isEmpty()) {
            FShared = TSharedRead::Store(FInput.FileName, *read->picture);
            std::lock_guard<std::mutex> lock(FShared->Lock);
            FEngine.Picture()->Assign(&FShared->Picture);
        } else if (read->picture) {
            FEngine.Picture()->TakeGraphic(*read->picture);
        } else if (!read->image.isNull()) {
            TRasterImage raster;
            raster.SetImage(read->image);
            FEngine.Picture()->SetGraphic(&raster);
        }
        ApplySourceSize();
    } catch (...) {
        // Out of memory, in the words a load gives.
        FRead = true;
        FError = QStringLiteral("%1: %2").arg(FFileName, ExceptionMessage(std::current_exception()));
        FEngine.Picture()->Assign(nullptr);
    }
    return !Abandoned;
}

// As Image: a side set alone scales the other with it; both set, the picture fits within them,
// keeping its aspect ratio. A vector picture is drawn at that size, larger or smaller; a raster
// one is only ever made smaller (smoothly). The picture then is that size, before it is turned.
void TurnedImageBuilder::ApplySourceSize()
{
    const QSize asked = FInput.SourceSize;
    TGraphic* graphic = FEngine.Picture()->Graphic();
    if ((asked.width() <= 0 && asked.height() <= 0) || !graphic)
        return;
    const int w = graphic->Width();
    const int h = graphic->Height();
    if (w <= 0 || h <= 0)
        return;
    const double byWidth = asked.width() > 0 ? double(asked.width()) / w : 0;
    const double byHeight = asked.height() > 0 ? double(asked.height()) / h : 0;
    double ratio = byWidth > 0 && byHeight > 0 ? std::min(byWidth, byHeight) : std::max(byWidth, byHeight);
    // A graphic that is not one image drawn as it is (a vector picture) is drawn at the size.
    QImage natural;
    const bool vector = !graphic->DrawnImage(natural);
    if (!vector)
        ratio = std::min(ratio, 1.0);
    const QSize size(std::max(1, int(std::lround(w * ratio))), std::max(1, int(std::lround(h * ratio))));
    if (size == QSize(w, h))
        return;
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || int64_t(size.width()) * size.height() * 4 > MemoryBudgetBytes) {
        FError = QStringLiteral("%1: sourceSize %2 x %3 is larger than the memory budget of %4 MiB allows")
                     .arg(FFileName)
                     .arg(size.width())
                     .arg(size.height())
                     .arg(MemoryBudgetBytes >> 20);
        FEngine.Picture()->Assign(nullptr);
        return;
    }
    QImage image;
    if (vector) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(double(size.width()) / w, double(size.height()) / h);
            graphic->Draw(painter, QRect(0, 0, w, h));
        }
    } else if (!natural.isNull()) {
        image = natural.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull()) {
        FError = QStringLiteral("%1: not enough memory for sourceSize %2 x %3")
                     .arg(FFileName)
                     .arg(size.width())
                     .arg(size.height());
        FEngine.Picture()->Assign(nullptr);
        return;
    }
    TRasterImage raster;
    raster.SetImage(image);
    FEngine.Picture()->SetGraphic(&raster);
}

bool TurnedImageBuilder::Turn(const TFrameRequest& request, const std::function<bool()>& overtaken)
{
    TurnEngine& engine = FEngine;
    engine.SetTransparent(request.Keyed);
    engine.SetBlendColor(request.Blend);
    engine.SetPremultipliedRims(request.Premultiplied);
    engine.SetCenter(true); // as Image's default alignment
    // As QQuickItem::rotation: about the pixel centres, so a quarter turn moves every pixel
    // unchanged.
    engine.SetCentres(TurnCentres::PixelCentres);
    const bool capture = !FCaptured || FCapturedKeyed != request.Keyed || FCapturedBlend != request.Blend
        || FCapturedPremultiplied != request.Premultiplied;
    if (capture) {
        Forget();
        // Captured and its alpha recovered on its own first, at angle 0 with nothing to scale, so
        // a build overtaken here stops before the turn; the turn below reuses the capture.
        engine.SetRotationAngle(0);
        engine.SetStretch(false);
        engine.SetProportional(false);
        // Another item of the same picture and settings may have captured it already.
        const TSharedRead::TCaptureKey key{FInput.SourceSize, request.Keyed, request.Blend, request.Premultiplied};
        const std::shared_ptr<const PixelBuffer> shared = FShared ? FShared->Capture(key) : nullptr;
        bool adopted = false;
        if (shared) {
            engine.PassTransparency();
            adopted = engine.AdoptSource(shared);
        }
        if (!adopted) {
            engine.Rebuild();
            if (FShared && engine.SharedSource())
                FShared->KeepCapture(key, engine.SharedSource());
        }
        FCaptured = true;
        FCapturedKeyed = request.Keyed;
        FCapturedBlend = request.Blend;
        FCapturedPremultiplied = request.Premultiplied;
        if (overtaken())
            return false;
    }
    // A positive angle turns clockwise on screen, as rotation does; the engine's angles turn
    // the other way.
    engine.SetRotationAngle(-request.Angle);
    engine.SetStretch(request.Fill == TurnedImage::Stretch);
    engine.SetProportional(request.Fill == TurnedImage::PreserveAspectFit);
    const int side = request.Steady ? engine.HoldingSide() : 0;
    const QSize client(request.FollowWidth ? (request.Steady ? side : engine.RotatedWidth()) : request.Width,
                       request.FollowHeight ? (request.Steady ? side : engine.RotatedHeight()) : request.Height);
    engine.SetClientSize(client.width(), client.height());
    if (FTurnedAngle != request.Angle)
        FTurned = FScaled = false;
    FTurnedAngle = request.Angle;
    if (engine.ScaledBufferWanted(engine.RotatedWidth(), engine.RotatedHeight())) {
        // Only the scaled picture is shown: only the turned pixels the scaler reads are turned.
        if (!FScaled || FScaledFill != request.Fill || FScaledClient != client) {
            FTurned = FScaled = false;
            engine.BuildScaledFromSource();
        }
        FScaled = true;
        FScaledFill = request.Fill;
        FScaledClient = client;
    } else if (!FTurned) {
        FScaled = false;
        engine.BuildRotatedBuffer();
        FTurned = true;
    }
    return !overtaken();
}

bool TurnedImageBuilder::Build(const TFrameRequest& request, const std::function<bool()>& overtaken,
                               TTurnedFrame& frame)
{
    if (!TakePicture())
        return false;
    const bool loading = !FShown;
    auto stop = [&] { return Abandoned || (!loading && overtaken()); };
    frame = TTurnedFrame();
    frame.Builder = Serial;
    try {
        // Refusals are counted per thread, and the build runs on this one.
        const uint64_t refusedBefore = LastRefusedAllocation().Count;
        if (!Turn(request, stop))
            return false;
        if (LastRefusedAllocation().Count != refusedBefore) {
            // Built again at the next request: the capture when it was refused, else the turn.
            FCaptured = !FEngine.SourceBuffer().IsEmpty();
            FTurned = FScaled = false;
            frame.Refused = RefusalMessage(FFileName, LastRefusedAllocation());
        }
        frame.TurnedSize = QSize(FEngine.RotatedWidth(), FEngine.RotatedHeight());
        frame.HoldingSide = FEngine.HoldingSide();
        frame.SourceSize = QSize(FEngine.PictureWidth(), FEngine.PictureHeight());
        const TShownBuffer shown = FEngine.ShownBuffer();
        if (shown.Kind == TShownBuffer::Nothing || !frame.Refused.isEmpty()) {
            FFrameKey = {};
            FFrameImage = QImage();
        } else {
            const std::array<uint64_t, 3> key{Serial, uint64_t(shown.Kind), shown.Stamp};
            if (key != FFrameKey) {
                FFrameImage = QImage(); // gone before the next takes its memory
                FFrameImage = BufferToPremultipliedImage(*shown.Buffer);
                FFrameKey = key;
                if (FFrameImage.isNull() && !shown.Buffer->IsEmpty()) {
                    FFrameKey = {};
                    frame.Refused = QStringLiteral("%1: not enough memory for a frame of %2 x %3 pixels")
                                        .arg(FFileName)
                                        .arg(shown.Buffer->Width())
                                        .arg(shown.Buffer->Height());
                }
            }
            frame.Place = QPoint(shown.X, shown.Y);
        }
        frame.Key = FFrameKey;
        frame.Image = FFrameImage;
    } catch (...) {
        // What the buffers hold is unknown now: the next build starts over.
        Forget();
        FFrameKey = {};
        FFrameImage = QImage();
        frame = TTurnedFrame();
        frame.Builder = Serial;
        const QString why = ExceptionMessage(std::current_exception());
        if (loading && FError.isEmpty()) {
            // A picture that cannot be built is a failed load, in the words a load gives; it is let
            // go, so nothing of it is shown.
            FError = QStringLiteral("%1: %2").arg(FFileName, why);
            FEngine.Picture()->Assign(nullptr);
        } else {
            frame.Refused = QStringLiteral("%1: %2").arg(FFileName, why);
        }
    }
    frame.Error = FError;
    if (!FError.isEmpty())
        frame.SourceSize = QSize(0, 0);
    frame.Counters = FEngine.RebuildCounters();
    FShown = true;
    return true;
}

void TurnedImageBuilder::Run(const std::shared_ptr<TurnedImageBuilder>& self)
{
    self->Previous.reset();
    for (;;) {
        TFrameRequest request;
        uint64_t serial = 0;
        {
            std::lock_guard<std::mutex> lock(self->Lock);
            if (self->Abandoned || self->Built == self->Latest) {
                self->Running = false;
                return;
            }
            request = self->Wanted;
            serial = self->Latest;
        }
        TTurnedFrame frame;
        if (!self->Build(
                request, [&] { return self->Latest != serial; }, frame))
            continue; // overtaken: round again for the newer request, or out when given up
        frame.Request = serial;
        std::lock_guard<std::mutex> lock(self->Lock);
        self->Built = serial;
        // Posted under the lock, so the item cannot go in between; a frame posted to an item that
        // goes before it arrives is dropped with the item's events.
        if (TurnedImage* receiver = self->Receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, frame = std::move(frame)] { receiver->receiveFrame(frame); },
                Qt::QueuedConnection);
        }
    }
}

bool TBuildLane::Submit(const std::shared_ptr<TBuildLane>& lane, std::shared_ptr<TurnedImageBuilder> builder)
{
    {
        std::lock_guard<std::mutex> lock(lane->Lock);
        if (lane->Busy) {
            lane->Next = std::move(builder);
            return true;
        }
        lane->Busy = true;
    }
    if (RunOnPool([lane, builder = std::move(builder)]() mutable { Drain(lane, std::move(builder)); }))
        return true;
    std::lock_guard<std::mutex> lock(lane->Lock);
    lane->Busy = false;
    return false;
}

void TBuildLane::Drain(const std::shared_ptr<TBuildLane>& lane, std::shared_ptr<TurnedImageBuilder> builder)
{
    for (;;) {
        TurnedImageBuilder::Run(builder);
        builder.reset(); // a picture given up goes before the next is read
        std::lock_guard<std::mutex> lock(lane->Lock);
        if (!lane->Next) {
            lane->Busy = false;
            return;
        }
        builder = std::move(lane->Next);
    }
}

// ---- The item --------------------------------------------------------------------------------

TurnedImage::TurnedImage(QQuickItem* parent)
    : QQuickItem(parent),
      m_lane(std::make_shared<TBuildLane>()),
      m_reads(std::make_shared<std::atomic<int>>(0))
{
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::smoothChanged, this, &QQuickItem::update);
    replaceBuilder(std::make_shared<TurnedImageBuilder>(TSourceInput()), false); // nothing to show
}

TurnedImage::~TurnedImage()
{
    cancelFetch();
    letGo(m_frame);
    letGo(m_retiredFrame);
    replaceBuilder(nullptr, false);
}

void TurnedImage::replaceBuilder(std::shared_ptr<TurnedImageBuilder> builder, bool async)
{
    if (m_builder) {
        std::lock_guard<std::mutex> lock(m_builder->Lock);
        m_builder->Receiver = nullptr;
        m_builder->Abandoned = true;
    }
    // A pool thread still at work holds the old builder, which goes with the thread's last step.
    // The buffers of an asynchronous item's picture are freed off the GUI thread even when none
    // is: by the next picture's pool thread before it reads (so the two are not held together),
    // or by a thread of their own.
    std::shared_ptr<TurnedImageBuilder> old = std::exchange(m_builder, std::move(builder));
    if (old && m_buildsAsync) {
        if (m_builder && async)
            m_builder->Previous = std::move(old);
        else
            RunOnPool([old = std::move(old)] {});
    }
    m_buildsAsync = async;
    if (m_builder)
        m_builder->Receiver = this;
}

// Freeing a frame of a large picture takes a while (its pages go back to the system). An
// asynchronous item keeps that off the GUI thread too; a synchronous one frees at once, which slows
// its next build less than a free running beside it (the two contend for the process's memory map).
void TurnedImage::letGo(QImage& frame)
{
    if (m_buildsAsync && !frame.isNull())
        RunOnPool([frame = std::move(frame)]() mutable { frame = QImage(); });
    frame = QImage();
}

QVariantMap TurnedImage::rebuildCounters() const
{
    return {{QStringLiteral("Source"), m_counters.Source},   {QStringLiteral("Captures"), m_counters.Captures},
            {QStringLiteral("Rotated"), m_counters.Rotated}, {QStringLiteral("Scaled"), m_counters.Scaled},
            {QStringLiteral("Mapped"), m_counters.Mapped},   {QStringLiteral("Invalidated"), m_counters.Invalidated},
            {QStringLiteral("Reads"), m_reads->load()}};
}

void TurnedImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged(m_source);
    if (isComponentComplete())
        load();
}

QSize TurnedImage::sourceSize() const
{
    return QSize(m_requestedSourceSize.width() != -1 ? m_requestedSourceSize.width() : m_sourceSize.width(),
                 m_requestedSourceSize.height() != -1 ? m_requestedSourceSize.height() : m_sourceSize.height());
}

void TurnedImage::setSourceSize(const QSize& size)
{
    if (size == m_requestedSourceSize)
        return;
    m_requestedSourceSize = size;
    Q_EMIT sourceSizeChanged(sourceSize());
    // Read again at the new size, as Image does.
    if (isComponentComplete() && !m_source.isEmpty())
        load();
}

void TurnedImage::resetSourceSize()
{
    setSourceSize(QSize(-1, -1));
}

void TurnedImage::setCache(bool cache)
{
    if (cache == m_cache)
        return;
    m_cache = cache;
    Q_EMIT cacheChanged(m_cache);
}

void TurnedImage::setSteadyImplicitSize(bool steady)
{
    if (steady == m_steadyImplicitSize)
        return;
    m_steadyImplicitSize = steady;
    Q_EMIT steadyImplicitSizeChanged(m_steadyImplicitSize);
    applyImplicitSize();
    scheduleRebuild(); // an item that follows its implicit size is placed in the new square
}

void TurnedImage::applyImplicitSize()
{
    if (m_steadyImplicitSize)
        setImplicitSize(m_holdingSide, m_holdingSide);
    else
        setImplicitSize(m_turnedSize.width(), m_turnedSize.height());
}

void TurnedImage::setAngle(double degrees)
{
    if (!std::isfinite(degrees) || degrees == m_angle)
        return;
    m_angle = degrees;
    Q_EMIT angleChanged(m_angle);
    scheduleRebuild();
}

void TurnedImage::setFillMode(FillMode mode)
{
    if (mode != Stretch && mode != PreserveAspectFit && mode != Pad) {
        qWarning("TurnedImage: fillMode %d is not supported; use Image.Pad, Image.Stretch or "
                 "Image.PreserveAspectFit",
                 int(mode));
        return;
    }
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged(m_fillMode);
    scheduleRebuild();
}

void TurnedImage::setBlendColor(const QColor& color)
{
    // The rim fades to transparent whatever the colour's alpha; only a fully transparent colour
    // (premultiplied rims, the default) means something of its own, and any one of them the same.
    QColor value = color.isValid() ? color.toRgb() : QColor(Qt::transparent);
    value = value.alpha() == 0 ? QColor(Qt::transparent) : QColor(value.rgb());
    if (value == m_blendColor)
        return;
    m_blendColor = value;
    Q_EMIT blendColorChanged(m_blendColor);
    scheduleRebuild();
}

void TurnedImage::setTransparentKey(bool keyed)
{
    if (keyed == m_transparentKey)
        return;
    m_transparentKey = keyed;
    Q_EMIT transparentKeyChanged(m_transparentKey);
    scheduleRebuild();
}

void TurnedImage::setAsynchronous(bool asynchronous)
{
    if (asynchronous == m_asynchronous)
        return;
    m_asynchronous = asynchronous;
    Q_EMIT asynchronousChanged(m_asynchronous);
}

void TurnedImage::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_source.isEmpty())
        load();
}

void TurnedImage::setStatus(Status status, const QString& error)
{
    const bool errorChanges = error != m_errorString;
    const bool statusChanges = status != m_status;
    m_errorString = error;
    m_status = status;
    if (errorChanges)
        Q_EMIT errorStringChanged(m_errorString);
    if (statusChanges)
        Q_EMIT statusChanged(m_status);
}

void TurnedImage::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged(m_progress);
}

void TurnedImage::load()
{
    cancelFetch();
    TSourceInput input;
    if (!m_source.isEmpty()) {
        QUrl url = m_source;
        if (url.isRelative()) {
            if (const QQmlContext* context = qmlContext(this))
                url = context->resolvedUrl(url);
        }
        if (!ReadInPlace(url, input)) {
            input.Name = url.toString();
            if (IsScheme(url, "image"))
                fetchFromProvider(url, input);
            else if (IsScheme(url, "http") || IsScheme(url, "https"))
                fetchFromNetwork(url);
            else
                input.Error = QStringLiteral("%1: only file:, qrc:, data:, image: and http(s): sources can be shown")
                                  .arg(url.toString());
            if (m_reply || m_response) {
                // Fetched meanwhile; what is shown stays until the picture is ready, as on an
                // asynchronous item.
                setProgress(0);
                setStatus(Loading, QString());
                return;
            }
        }
    }
    startBuilding(std::move(input));
}

void TurnedImage::startBuilding(TSourceInput input)
{
    input.SourceSize = m_requestedSourceSize;
    input.Cache = m_cache;
    input.Reads = m_reads;
    // A new engine for the new picture: the work still under way for the old one is of no use now.
    const bool async = m_asynchronous && input.Given() && input.Error.isEmpty();
    replaceBuilder(std::make_shared<TurnedImageBuilder>(std::move(input)), async);
    m_loading = true;
    if (!m_buildsAsync) {
        m_rebuildPending = false;
        rebuild();
        return;
    }
    // Built off the GUI thread; what is shown stays until the new picture is ready.
    setProgress(0);
    setStatus(Loading, QString());
    requestFrame();
}

void TurnedImage::cancelFetch()
{
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (QQuickImageResponse* response = std::exchange(m_response, nullptr)) {
        response->disconnect(this);
        response->cancel();
        response->deleteLater();
    }
}

void TurnedImage::fetchFromProvider(const QUrl& url, TSourceInput& input)
{
    const QQmlEngine* engine = qmlEngine(this);
    auto* provider = engine ? dynamic_cast<QQuickImageProvider*>(engine->imageProvider(url.host())) : nullptr;
    if (!provider) {
        input.Error
            = QStringLiteral("%1: no image provider \"%2\" is registered on the engine").arg(input.Name, url.host());
        return;
    }
    // As Image names it: everything after the provider's name.
    const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
    QSize size;
    input.HasImage = true;
    switch (provider->imageType()) {
    case QQmlImageProviderBase::Image: input.Image = provider->requestImage(id, &size, m_requestedSourceSize); break;
    case QQmlImageProviderBase::Pixmap:
        input.Image = provider->requestPixmap(id, &size, m_requestedSourceSize).toImage();
        break;
    case QQmlImageProviderBase::Texture: {
        std::unique_ptr<QQuickTextureFactory> factory(provider->requestTexture(id, &size, m_requestedSourceSize));
        input.Image = factory ? factory->image() : QImage();
        break;
    }
    case QQmlImageProviderBase::ImageResponse: {
        auto* async = dynamic_cast<QQuickAsyncImageProvider*>(provider);
        m_response = async ? async->requestImageResponse(id, m_requestedSourceSize) : nullptr;
        if (!m_response) {
            input.HasImage = false;
            input.Error = QStringLiteral("%1: the image provider gave no response").arg(input.Name);
            return;
        }
        const QString name = input.Name;
        // Finished may come from any thread; it is handled here.
        connect(
            m_response, &QQuickImageResponse::finished, this,
            [this, name, response = m_response] {
                if (response != m_response)
                    return;
                m_response = nullptr;
                response->deleteLater();
                TSourceInput given;
                given.Name = name;
                given.HasImage = true;
                const QString why = response->errorString();
                std::unique_ptr<QQuickTextureFactory> factory(why.isEmpty() ? response->textureFactory() : nullptr);
                if (factory)
                    given.Image = factory->image();
                else
                    given.Error = QStringLiteral("%1: %2").arg(name, why.isEmpty() ? QStringLiteral("no image") : why);
                startBuilding(std::move(given));
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        input.HasImage = false;
        input.Error = QStringLiteral("%1: the image provider gives pictures of a kind not shown").arg(input.Name);
    }
}

void TurnedImage::fetchFromNetwork(const QUrl& url)
{
    QQmlEngine* engine = qmlEngine(this);
    QNetworkAccessManager* manager = engine ? engine->networkAccessManager() : nullptr;
    if (!manager)
        return;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = manager->get(request);
    QNetworkReply* reply = m_reply;
    const QString name = url.toString();
    // Never more than the budget is held: a larger answer is given up as soon as it says so or
    // grows past it.
    auto tooLarge = [reply](qint64 bytes) {
        if (bytes <= MemoryBudgetBytes)
            return false;
        reply->setProperty("vorlaneTooLarge", true);
        reply->abort();
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply == m_reply && length.isValid())
            tooLarge(length.toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, tooLarge](qint64 received, qint64 total) {
        if (reply != m_reply || tooLarge(received) || tooLarge(total))
            return;
        if (total > 0)
            setProgress(double(received) / double(total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        reply->deleteLater();
        TSourceInput given;
        given.Name = name;
        if (reply->property("vorlaneTooLarge").toBool())
            given.Error = QStringLiteral("%1: the picture is larger than the memory budget of %2 MiB")
                              .arg(name)
                              .arg(MemoryBudgetBytes >> 20);
        else if (reply->error() != QNetworkReply::NoError)
            given.Error = QStringLiteral("%1: %2").arg(name, reply->errorString());
        else {
            given.HasBytes = true;
            given.Bytes = reply->readAll();
        }
        startBuilding(std::move(given));
    });
}

void TurnedImage::scheduleRebuild()
{
    m_rebuildPending = true;
    if (m_rebuilding)
        return; // the rebuild under way goes round once more
    // A hidden item turns nothing, nor one outside its window; it catches up when it is shown
    // (itemChange, buildWhenSeen).
    if (rebuildWaits())
        return;
    if (!window()) {
        rebuild();
        return;
    }
    // Built in the frame's polish, the frame would show it, but what the build changes there (the
    // texture, the implicit size) asks the software backend for one more frame after it. Built
    // once the events at hand are handled, before the frame begins, it costs that one frame. A
    // change made inside a frame (a layout's polish, pointer events handled at its start) is built
    // in the polish of that same frame. An asynchronous item only hands the request on: its
    // frame comes when the pool thread has built it, so a frame before that would show nothing new.
    if (!m_buildsAsync)
        polish();
    if (!m_rebuildPosted && !m_builtAheadOfFrame) {
        m_rebuildPosted = true;
        QMetaObject::invokeMethod(this, &TurnedImage::rebuildAheadOfFrame, Qt::QueuedConnection);
    }
}

bool TurnedImage::rebuildWaits()
{
    m_waitsOutside = false;
    if (m_loading)
        return false;
    if (!isVisible())
        return true;
    if (!outsideWindow())
        return false;
    m_waitsOutside = true;
    // A layout still places it by the size it would have in view, which may bring it there.
    followTurnedSize();
    return true;
}

// Nothing the item paints can reach the window: its rectangle, grown by as much as a frame may
// reach past it on any side (a turned picture larger than the item, at Pad, at any alignment),
// lies outside the window's content area or outside the clip of an ancestor (or its own).
bool TurnedImage::outsideWindow() const
{
    const QQuickWindow* shownIn = window();
    if (!shownIn)
        return false;
    const int side
        = std::max({m_holdingSide, m_turnedSize.width(), m_turnedSize.height(), m_frame.width(), m_frame.height()});
    const qreal dx = std::max<qreal>(0, side - width());
    const qreal dy = std::max<qreal>(0, side - height());
    const QRectF around(-dx, -dy, width() + 2 * dx, height() + 2 * dy);
    // Nothing to place yet (no size, nothing shown): the size may come from the build itself.
    if (around.isEmpty())
        return false;
    QRectF reach = mapRectToScene(around);
    reach &= QRectF(0, 0, shownIn->width(), shownIn->height());
    for (const QQuickItem* item = this; item && !reach.isEmpty(); item = item->parentItem())
        if (item->clip())
            reach &= item->mapRectToScene(item->clipRect());
    return reach.isEmpty();
}

// The turned size by the one geometry rule, as the next build will give it.
void TurnedImage::followTurnedSize()
{
    if (m_status != Ready || m_turnRefused || m_sourceSize.isEmpty())
        return;
    // The engine turns the other way (Turn).
    const auto [turnedWidth, turnedHeight]
        = TurnEngine::TurnedBox(m_sourceSize.width(), m_sourceSize.height(), -m_angle);
    m_turnedSize = QSize(turnedWidth, turnedHeight);
    applyImplicitSize();
}

void TurnedImage::buildWhenSeen()
{
    if (!m_waitsOutside || !m_rebuildPending || m_rebuilding || rebuildWaits())
        return;
    // This frame's polish has passed; built now, the frame about to be synchronised shows it.
    rebuild();
}

void TurnedImage::rebuildAheadOfFrame()
{
    m_rebuildPosted = false;
    if (!m_rebuildPending || !window() || rebuildWaits())
        return;
    m_builtAheadOfFrame = !m_buildsAsync;
    rebuild();
}

void TurnedImage::updatePolish()
{
    m_builtAheadOfFrame = false; // this frame shows it
    if (m_rebuildPending && !rebuildWaits())
        rebuild();
}

void TurnedImage::rebuild()
{
    if (m_buildsAsync) {
        m_rebuildPending = false;
        requestFrame();
        return;
    }
    // A new implicit size can resize the item, which asks for a rebuild from inside this one.
    if (m_rebuilding) {
        m_rebuildPending = true;
        return;
    }
    m_rebuilding = true;
    do {
        m_rebuildPending = false;
        TTurnedFrame frame;
        m_builder->Build(
            currentRequest(), [] { return false; }, frame);
        showFrame(frame);
    } while (m_rebuildPending);
    m_rebuilding = false;
}

TFrameRequest TurnedImage::currentRequest() const
{
    TFrameRequest request;
    request.Angle = m_angle;
    request.Fill = m_fillMode;
    request.Premultiplied = m_blendColor.alpha() == 0;
    request.Blend = request.Premultiplied ? 0 : FromQColor(m_blendColor);
    request.Keyed = m_transparentKey;
    request.Width = qMax(0, qRound(width()));
    request.Height = qMax(0, qRound(height()));
    request.FollowWidth = !widthValid();
    request.FollowHeight = !heightValid();
    request.Steady = m_steadyImplicitSize;
    return request;
}

void TurnedImage::requestFrame()
{
    const TFrameRequest request = currentRequest();
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_builder->Lock);
        if (m_builder->Latest != 0 && request == m_builder->Wanted)
            return; // asked for already
        m_builder->Wanted = request;
        ++m_builder->Latest;
        start = !m_builder->Running;
        m_builder->Running = true;
    }
    if (start && !TBuildLane::Submit(m_lane, m_builder)) {
        std::lock_guard<std::mutex> lock(m_builder->Lock);
        m_builder->Running = false;
    }
}

void TurnedImage::receiveFrame(const TTurnedFrame& frame)
{
    // From a picture given up since, or for settings changed since (unless it ends a load).
    if (frame.Builder != m_builder->Serial || (frame.Request != m_builder->Latest && !m_loading))
        return;
    showFrame(frame);
}

void TurnedImage::showFrame(const TTurnedFrame& frame)
{
    m_counters = frame.Counters;
    const bool newPicture = frame.Key != m_frameKey;
    if (frame.Key != m_frameKey) {
        m_frameKey = frame.Key;
        // The frame a texture may still show is kept until that texture has gone too (see
        // updatePaintNode); one never uploaded can go at once.
        if (m_buildsAsync && window() && m_retiredFrame.isNull())
            m_retiredFrame = std::move(m_frame);
        else
            letGo(m_frame);
        m_frame = frame.Image;
        m_uploadPending = true;
    }
    m_framePos = frame.Place;
    setPaintedSize(m_frame.isNull() ? QSize(0, 0) : m_frame.size());
    // A frame that shows what is drawn already, where it is drawn (built again for the size the
    // item took from the frame before), asks for no frame of its own: landing after that one was
    // drawn, it would draw the same picture once more.
    if (newPicture || paintedRect() != m_drawnRect)
        update();
    const bool loaded = m_loading;
    m_loading = false;
    if (loaded && frame.SourceSize != m_sourceSize) {
        m_sourceSize = frame.SourceSize;
        Q_EMIT sourceSizeChanged(sourceSize());
    }
    const bool refused = frame.Error.isEmpty() && !frame.Refused.isEmpty();
    // Nothing is shown, as after a failed load.
    m_turnedSize = refused ? QSize(0, 0) : frame.TurnedSize;
    m_holdingSide = refused ? 0 : frame.HoldingSide;
    applyImplicitSize();
    // After the load, only a turn that could not be had, or the first one that could again, changes
    // the status.
    if (!loaded && m_status != Ready && !m_turnRefused)
        return;
    m_turnRefused = refused;
    const QString error = frame.Error.isEmpty() ? frame.Refused : frame.Error;
    const Status status = m_source.isEmpty() ? Null : error.isEmpty() ? Ready : Error;
    const bool news = status != m_status || error != m_errorString;
    setProgress(status == Ready ? 1 : 0);
    setStatus(status, error);
    if (status == Error && (loaded || news))
        qWarning("TurnedImage: %s", qPrintable(error));
}

QSGNode* TurnedImage::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    // An item of no area draws nothing, as Image; the frame stays for when it has one again.
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        letGo(m_retiredFrame);
        m_uploadPending = true; // a node made later needs the frame again
        m_drawnRect = QRectF();
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        m_uploadPending = true;
    }
    if (m_uploadPending) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_uploadPending = false;
    }
    // The frame is built at the item's own pixels: drawn one to one it looks the same either way;
    // scaled, or at a device pixel ratio other than 1, smooth filters it linearly, as Image does.
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setTextureCoordinatesTransform(m_mirror ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
    m_drawnRect = paintedRect();
    node->setRect(m_drawnRect);
    letGo(m_retiredFrame);
    return node;
}

QRectF TurnedImage::paintedRect() const
{
    if (m_frame.isNull())
        return QRectF();
    // Centred by the engine's own rule (the default); the other alignments against the item's sides.
    QPointF at = m_framePos;
    if (m_horizontalAlignment == AlignLeft)
        at.setX(0);
    else if (m_horizontalAlignment == AlignRight)
        at.setX(width() - m_frame.width());
    if (m_verticalAlignment == AlignTop)
        at.setY(0);
    else if (m_verticalAlignment == AlignBottom)
        at.setY(height() - m_frame.height());
    return QRectF(at, m_frame.size());
}

void TurnedImage::setPaintedSize(const QSize& size)
{
    if (size == m_paintedSize)
        return;
    m_paintedSize = size;
    Q_EMIT paintedGeometryChanged();
}

void TurnedImage::setMirror(bool mirror)
{
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    Q_EMIT mirrorChanged(m_mirror);
    update();
}

void TurnedImage::setHorizontalAlignment(HAlignment alignment)
{
    if (alignment != AlignLeft && alignment != AlignRight && alignment != AlignHCenter) {
        qWarning("TurnedImage: horizontalAlignment %d is not one of AlignLeft, AlignRight, AlignHCenter",
                 int(alignment));
        return;
    }
    if (alignment == m_horizontalAlignment)
        return;
    m_horizontalAlignment = alignment;
    Q_EMIT horizontalAlignmentChanged(m_horizontalAlignment);
    update();
}

void TurnedImage::setVerticalAlignment(VAlignment alignment)
{
    if (alignment != AlignTop && alignment != AlignBottom && alignment != AlignVCenter) {
        qWarning("TurnedImage: verticalAlignment %d is not one of AlignTop, AlignBottom, AlignVCenter", int(alignment));
        return;
    }
    if (alignment == m_verticalAlignment)
        return;
    m_verticalAlignment = alignment;
    Q_EMIT verticalAlignmentChanged(m_verticalAlignment);
    update();
}

void TurnedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moved, a rebuild waiting outside the window may now be in view.
    if (newGeometry.size() != oldGeometry.size() || (m_waitsOutside && newGeometry.topLeft() != oldGeometry.topLeft()))
        scheduleRebuild();
}

void TurnedImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if ((change == ItemSceneChange && value.window && m_rebuildPending)
        || (change == ItemVisibleHasChanged && value.boolValue && m_rebuildPending))
        polish();
    if (change == ItemSceneChange && !value.window) {
        m_uploadPending = true; // a new window needs a texture of its own
        letGo(m_retiredFrame);
    }
    if (change == ItemSceneChange) {
        disconnect(m_frameWatch);
        if (value.window)
            m_frameWatch = connect(value.window, &QQuickWindow::afterAnimating, this, &TurnedImage::buildWhenSeen);
    }
}

} // namespace Vorlane
