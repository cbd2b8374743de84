#include "BandedDraw.h"

#include "Parallel.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace Vorlane {

namespace BandedDraw {
namespace {

constexpr int kDefaultRows = 16;
// Below this a split costs more in hand-over than the painting itself.
constexpr long long kDefaultPixels = 1 << 16;

std::atomic<bool> Enabled{true};
std::atomic<int> MinRows{kDefaultRows};
std::atomic<long long> MinPixels{kDefaultPixels};

// Rows per piece, or 0 when the image goes in one piece.
int Grain(int width, int height)
{
    if (!Enabled.load() || height < 2 || static_cast<long long>(width) * height < MinPixels.load())
        return 0;
    const int threads = std::max(1, KernelThreadCount());
    if (threads == 1)
        return 0;
    // A few pieces a thread evens out threads that start late.
    const int rows = std::max(MinRows.load(), (height + threads * 4 - 1) / (threads * 4));
    return rows >= height ? 0 : rows;
}

// Below both of these Qt draws and converts on the calling thread.
constexpr int kQtSplitRows = 96;
constexpr long long kQtSplitPixels = 1 << 17;

// Rows of a band that Qt does not split.
int QtWholeRows(int width)
{
    return int(std::clamp<long long>((kQtSplitPixels - 1) / std::max(width, 1), 1, kQtSplitRows - 1));
}

// Every band of target below Qt's split, one after another on this thread.
void PaintInQtWholeBands(QImage& target, const std::function<void(QPainter& painter, int top)>& paint)
{
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const int rows = QtWholeRows(target.width());
    for (int top = 0; top < target.height(); top += rows) {
        QImage band(bits + top * stride, target.width(), std::min(rows, target.height() - top), stride,
                    target.format());
        QPainter painter(&band);
        paint(painter, top);
    }
}

} // namespace

bool ThreadsCanStart()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void PaintInBands(QImage& target, const std::function<void(QPainter& painter, int top)>& paint)
{
    if (target.isNull())
        return;
    // The look for a thread costs one thread's start: only where Qt would split.
    const bool splitByQt
        = target.height() >= kQtSplitRows || static_cast<long long>(target.width()) * target.height() >= kQtSplitPixels;
    if (splitByQt && !ThreadsCanStart()) {
        PaintInQtWholeBands(target, paint);
        return;
    }
    const int grain = Grain(target.width(), target.height());
    if (grain == 0) {
        QPainter painter(&target);
        paint(painter, 0);
        return;
    }
    // Detached here, once, so no band writes through shared memory.
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const int width = target.width();
    const QImage::Format format = target.format();
    RunInPieces(target.height(), grain, [&](int begin, int end) {
        QImage band(bits + begin * stride, width, end - begin, stride, format);
        QPainter painter(&band);
        paint(painter, begin);
    });
}

void ForEachBand(int width, int height, const std::function<void(int begin, int end)>& body)
{
    const int grain = Grain(width, height);
    if (grain == 0)
        body(0, height);
    else
        RunInPieces(height, grain, body);
}

void SetBanding(bool on, int rows, long long pixels)
{
    Enabled.store(on);
    MinRows.store(rows > 0 ? rows : kDefaultRows);
    MinPixels.store(pixels > 0 ? pixels : kDefaultPixels);
}

} // namespace BandedDraw

} // namespace Vorlane
