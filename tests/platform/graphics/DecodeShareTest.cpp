// Decodes running at the same time share one budget for their pixels.

#include "Exception.h"
#include "ImageDecoder.h"

#include <QTest>
#include <sys/resource.h>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

using namespace Vorlane;

class DecodeShareTest : public QObject
{
    Q_OBJECT

private slots:
    void readersTogetherHoldNoMoreThanTheBudget();
    void aDecodeHoldingItsShareFailsRatherThanWaits();
};

namespace {

void AppendChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    uchar word[4];
    qToBigEndian(uint32_t(body.size()), word);
    png.append(reinterpret_cast<const char*>(word), 4);
    const QByteArray typed = QByteArray(type, 4) + body;
    png.append(typed);
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), word);
    png.append(reinterpret_cast<const char*>(word), 4);
}

// An 8-bit RGB PNG of one grey; with rows = false, its header alone (the pixels are never read).
QByteArray GreyPng(uint32_t width, uint32_t height, bool rows = true)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, reinterpret_cast<uchar*>(ihdr.data()));
    qToBigEndian(height, reinterpret_cast<uchar*>(ihdr.data()) + 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    AppendChunk(png, "IHDR", ihdr);
    QByteArray idat;
    if (rows) {
        const QByteArray row = QByteArray(1, '\0') + QByteArray(qsizetype(width) * 3, '\x60');
        z_stream stream{};
        deflateInit(&stream, 1);
        QByteArray out(1 << 16, '\0');
        for (uint32_t y = 0; y < height; ++y) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
            stream.avail_in = uInt(row.size());
            const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, flush);
                idat.append(out.constData(), out.size() - qsizetype(stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
    }
    AppendChunk(png, "IDAT", idat);
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

// Sixteen readers of a 100 MiB picture each: at most ten hold their pixels at once, the rest
// wait for them, and every one is read.
void DecodeShareTest::readersTogetherHoldNoMoreThanTheBudget()
{
    const QByteArray png = GreyPng(5120, 5120);
    std::atomic<int> decoding{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int64_t> mostHeld{0};
    std::atomic<int> read{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 16; ++i)
        readers.emplace_back([&] {
            bool first = true;
            const auto onBand = [&](const QImage&, int, int) {
                const int64_t held = TDecodeShare::BytesHeld();
                int64_t most = mostHeld;
                while (held > most && !mostHeld.compare_exchange_weak(most, held)) {}
                if (!std::exchange(first, false))
                    return;
                const int now = ++decoding;
                int seen = mostAtOnce;
                while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
                // Long enough for every reader to have started.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            };
            try {
                const TDecodedImage decoded = DecodeRaster(png, QStringLiteral("grey.png"), onBand);
                if (decoded.Image.width() == 5120 && decoded.Image.pixel(5119, 5119) == qRgb(0x60, 0x60, 0x60))
                    ++read;
            } catch (const Exception&) {
            }
            if (!first)
                --decoding;
        });
    for (std::thread& t : readers)
        t.join();
    QCOMPARE(read.load(), 16);
    // Readers ran together, and never more of them held pixels at once than the budget holds: the
    // share itself is the measure (a count kept beside it races with the decodes' own ends).
    QVERIFY(mostAtOnce >= 2);
    QVERIFY(mostHeld <= MaxDecodedBytes);
    QVERIFY2(mostHeld / (int64_t(5120) * 5120 * 4) <= 10, qPrintable(QString::number(mostHeld)));
    QCOMPARE(TDecodeShare::BytesHeld(), int64_t(0));
    // And so the process: sixteen pictures of 100 MiB read at once stay within the budget and
    // its allowance. (The address sanitizer's own allocator and quarantine make a sanitized
    // build's peak no measure of this.)
#if !defined(__SANITIZE_ADDRESS__)
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_SELF, &usage), 0);
    QVERIFY2(int64_t(usage.ru_maxrss) * 1024 < MemoryBudgetBytes + WorkAllowanceBytes,
             qPrintable(QString::number(usage.ru_maxrss)));
#endif
}

// A decode that already holds a share and needs more (here a progress handler reading a larger
// picture) is refused with the budget's message when another thread holds the rest, and what
// both held is given back.
void DecodeShareTest::aDecodeHoldingItsShareFailsRatherThanWaits()
{
    const QByteArray held = GreyPng(5120, 5120);           // 100 MiB, held by another reader meanwhile
    const QByteArray small = GreyPng(1024, 1024);          // 4 MiB
    const QByteArray large = GreyPng(16000, 16384, false); // 1000 MiB, refused from its header
    std::mutex gate;
    gate.lock();
    std::atomic<bool> holding{false};
    std::thread other([&] {
        bool first = true;
        DecodeRaster(held, QStringLiteral("held.png"), [&](const QImage&, int, int) {
            if (!std::exchange(first, false))
                return;
            holding = true;
            std::lock_guard wait(gate);
        });
    });
    while (!holding)
        std::this_thread::yield();

    QString message;
    bool first = true;
    const TDecodedImage outer = DecodeRaster(small, QStringLiteral("small.png"), [&](const QImage&, int, int) {
        if (!std::exchange(first, false))
            return;
        try {
            DecodeRaster(large, QStringLiteral("large.png"), nullptr);
        } catch (const Exception& e) {
            message = e.Message();
        }
    });
    gate.unlock();
    QCOMPARE(outer.Image.width(), 1024);
    other.join();
    QVERIFY2(message.contains(QStringLiteral("\"large.png\" is too large")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("memory budget of 1024 MiB")), qPrintable(message));
    QCOMPARE(TDecodeShare::BytesHeld(), int64_t(0));
}

QTEST_GUILESS_MAIN(DecodeShareTest)
#include "DecodeShareTest.moc"
