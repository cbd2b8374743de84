// How long an asynchronous TurnedImage keeps the GUI thread from its event loop while it shows a
// 24 MP picture (6000 x 4000 PNG) in an 800 x 600 window: the longest gap between the ticks of a
// 1 ms timer while it loads (source set until the first frame with the picture), while it turns
// to a new angle (set until the first frame at the new turned size), and while another file of the
// same picture replaces it (set until Ready). Gaps include the frames
// Qt Quick's software renderer draws on that thread, the texture upload among them.
//
//     vorlane_quick_gap_bench [runs] [picture.png]
//
// prints one line per run and fill mode, then the worst of each.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A photo-sized picture with detail, so the PNG is not trivially small to inflate.
bool WritePicture(const QString& name)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y >> 6) & 255);
    }
    return image.save(name);
}

struct Gap {
    double longestMs = 0;
    double totalMs = 0;
    bool done = false;
};

// Runs the event loop from start() until done() holds at a swapped frame, timing every turn of
// the loop by a 1 ms timer.
Gap Measure(QQuickWindow& window, const std::function<void()>& start, const std::function<bool()>& done)
{
    Gap gap;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        gap.longestMs = std::max(gap.longestMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    const auto connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (done()) {
                gap.done = true;
                loop.quit();
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ticker.start();
    clock.start();
    start();
    window.requestUpdate();
    loop.exec();
    const qint64 end = clock.nsecsElapsed();
    gap.longestMs = std::max(gap.longestMs, (end - lastTick) / 1e6);
    gap.totalMs = end / 1e6;
    QObject::disconnect(connection);
    return gap;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    QTemporaryDir dir;
    QString picture = args.size() > 2 ? args[2] : dir.filePath(QStringLiteral("picture.png"));
    if (args.size() <= 2 && !WritePicture(picture)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
        return 1;
    }

    // The same picture under another name, so setting it loads again.
    const QString again = dir.filePath(QStringLiteral("again.png"));
    if (!QFile::copy(picture, again)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(again));
        return 1;
    }

    const char* const modes[] = {"Image.Pad", "Image.PreserveAspectFit"};
    const char* const phases[] = {"load", "turn", "replace"};
    double worst[2][3] = {};
    for (int run = 0; run < runs; ++run) {
        for (int mode = 0; mode < 2; ++mode) {
            const QString qmlPath = dir.filePath(QStringLiteral("gap.qml"));
            QFile qml(qmlPath);
            if (!qml.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            qml.write(QStringLiteral("import QtQuick\nimport Vorlane\nRectangle { color: 'white'\n"
                                     "  TurnedImage { objectName: 'turned'; anchors.fill: parent; angle: 30;"
                                     " asynchronous: true; fillMode: %1 } }\n")
                          .arg(QLatin1String(modes[mode]))
                          .toUtf8());
            qml.close();
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.setSource(QUrl::fromLocalFile(qmlPath));
            view.resize(800, 600);
            view.show();
            QQuickItem* item
                = view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QStringLiteral("turned")) : nullptr;
            if (!item) {
                std::fprintf(stderr, "the window has no TurnedImage\n");
                return 1;
            }
            // A few frames first, so the window's own start is not counted.
            Measure(
                view, [] {}, [] { return true; });
            auto ready = [item] { return item->property("status").toInt() == 1; };

            Gap gaps[3];
            gaps[0] = Measure(
                view, [&] { item->setProperty("source", QUrl::fromLocalFile(picture)); }, ready);
            // 6000 x 4000 turned by 45 degrees: 7072 wide.
            gaps[1] = Measure(
                view, [&] { item->setProperty("angle", 45.0); }, [item] { return item->implicitWidth() == 7072; });
            gaps[2] = Measure(
                view, [&] { item->setProperty("source", QUrl::fromLocalFile(again)); }, ready);
            std::printf("run %d  %-24s", run + 1, modes[mode]);
            for (int phase = 0; phase < 3; ++phase) {
                if (!gaps[phase].done || !ready()) {
                    std::fprintf(stderr, "\n%s did not finish: %s\n", phases[phase],
                                 qPrintable(item->property("errorString").toString()));
                    return 1;
                }
                std::printf("  %s: longest gap %6.1f ms (done in %4.0f ms)", phases[phase], gaps[phase].longestMs,
                            gaps[phase].totalMs);
                worst[mode][phase] = std::max(worst[mode][phase], gaps[phase].longestMs);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    for (int mode = 0; mode < 2; ++mode) {
        std::printf("worst %-24s", modes[mode]);
        for (int phase = 0; phase < 3; ++phase)
            std::printf("  %s %6.1f ms", phases[phase], worst[mode][phase]);
        std::printf("\n");
    }
    return 0;
}
