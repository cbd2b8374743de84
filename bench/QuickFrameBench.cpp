// What a frame of a turning TurnedImage costs: a new angle, the turned picture rebuilt and
// converted, and the frame rendered by Qt Quick's software renderer into an 800 x 600 window
// (the grab renders it), for pictures 1024, 2048 and 4000 pixels wide.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Saves a generated picture and a small QML scene to a temporary folder, shows the scene in a
// QQuickView, then times one angle change plus one window grab per iteration. Everything before
// the loop is untimed set-up, and a failure there skips the benchmark and returns. main picks the
// platform and renderer first, since both must be settled before the application and the first
// window exist.
void TurnFrame(benchmark::State& state)
{
    const int width = int(state.range(0));
    QTemporaryDir dir;
    // Four to three: widths 1024, 2048 and 4000 give heights 768, 1536 and 3000.
    QImage picture(width, width * 3 / 4, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x & 255, y & 255, (x ^ y) & 255, 255));
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    const QString qmlPath = dir.filePath(QStringLiteral("turning.qml"));
    QFile qml(qmlPath);
    if (!picture.save(picturePath) || !qml.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the fixtures");
        return;
    }
    qml.write(QStringLiteral("import QtQuick\nimport Vorlane\nRectangle { color: 'white'\n"
                             "  TurnedImage { objectName: 'turned'; anchors.centerIn: parent; source: '%1' } }\n")
                  .arg(QUrl::fromLocalFile(picturePath).toString())
                  .toUtf8());
    // Closing flushes the buffered text, so the view's engine reads the whole scene below.
    qml.close();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(qmlPath));
    view.resize(800, 600);
    view.show();
    // rootObject() is null when the scene failed to load, so it is tested before the search by
    // objectName.
    auto* item = view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QStringLiteral("turned")) : nullptr;
    if (!item || !QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window did not show the item");
        return;
    }
    // An untimed grab first, keeping the costs of the first frame out of the loop.
    view.grabWindow();
    double angle = 0;
    for (auto _ : state) {
        // Each iteration sets a new value, 3, 6, 9 and so on, growing past 360 without wrapping.
        angle += 3;
        item->setProperty("angle", angle);
        benchmark::DoNotOptimize(view.grabWindow());
    }
}

BENCHMARK(TurnFrame)->Arg(1024)->Arg(2048)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
