// What a progressive JPEG made of many scans costs: each scan is one more pass over every
// block, so a small file can ask for minutes. Reports the seconds a load takes, for a picture
// just within the scan limit and for one far past it (refused at the limit).

#include "Exception.h"
#include "Picture.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Vorlane;

namespace {

// A flat 8192 x 8192 picture, progressive, its last scan given `extra` more times: a flat
// picture's scans are a few bytes each, so 20,000 of them make a file of about 200 kB.
QByteArray ManyScans(int extra)
{
    QImage image(8192, 8192, QImage::Format_RGB32);
    image.fill(qRgb(120, 130, 140));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    return jpeg.left(end) + jpeg.mid(lastScan, end - lastScan).repeated(extra) + jpeg.mid(end);
}

void LoadScans(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scans.jpg");
    const QByteArray bytes = ManyScans(int(state.range(0)));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    bool refused = false;
    for (auto _ : state) {
        TPicture picture;
        try {
            picture.LoadFromFile(path);
        } catch (const EInvalidGraphic&) {
            refused = true;
        }
    }
    state.counters["file_kB"] = double(bytes.size()) / 1024;
    state.counters["refused"] = refused ? 1 : 0;
}

// 60 scans in all: within the limit for this size (64), decoded to the end.
BENCHMARK(LoadScans)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// 20,000 scans: stopped at the limit, after 64.
BENCHMARK(LoadScans)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // Qt's JPEG writer makes the pictures
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
