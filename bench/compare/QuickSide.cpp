// The QML item as a user sees it, against Qt Quick's own Image, on the software backend of the
// offscreen platform (one process per figure, so no scene pays for another's memory):
//
//     compare_quick fit turned|image
//         The shared 12 MP picture (4000 x 3000) in an item filling an 800 x 600 window,
//         PreserveAspectFit, its angle (TurnedImage) or rotation (Image) animating by a
//         NumberAnimation at 30 degrees a second. After 20 frames to settle, over the next 150:
//         fit-p95: the 95th percentile of the time between two frames swapped, ms;
//         fit-cpu: CPU time of the process, every thread, over the wall time of those frames, %.
//     compare_quick hidden turned|image
//         The same item with visible: false, animating: hidden-cpu, CPU % over 3 s of wall time
//         after 0.5 s to settle (the animation's steps are counted on stderr, to show it ran).
//     compare_quick outside turned|image
//         The same, visible but wholly outside the window (x: -10000): outside-cpu, as hidden-cpu.
//     compare_quick fifty turned|image
//         Fifty items of the shared 1 MP picture (1000 x 1000), one file, 100 x 100 each,
//         PreserveAspectFit, turned by 30 degrees, in a 1000 x 500 window: fifty-memory, MB (10^6
//         bytes), the peak resident size from setting their source until all are Ready and three
//         frames are swapped, less the resident size of the same scene shown without a source.
//
// Both kinds keep their defaults otherwise (synchronous loading, smooth; Image caches).

#include "CompareCommon.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// The scene's QML.
QString Scene(const char* scene, bool turned, const QString& picture)
{
    const QString item = turned ? QStringLiteral("TurnedImage") : QStringLiteral("Image");
    const QString angle = turned ? QStringLiteral("angle") : QStringLiteral("rotation");
    const QString head = QStringLiteral("import QtQuick\nimport Vorlane\n");
    if (std::strcmp(scene, "fifty") == 0)
        return head
            + QStringLiteral("Rectangle { id: root; color: 'white'; property url picture\n"
                             "  Grid { columns: 10; Repeater { model: 50; %1 { width: 100; height: 100;"
                             " fillMode: %1.PreserveAspectFit; %2: 30; source: root.picture } } } }\n")
                  .arg(item, angle);
    const bool hidden = std::strcmp(scene, "hidden") == 0;
    const bool outside = std::strcmp(scene, "outside") == 0;
    return head
        + QStringLiteral("Rectangle { id: root; color: 'white'; property bool spinning: false;"
                         " property int steps: 0\n"
                         "  %1 { x: %6; width: parent.width; height: parent.height; source: '%5'; visible: %3;"
                         " fillMode: %1.PreserveAspectFit; on%4Changed: root.steps++\n"
                         "    NumberAnimation on %2 { running: root.spinning; from: 0; to: 360;"
                         " duration: 12000; loops: Animation.Infinite } } }\n")
              .arg(item, angle, hidden ? QStringLiteral("false") : QStringLiteral("true"),
                   angle.left(1).toUpper() + angle.mid(1), picture,
                   outside ? QStringLiteral("-10000") : QStringLiteral("0"));
}

// Runs the event loop until done() holds or 120 s have passed, looking every 5 ms (a loop that
// spun instead would add a core of its own to every CPU figure).
bool RunUntil(const std::function<bool()>& done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(120000, &loop, [&] { loop.exit(1); });
    return loop.exec() == 0;
}

