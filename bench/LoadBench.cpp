// How long a large picture keeps the GUI thread: loading it whole there (Widget::load(name)),
// against reading it elsewhere (PictureFile::read, what an asynchronous TurnedImage runs on a
// pool thread) and then only showing it there (Widget::load(file)), turned by 30 degrees.

#include <Vorlane/PictureFile.h>
#include <Vorlane/Widget.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A photo-sized picture with detail, so the PNG is not trivially small to inflate.
const QString& PictureName(const char* format)
{
    static QTemporaryDir dir;
    static QHash<QString, QString> names;
    const QString key = QLatin1String(format);
    if (!names.contains(key)) {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y >> 6) & 255);
        }
        const QString name = dir.filePath(QStringLiteral("picture.") + key);
        image.save(name);
        names.insert(key, name);
    }
    return names[key];
}

const char* FormatOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? "png" : "jpg";
}

void LoadOnGuiThread(benchmark::State& state)
{
    const QString name = PictureName(FormatOf(state));
    for (auto _ : state) {
        Vorlane::Widget view;
        view.setAngle(30);
        benchmark::DoNotOptimize(view.load(name));
    }
}

void ReadOnly(benchmark::State& state)
{
    const QString name = PictureName(FormatOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(Vorlane::PictureFile::read(name));
}

void ShowRead(benchmark::State& state)
{
    const Vorlane::PictureFile file = Vorlane::PictureFile::read(PictureName(FormatOf(state)));
    for (auto _ : state) {
        Vorlane::Widget view;
        view.setAngle(30);
        benchmark::DoNotOptimize(view.load(file));
    }
}

// 0: PNG, 1: JPEG.
BENCHMARK(LoadOnGuiThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ReadOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ShowRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv); // the widget is a QWidget
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