// Runs the event loop, nothing else, for ms milliseconds.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every item of the scene's visual tree that has a source and a status.
void CollectShown(QQuickItem* item, QList<QQuickItem*>& shown)
{
    if (item->property("status").isValid() && item->property("source").isValid())
        shown.push_back(item);
    for (QQuickItem* child : item->childItems())
        CollectShown(child, shown);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc < 3
        || (std::strcmp(argv[1], "fit") && std::strcmp(argv[1], "hidden") && std::strcmp(argv[1], "outside")
            && std::strcmp(argv[1], "fifty")))
        return Fail("usage: compare_quick fit|hidden|outside|fifty turned|image");
    const char* scene = argv[1];
    const bool turned = std::strcmp(argv[2], "turned") == 0;
    const bool fifty = std::strcmp(scene, "fifty") == 0;
    const QUrl picture
        = QUrl::fromLocalFile(fifty ? Compare::PicturePath(1000, 1000) : Compare::PicturePath(4000, 3000));

    QTemporaryDir dir;
    const QString qmlPath = dir.filePath(QStringLiteral("scene.qml"));
    QFile qml(qmlPath);
    if (!qml.open(QIODevice::WriteOnly))
        return Fail("cannot write the scene");
    qml.write(Scene(scene, turned, picture.toString()).toUtf8());
    qml.close();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Frames swapped, their times, and the CPU time at two of them (the fit scene's window).
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> swaps;
    int firstTimed = -1, lastTimed = -1;
    double cpuAtFirst = 0, cpuAtLast = 0;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            ++frames;
            swaps.push_back(clock.nsecsElapsed());
            if (frames == firstTimed)
                cpuAtFirst = Compare::CpuSeconds();
            if (frames == lastTimed)
                cpuAtLast = Compare::CpuSeconds();
        },
        Qt::DirectConnection);
    view.setSource(QUrl::fromLocalFile(qmlPath));
    if (view.status() != QQuickView::Ready || !view.rootObject())
        return Fail(qPrintable(QStringLiteral("the scene does not load: ")
                               + (view.errors().isEmpty() ? QString() : view.errors().first().toString())));
    view.resize(fifty ? QSize(1000, 500) : QSize(800, 600));
    view.show();
    QObject* root = view.rootObject();
    // A window redraws only when something changed: each turn of the loop asks for a frame.
    auto framesLater = [&](int count) {
        const int target = frames + count;
        return RunUntil([&] {
            view.update();
            return frames >= target;
        });
    };
    if (!RunUntil([&] { return view.isExposed(); }) || !framesLater(3))
        return Fail("the window shows no frame");

    if (fifty) {
        QList<QQuickItem*> items;
        CollectShown(view.rootObject(), items);
        if (items.size() != 50)
            return Fail("the scene has not fifty items");
        const long long baseline = Compare::StatusBytes("VmRSS:");
        Compare::ResetPeak();
        root->setProperty("picture", picture);
        const bool ready = RunUntil([&] {
            for (QQuickItem* item : items)
                if (item->property("status").toInt() != 1)
                    return false;
            return true;
        });
        if (!ready || !framesLater(3))
            return Fail("the fifty items did not show");
        std::printf("fifty-memory %.3f\n", (Compare::StatusBytes("VmHWM:") - baseline) / 1e6);
        return 0;
    }

    root->setProperty("spinning", true);
    if (std::strcmp(scene, "hidden") == 0 || std::strcmp(scene, "outside") == 0) {
        RunFor(500);
        const double cpu = Compare::CpuSeconds();
        const qint64 start = clock.nsecsElapsed();
        const int steps = root->property("steps").toInt();
        RunFor(3000);
        const double wall = (clock.nsecsElapsed() - start) / 1e9;
        std::fprintf(stderr, "%d animation steps, %d frames\n", root->property("steps").toInt() - steps, frames);
        std::printf("%s-cpu %.3f\n", scene, 100.0 * (Compare::CpuSeconds() - cpu) / wall);
        return 0;
    }

    // Frames firstTimed to lastTimed: 150 intervals after 20 frames to settle.
    const int measured = 150;
    firstTimed = frames + 20;
    lastTimed = firstTimed + measured;
    {
        // Nothing but the scene's own work runs meanwhile: the last timed frame ends the loop.
        QEventLoop loop;
        const auto connection = QObject::connect(
            &view, &QQuickWindow::frameSwapped, &loop,
            [&] {
                if (frames >= lastTimed)
                    loop.quit();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(120000, &loop, [&] { loop.exit(1); });
        const int stalled = loop.exec();
        QObject::disconnect(connection);
        if (stalled)
            return Fail("the animation stalled");
    }
    const double wall = (swaps[size_t(lastTimed) - 1] - swaps[size_t(firstTimed) - 1]) / 1e9;
    std::vector<double> gaps;
    for (int i = firstTimed; i < lastTimed; ++i)
        gaps.push_back((swaps[size_t(i)] - swaps[size_t(i) - 1]) / 1e6);
    std::sort(gaps.begin(), gaps.end());
    std::fprintf(stderr, "%d frames in %.2f s, %d angle steps\n", measured, wall, root->property("steps").toInt());
    std::printf("fit-p95 %.3f\nfit-cpu %.3f\n", gaps[size_t(std::ceil(0.95 * gaps.size())) - 1],
                100.0 * (cpuAtLast - cpuAtFirst) / wall);
    return 0;
}
